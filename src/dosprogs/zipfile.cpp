#include "zipfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace dosprogs {

namespace {

std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

}  // namespace

bool ZipFacts::anyEncrypted() const {
    for (const auto& e : entries)
        if (e.encrypted()) return true;
    return false;
}

ZipFacts readZipFacts(const std::filesystem::path& file) {
    ZipFacts f;
    std::ifstream in(file, std::ios::binary);
    if (!in) return f;
    in.seekg(0, std::ios::end);
    std::int64_t size = in.tellg();
    if (size < 22) return f;
    std::int64_t tail = std::min<std::int64_t>(size, 22 + 65535);
    std::vector<unsigned char> buf(static_cast<std::size_t>(tail));
    in.seekg(size - tail);
    in.read(reinterpret_cast<char*>(buf.data()), tail);
    if (!in) return f;
    // The end record whose comment reaches exactly to the end of the file wins; else the last.
    std::int64_t found = -1, exact = -1;
    for (std::int64_t i = tail - 22; i >= 0; --i) {
        const unsigned char* p = buf.data() + i;
        if (p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6) {
            if (found < 0) found = i;
            if (i + 22 + u16(p + 20) == tail) {
                exact = i;
                break;
            }
        }
    }
    std::int64_t at = exact >= 0 ? exact : found;
    if (at < 0) return f;
    const unsigned char* e = buf.data() + at;
    f.hasEndRecord = true;
    f.endOffset = std::uint64_t(size - tail + at);
    f.commentLength = u16(e + 20);
    f.diskNumber = u16(e + 4);
    std::uint64_t cdSize = u32(e + 12), cdOffset = u32(e + 16);
    std::uint64_t count = u16(e + 10);
    std::uint64_t cdEnd = f.endOffset;
    // A Zip64 archive says 0xFFFF (or 0xFFFFFFFF) in the fields too small for it; the Zip64
    // end record, found through the locator just before, holds the real values.
    if (at >= 20) {
        const unsigned char* loc = e - 20;
        if (loc[0] == 'P' && loc[1] == 'K' && loc[2] == 6 && loc[3] == 7) {
            std::uint64_t z64At = std::uint64_t(u32(loc + 8)) | (std::uint64_t(u32(loc + 12)) << 32);
            unsigned char z[56];
            in.clear();
            in.seekg(std::streamoff(z64At));
            in.read(reinterpret_cast<char*>(z), sizeof z);
            if (in && z[0] == 'P' && z[1] == 'K' && z[2] == 6 && z[3] == 6) {
                auto u64 = [](const unsigned char* p) {
                    return std::uint64_t(u32(p)) | (std::uint64_t(u32(p + 4)) << 32);
                };
                f.zip64 = true;
                std::uint32_t disk = u32(z + 16);
                f.diskNumber = std::uint16_t(disk > 0xFFFE ? 0xFFFE : disk);
                count = u64(z + 32);
                cdSize = u64(z + 40);
                cdOffset = u64(z + 48);
                // The central directory ends where the Zip64 end record starts.
                cdEnd = z64At;
            }
        }
    }
    if ((!f.zip64 && (cdOffset == 0xFFFFFFFFu || count == 0xFFFF)) || f.diskNumber != 0) return f;
    // The central directory normally ends where the end record starts; a prefix (a
    // self-extractor's stub) shifts it.
    std::int64_t cdStart = std::int64_t(cdEnd) - std::int64_t(cdSize);
    if (cdStart < 0 || cdSize > (std::uint64_t(1) << 32)) return f;
    std::vector<unsigned char> cd(cdSize);
    in.clear();
    in.seekg(cdStart);
    in.read(reinterpret_cast<char*>(cd.data()), cdSize);
    if (!in) return f;
    std::size_t p = 0;
    // Some tools write the number of entries modulo 65536 without a Zip64 record: the
    // headers that follow in the central directory count as well.
    auto moreHeaders = [&] { return p + 46 <= cd.size() && u32(cd.data() + p) == 0x02014b50u; };
    for (std::uint64_t k = 0; k < count || moreHeaders(); ++k) {
        if (!moreHeaders()) return f;
        const unsigned char* h = cd.data() + p;
        ZipEntry z;
        z.flags = u16(h + 8);
        z.method = u16(h + 10);
        z.versionMadeBy = u16(h + 4);
        z.crc = u32(h + 16);
        z.size = u32(h + 24);
        z.externalAttributes = u32(h + 38);
        std::uint16_t nl = u16(h + 28), xl = u16(h + 30), cl = u16(h + 32);
        if (p + 46 + nl + xl > cd.size()) return f;
        z.name.assign(reinterpret_cast<const char*>(h + 46), nl);
        z.extra.assign(reinterpret_cast<const char*>(h + 46 + nl), xl);
        if (z.size == 0xFFFFFFFFu) {   // the real size is in the Zip64 extra field
            for (std::size_t x = 0; x + 4 <= z.extra.size();) {
                const unsigned char* xp = reinterpret_cast<const unsigned char*>(z.extra.data()) + x;
                std::uint16_t id = u16(xp), len = u16(xp + 2);
                if (id == 1 && len >= 8 && x + 4 + len <= z.extra.size()) {
                    z.size = std::uint64_t(u32(xp + 4)) | (std::uint64_t(u32(xp + 8)) << 32);
                    break;
                }
                x += 4 + std::size_t(len);
            }
        }
        f.entries.push_back(std::move(z));
        p += 46 + nl + xl + cl;
    }
    f.centralRead = true;
    return f;
}

bool setZipComment(const std::filesystem::path& file, const std::string& comment) {
    ZipFacts f = readZipFacts(file);
    if (!f.hasEndRecord) {
        errno = EINVAL;
        return false;
    }
    std::string text = comment.substr(0, 65535);
    int fd = ::open(file.c_str(), O_WRONLY);
    if (fd < 0) return false;
    auto fail = [&] {
        int e = errno;
        ::close(fd);
        errno = e;
        return false;
    };
    // The new text first, then the length: a break in between leaves a readable archive.
    off_t textAt = off_t(f.endOffset + 22);
    if (!text.empty() && ::pwrite(fd, text.data(), text.size(), textAt) != ssize_t(text.size()))
        return fail();
    if (::ftruncate(fd, textAt + off_t(text.size())) != 0) return fail();
    unsigned char len[2] = {static_cast<unsigned char>(text.size() & 0xFF),
                            static_cast<unsigned char>(text.size() >> 8)};
    if (::pwrite(fd, len, 2, off_t(f.endOffset + 20)) != 2) return fail();
    if (::fsync(fd) != 0 && errno != EINVAL) return fail();
    return ::close(fd) == 0;
}

std::string commentFromText(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\x1a') t.pop_back();
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    if (out.size() > 65535) out.resize(65535);
    return out;
}

}  // namespace dosprogs
