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
#include "zipfile.h"

namespace dosprogs {

namespace {

constexpr std::uint16_t kUtf8Flag = 0x0800;

std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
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
    const ZipEnd c = readZipEnd(fd);
    if (c.found && c.isVolume()) {
        ::close(fd);
        return 0;
    }
    std::string dir;
    if (!c.found || c.centralOffset + c.centralSize > std::uint64_t(st.st_size) ||
        !readExactlyAt(fd, c.centralOffset, std::size_t(c.centralSize), &dir)) {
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
            if (readExactlyAt(fd, local, 30, &lh) && le(reinterpret_cast<const unsigned char*>(lh.data()), 4) == 0x04034b50) {
                auto lflags = std::uint16_t(le(reinterpret_cast<const unsigned char*>(lh.data()) + 6, 2));
                if (!writeFlags(fd, local + 6, withMark(lflags, mark))) return fail();
            }
            if (!writeFlags(fd, c.centralOffset + i + 8, withMark(flags, mark))) return fail();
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
