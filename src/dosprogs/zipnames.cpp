/*
 * Turns the raw name bytes of a ZIP member into a UTF-8 name, tells directories from files, and
 * computes CRC-32 over buffers and files. Names are resolved by falling from one source to the
 * next, with an empty string meaning that a source gave nothing usable. The CRC code serves both
 * sides: it ties a Unicode path to the header name and sums whole files. The only shared state is
 * constant tables, so calls need no particular order.
 */
#include "zipnames.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace dosprogs {

namespace {

// Code page 437, bytes 0x80..0xFF, as Unicode.
constexpr std::array<std::uint16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// unzip's OEM-to-Latin-1 table for bytes 0x80..0xFF (0: the byte is dropped).
constexpr std::array<unsigned char, 128> kUnzipOem = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0x00, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xC1, 0xC2, 0xC0, 0xA9, 0xA6, 0xA6, 0x2B, 0x2B, 0xA2, 0xA5, 0x2B,
    0x2B, 0x2D, 0x2D, 0x2B, 0x2D, 0x2B, 0xE3, 0xC3, 0x2B, 0x2B, 0x2D, 0x2D, 0xA6, 0x2D, 0x2B, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x69, 0xCD, 0xCE, 0xCF, 0x2B, 0x2B, 0xA6, 0x5F, 0xA6, 0xCC, 0xAF,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
    0xAD, 0xB1, 0x3D, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0xA6, 0xA0,
};

// Writes at most three bytes, which is enough because every value in kCp437 lies below 0x10000.
// Byte 0x81 maps to 0xFC and becomes C3 BC; 0xB1 maps to 0x2592 and becomes E2 96 92.
void appendUtf8(std::string* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out += char(cp);
    } else if (cp < 0x800) {
        *out += char(0xC0 | (cp >> 6));
        *out += char(0x80 | (cp & 0x3F));
    } else {
        *out += char(0xE0 | (cp >> 12));
        *out += char(0x80 | ((cp >> 6) & 0x3F));
        *out += char(0x80 | (cp & 0x3F));
    }
}

// Built on the first call and then only read; initialisation of a local static is thread-safe.
// Entry i is i pushed through eight steps of the bit-reversed polynomial, so entry 128 is
// 0xEDB88320 itself.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> t = [] {
        std::array<std::uint32_t, 256> a{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            a[i] = c;
        }
        return a;
    }();
    return t;
}

}  // namespace

// Empty text counts as valid, so callers that need a name must test for emptiness themselves.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Continuation bytes behind a lead byte: C2..DF one, E0..EF two, F0..F4 three; no
        // overlong forms, no surrogates, nothing above U+10FFFF.
        std::size_t n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (n == 0) return false;
        // Masks off the length bits of the lead byte: 0x1F, 0x0F or 0x07 stays for n = 1, 2 or 3.
        // For C3 BC this leaves 3, and the loop makes it 0xFC.
        std::uint32_t cp = c & (0x3F >> n);
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text is invalid.
            if (i + k >= s.size()) return false;
            auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to the
        // surrogate D800, and F4 90 80 80 to 0x110000.
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string cp437ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        appendUtf8(&out, c < 0x80 ? c : kCp437[c - 0x80]);
    }
    return out;
}

// The result is Latin-1 bytes, not UTF-8, and cannot be turned back: 0x98 vanishes, while 0xB0 and
// 0xB1 both become 0xA6.
std::string unzipOemName(std::string_view raw) {
    std::string out;
    for (char ch : raw) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (kUnzipOem[c - 0x80] != 0) out += char(kUnzipOem[c - 0x80]);
    }
    return out;
}

std::string unicodePathOf(const ZipEntry& e) {
    // Version 1, the CRC of the header's name (a name changed since is not taken), the name.
    auto b = extraBlock(e.extra, 0x7075);
    // Five bytes are the version and the CRC; a block of just that size yields an empty path,
    // which callers treat as none.
    if (!b || b->size() < 5 || (*b)[0] != 1) return {};
    if (crc32Update(0, e.name.data(), e.name.size()) != le32(reinterpret_cast<const unsigned char*>(b->data() + 1)))
        return {};
    std::string u(b->substr(5));
    return isValidUtf8(u) ? u : std::string();
}

std::string restoredName(const ZipEntry& e) {
    std::string n;
    if (e.flags & 0x0800) n = e.name;
    else n = unicodePathOf(e);
    // Reached with an empty n when there is no flag and no usable Unicode path. Pure ASCII passes
    // as valid UTF-8, so only names with high bytes can end up decoded as code page 437.
    if (n.empty()) n = isValidUtf8(e.name) ? e.name : cp437ToUtf8(e.name);
    // Some DOS and Windows tools wrote "\" between directories; unzip takes it for "/".
    if (isDosLikeHost(e)) std::replace(n.begin(), n.end(), '\\', '/');
    return n;
}

bool isDosLikeHost(const ZipEntry& e) {
    // The high byte names the system: 0x0B14 gives 11, which is DOS-like, and 0x0314 gives 3,
    // which is not.
    int host = e.versionMadeBy >> 8;
    return host == 0 || host == 6 || host == 11 || host == 14;
}

bool isDirectoryEntry(const ZipEntry& e) {
    if (!e.name.empty() && e.name.back() == '/') return true;
    // The attribute bit is trusted only from these hosts, and only without data, so a member with
    // content is not taken for a directory.
    return isDosLikeHost(e) && (e.externalAttributes & 0x10) != 0 && e.size == 0;
}

std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t n) {
    const auto& t = crcTable();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Inverting on entry and exit lets calls be chained: start with 0 and pass each result to the
    // next call. Zero bytes return `crc` unchanged.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The outputs are set only on success. A symbolic link as the last path component fails to open
// because of O_NOFOLLOW, and a directory fails at the first read.
bool fileCrc32(const std::filesystem::path& file, std::uint32_t* crc, std::uint64_t* size) {
    // The stand-ins' signal handlers do not restart calls: a signal is no read error.
    int fd;
    do fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    std::vector<char> buf(1 << 18);
    std::uint32_t c = 0;
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // A read may return less than the buffer holds, so only the n bytes received are counted.
        c = crc32Update(c, buf.data(), std::size_t(n));
        total += std::uint64_t(n);
    }
    ::close(fd);
    *crc = c;
    *size = total;
    return true;
}

bool unzipReadsMethod(std::uint16_t method) {
    return method <= 6 || method == 8 || method == 9 || method == 12;
}

}  // namespace dosprogs
