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

// The local header offset of a central entry (from its Zip64 extra field when it is too big).
std::uint64_t localOffset(const unsigned char* e, std::size_t nameLen, std::size_t extraLen) {
    std::uint64_t off = le32(e + 42);
    if (off != 0xFFFFFFFF) return off;
    auto zip64 = extraBlock({reinterpret_cast<const char*>(e + 46 + nameLen), extraLen}, 0x0001);
    // The sizes come first, each only when its header field is full.
    std::size_t skip = 0;
    if (le32(e + 24) == 0xFFFFFFFF) skip += 8;
    if (le32(e + 20) == 0xFFFFFFFF) skip += 8;
    if (zip64 && skip + 8 <= zip64->size()) return le64(reinterpret_cast<const unsigned char*>(zip64->data()) + skip);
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
    for (std::size_t i = 0; i + 46 <= dir.size() && le32(b + i) == 0x02014b50;) {
        const unsigned char* e = b + i;
        std::size_t nameLen = le16(e + 28), extraLen = le16(e + 30), commentLen = le16(e + 32);
        if (i + 46 + nameLen + extraLen + commentLen > dir.size()) break;
        auto flags = le16(e + 8);
        std::string_view name(dir.data() + i + 46, nameLen);
        if (bool(flags & kUtf8Flag) != mark && isNonAsciiUtf8(name)) {
            // The local header first: a break between the two leaves the central directory,
            // which readers go by, as it was.
            std::uint64_t local = localOffset(e, nameLen, extraLen);
            std::string lh;
            if (readExactlyAt(fd, local, 30, &lh) && le32(reinterpret_cast<const unsigned char*>(lh.data())) == 0x04034b50) {
                auto lflags = le16(reinterpret_cast<const unsigned char*>(lh.data()) + 6);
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
