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

std::uint16_t withMark(std::uint16_t flags, bool mark) {
    return mark ? std::uint16_t(flags | zipfmt::kFlagUtf8) : std::uint16_t(flags & ~zipfmt::kFlagUtf8);
}

bool writeFlags(int fd, std::uint64_t at, std::uint16_t flags) {
    // The low byte goes first, as in every ZIP field: 0x0802 is written as 02 08.
    unsigned char v[2] = {static_cast<unsigned char>(flags & 0xFF), static_cast<unsigned char>(flags >> 8)};
    return ::pwrite(fd, v, 2, off_t(at)) == 2;
}

}  // namespace

bool isNonAsciiUtf8(std::string_view name) {
    bool nonAscii = false;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) nonAscii = true;
    // Names in an old code page fail the second test: a lone 0x81 byte is not valid UTF-8.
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
    const std::uint64_t size = std::uint64_t(st.st_size);
    // The directory must end before the end record (or a crafted file's flag bytes would be
    // written into the records that say where the directory is).
    if (!c.found || c.centralSize > size || c.centralOffset > size - c.centralSize ||
        c.centralSize > c.centralEnd || c.centralOffset > c.centralEnd - c.centralSize ||
        !readExactlyAt(fd, c.centralOffset, std::size_t(c.centralSize), &dir)) {
        errno = 0;
        return fail();
    }
    int marked = 0;
    CentralEntry e;
    for (std::size_t i = 0;;) {
        const auto next = readCentralHeader(dir, i, &e);
        if (!next || *next > dir.size()) break;
        if (bool(e.flags & zipfmt::kFlagUtf8) != mark && isNonAsciiUtf8(e.name)) {
            // The local header first: a break between the two leaves the central directory,
            // which readers go by, as it was.
            readZip64Values(&e);
            std::string lh;
            // A local header lies before the directory: one said to be inside it is not written.
            const bool before = c.centralOffset >= 30 && e.offset <= c.centralOffset - 30;
            if (before && readExactlyAt(fd, e.offset, 30, &lh) &&
                le32(reinterpret_cast<const unsigned char*>(lh.data())) == zipfmt::kLocalSig) {
                auto lflags = le16(reinterpret_cast<const unsigned char*>(lh.data()) + 6);
                if (!writeFlags(fd, e.offset + 6, withMark(lflags, mark))) return fail();
            }
            if (!writeFlags(fd, c.centralOffset + i + 8, withMark(e.flags, mark))) return fail();
            ++marked;
        }
        i = *next;
    }
    if (marked > 0 && ::fsync(fd) != 0 && errno != EINVAL) return fail();
    if (::close(fd) != 0) return -1;
    return marked;
}

Utf8MarksOff::Utf8MarksOff(std::filesystem::path archive) : archive_(std::move(archive)) {
    std::error_code ec;
    // An empty path tells the destructor that there is nothing to restore.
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
