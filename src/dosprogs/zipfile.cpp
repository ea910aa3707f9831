#include "zipfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

namespace dosprogs {

std::optional<std::string_view> extraBlock(std::string_view extra, std::uint16_t id) {
    const auto* x = reinterpret_cast<const unsigned char*>(extra.data());
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t len = le16(x + at + 2);
        if (at + 4 + len > extra.size()) break;
        if (le16(x + at) == id) return extra.substr(at + 4, len);
        at += 4 + len;
    }
    return std::nullopt;
}

bool ZipFacts::anyEncrypted() const {
    for (const auto& e : entries)
        if (e.encrypted()) return true;
    return false;
}

bool readExactlyAt(int fd, std::uint64_t at, std::size_t n, std::string* out) {
    out->resize(n);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, out->data() + got, n - got, off_t(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += std::size_t(r);
    }
    return true;
}

ZipEnd readZipEnd(int fd) {
    ZipEnd z;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 22) return z;
    const std::uint64_t size = std::uint64_t(st.st_size);
    const std::uint64_t tail = std::min<std::uint64_t>(size, 22 + 65535);
    std::string text;
    if (!readExactlyAt(fd, size - tail, std::size_t(tail), &text)) return z;
    const auto* buf = reinterpret_cast<const unsigned char*>(text.data());
    // The end record whose comment reaches exactly to the end of the file wins; else the last.
    std::int64_t found = -1, exact = -1;
    for (std::int64_t i = std::int64_t(tail) - 22; i >= 0; --i) {
        const unsigned char* p = buf + i;
        if (p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6) {
            if (found < 0) found = i;
            if (std::uint64_t(i) + 22 + le16(p + 20) == tail) {
                exact = i;
                break;
            }
        }
    }
    const std::int64_t at = exact >= 0 ? exact : found;
    if (at < 0) return z;
    const unsigned char* e = buf + at;
    z.found = true;
    z.endOffset = size - tail + std::uint64_t(at);
    z.commentLength = le16(e + 20);
    z.disk = le16(e + 4);
    z.centralDisk = le16(e + 6);
    z.entryCount = le16(e + 10);
    z.centralSize = le32(e + 12);
    z.centralOffset = le32(e + 16);
    z.centralEnd = z.endOffset;
    // A Zip64 archive says 0xFFFF (or 0xFFFFFFFF) in the fields too small for it; the Zip64
    // end record, found through the locator just before, holds the real values.
    if (at < 20) return z;
    const unsigned char* loc = e - 20;
    if (!(loc[0] == 'P' && loc[1] == 'K' && loc[2] == 6 && loc[3] == 7)) return z;
    const std::uint64_t z64At = le64(loc + 8);
    std::string rec;
    if (!readExactlyAt(fd, z64At, 56, &rec)) return z;
    const auto* r = reinterpret_cast<const unsigned char*>(rec.data());
    if (!(r[0] == 'P' && r[1] == 'K' && r[2] == 6 && r[3] == 6)) return z;
    z.zip64 = true;
    z.disk = le32(r + 16);
    z.centralDisk = le32(r + 20);
    z.entryCount = le64(r + 32);
    z.centralSize = le64(r + 40);
    z.centralOffset = le64(r + 48);
    // The central directory ends where the Zip64 end record starts.
    z.centralEnd = z64At;
    return z;
}

ZipFacts readZipFacts(const std::filesystem::path& file) {
    ZipFacts f;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return f;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const ZipEnd end = readZipEnd(fd);
    if (!end.found) return f;
    f.hasEndRecord = true;
    f.endOffset = end.endOffset;
    f.commentLength = end.commentLength;
    f.zip64 = end.zip64;
    f.diskNumber = std::uint16_t(end.zip64 && end.disk > 0xFFFE ? 0xFFFE : end.disk);
    if ((!f.zip64 && (end.centralOffset == 0xFFFFFFFFu || end.entryCount == 0xFFFF)) || f.diskNumber != 0)
        return f;
    // The central directory normally ends where the end record starts; a prefix (a
    // self-extractor's stub) shifts it.
    const std::uint64_t cdSize = end.centralSize, count = end.entryCount;
    std::int64_t cdStart = std::int64_t(end.centralEnd) - std::int64_t(cdSize);
    if (cdStart < 0 || cdSize > (std::uint64_t(1) << 32)) return f;
    std::string cdText;
    if (!readExactlyAt(fd, std::uint64_t(cdStart), std::size_t(cdSize), &cdText)) return f;
    const std::span<const unsigned char> cd(reinterpret_cast<const unsigned char*>(cdText.data()), cdText.size());
    std::size_t p = 0;
    // Some tools write the number of entries modulo 65536 without a Zip64 record: the
    // headers that follow in the central directory count as well.
    auto moreHeaders = [&] { return p + 46 <= cd.size() && le32(cd.data() + p) == 0x02014b50u; };
    for (std::uint64_t k = 0; k < count || moreHeaders(); ++k) {
        if (!moreHeaders()) return f;
        const unsigned char* h = cd.data() + p;
        ZipEntry z;
        z.flags = le16(h + 8);
        z.method = le16(h + 10);
        z.versionMadeBy = le16(h + 4);
        z.crc = le32(h + 16);
        z.size = le32(h + 24);
        z.externalAttributes = le32(h + 38);
        std::uint16_t nl = le16(h + 28), xl = le16(h + 30), cl = le16(h + 32);
        if (p + 46 + nl + xl > cd.size()) return f;
        z.name.assign(reinterpret_cast<const char*>(h + 46), nl);
        z.extra.assign(reinterpret_cast<const char*>(h + 46 + nl), xl);
        if (z.size == 0xFFFFFFFFu) {   // the real size comes first in the Zip64 extra field
            auto zip64 = extraBlock(z.extra, 0x0001);
            if (zip64 && zip64->size() >= 8) z.size = le64(reinterpret_cast<const unsigned char*>(zip64->data()));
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
