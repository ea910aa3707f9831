#include "utf8flag.h"

#include "zipnames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "spawn.h"

namespace dosprogs {

namespace {

constexpr std::uint16_t kUtf8Flag = 0x0800;

std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool readAt(int fd, std::uint64_t at, std::size_t n, std::string* out) {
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

struct Central {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool ok = false;
    bool volume = false;   // part of a split set
};

// Where the central directory is, from the end record (and its Zip64 form when the end record
// says so).
Central findCentral(int fd, std::uint64_t fileSize) {
    Central c;
    std::uint64_t tail = std::min<std::uint64_t>(fileSize, 65535 + 22);
    std::string buf;
    if (tail < 22 || !readAt(fd, fileSize - tail, tail, &buf)) return c;
    const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
    std::size_t at = std::string::npos;
    for (std::size_t i = buf.size() - 22 + 1; i-- > 0;)
        if (le(b + i, 4) == 0x06054b50) {
            at = i;
            break;
        }
    if (at == std::string::npos) return c;
    const unsigned char* e = b + at;
    std::uint64_t endAt = fileSize - tail + at;
    c.volume = le(e + 4, 2) != 0 || le(e + 6, 2) != 0;
    c.size = le(e + 12, 4);
    c.offset = le(e + 16, 4);
    if ((c.size == 0xFFFFFFFF || c.offset == 0xFFFFFFFF) && endAt >= 20) {
        std::string loc, rec;
        if (!readAt(fd, endAt - 20, 20, &loc)) return c;
        const auto* l = reinterpret_cast<const unsigned char*>(loc.data());
        if (le(l, 4) != 0x07064b50) return c;
        if (!readAt(fd, le(l + 8, 8), 56, &rec)) return c;
        const auto* r = reinterpret_cast<const unsigned char*>(rec.data());
        if (le(r, 4) != 0x06064b50) return c;
        c.volume = le(r + 16, 4) != 0 || le(r + 20, 4) != 0;
        c.size = le(r + 40, 8);
        c.offset = le(r + 48, 8);
    }
    c.ok = c.offset + c.size <= fileSize;
    return c;
}

// The local header offset of a central entry (from its Zip64 extra field when it is too big).
std::uint64_t localOffset(const unsigned char* e, std::size_t nameLen, std::size_t extraLen) {
    std::uint64_t off = le(e + 42, 4);
    if (off != 0xFFFFFFFF) return off;
    const unsigned char* x = e + 46 + nameLen;
    for (std::size_t i = 0; i + 4 <= extraLen;) {
        std::size_t id = le(x + i, 2), len = le(x + i + 2, 2);
        if (id == 0x0001) {
            // Zip64 extra: the sizes come first, each only when its header field is full.
            std::size_t skip = 0;
            if (le(e + 24, 4) == 0xFFFFFFFF) skip += 8;
            if (le(e + 20, 4) == 0xFFFFFFFF) skip += 8;
            if (skip + 8 <= len) return le(x + i + 4 + skip, 8);
        }
        i += 4 + len;
    }
    return off;
}

std::uint16_t withMark(std::uint16_t flags, bool mark) {
    return mark ? std::uint16_t(flags | kUtf8Flag) : std::uint16_t(flags & ~kUtf8Flag);
}

bool writeFlags(int fd, std::uint64_t at, std::uint16_t flags) {
    unsigned char v[2] = {static_cast<unsigned char>(flags & 0xFF), static_cast<unsigned char>(flags >> 8)};
    return ::pwrite(fd, v, 2, off_t(at)) == 2;
}

}  // namespace

bool isNonAsciiUtf8(std::string_view name) {
    bool nonAscii = false;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) nonAscii = true;
    return nonAscii && isValidUtf8(name);
}

int setUtf8Marks(const std::filesystem::path& archive, bool mark) {
    int fd = ::open(archive.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    auto fail = [&] {
        int e = errno;
        ::close(fd);
        errno = e ? e : EINVAL;
        return -1;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail();
    Central c = findCentral(fd, std::uint64_t(st.st_size));
    if (c.volume) {
        ::close(fd);
        return 0;
    }
    std::string dir;
    if (!c.ok || !readAt(fd, c.offset, c.size, &dir)) {
        errno = 0;
        return fail();
    }
    const auto* b = reinterpret_cast<const unsigned char*>(dir.data());
    int marked = 0;
    for (std::size_t i = 0; i + 46 <= dir.size() && le(b + i, 4) == 0x02014b50;) {
        const unsigned char* e = b + i;
        std::size_t nameLen = le(e + 28, 2), extraLen = le(e + 30, 2), commentLen = le(e + 32, 2);
        if (i + 46 + nameLen + extraLen + commentLen > dir.size()) break;
        auto flags = std::uint16_t(le(e + 8, 2));
        std::string_view name(dir.data() + i + 46, nameLen);
        if (bool(flags & kUtf8Flag) != mark && isNonAsciiUtf8(name)) {
            // The local header first: a break between the two leaves the central directory,
            // which readers go by, as it was.
            std::uint64_t local = localOffset(e, nameLen, extraLen);
            std::string lh;
            if (readAt(fd, local, 30, &lh) && le(reinterpret_cast<const unsigned char*>(lh.data()), 4) == 0x04034b50) {
                auto lflags = std::uint16_t(le(reinterpret_cast<const unsigned char*>(lh.data()) + 6, 2));
                if (!writeFlags(fd, local + 6, withMark(lflags, mark))) return fail();
            }
            if (!writeFlags(fd, c.offset + i + 8, withMark(flags, mark))) return fail();
            ++marked;
        }
        i += 46 + nameLen + extraLen + commentLen;
    }
    if (marked > 0 && ::fsync(fd) != 0 && errno != EINVAL) return fail();
    if (::close(fd) != 0) return -1;
    return marked;
}

Utf8MarksOff::Utf8MarksOff(std::filesystem::path archive) : archive_(std::move(archive)) {
    std::error_code ec;
    if (!std::filesystem::exists(archive_, ec) || setUtf8Marks(archive_, false) <= 0) {
        archive_.clear();
        return;
    }
    std::filesystem::path a = archive_;
    cleanupId_ = addCleanup([a] { setUtf8Marks(a, true); });
}

Utf8MarksOff::~Utf8MarksOff() {
    if (archive_.empty()) return;
    removeCleanup(cleanupId_);
    setUtf8Marks(archive_, true);
}

}  // namespace dosprogs
