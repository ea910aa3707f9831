#include "safeplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "arcextract.h"
#include "stdinput.h"

namespace dosprogs {

namespace fs = std::filesystem;

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

mode_t currentUmask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

}  // namespace

bool linkStaysInside(const fs::path& linkRel, const fs::path& target) {
    if (target.empty() || target.is_absolute() || target.has_root_name()) return false;
    int depth = 0;
    for (const auto& part : linkRel.parent_path()) {
        if (part == "." || part.empty()) continue;
        ++depth;
    }
    for (const auto& part : target) {
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            if (--depth < 0) return false;
        } else {
            ++depth;
        }
    }
    return true;
}

const char* placedReason(Placed p) {
    switch (p) {
    case Placed::KeptExisting: return "exists, not overwritten";
    case Placed::LinkOutside: return "a link pointing outside the destination";
    case Placed::LinkOnWay: return "a link or a file stands in its path";
    case Placed::Unsafe: return "an unsafe name";
    case Placed::NameTooLong: return "the name is too long for the destination";
    case Placed::Failed: return "it could not be written";
    default: return "";
    }
}

DestinationWriter::DestinationWriter(const fs::path& dest, Existing existing) : existing_(existing) {
    destFd_ = ::open(dest.c_str(), kDirFlags);
    if (destFd_ < 0) error_ = errno;
    umask_ = currentUmask();
}

DestinationWriter::~DestinationWriter() {
    if (cachedFd_ >= 0) ::close(cachedFd_);
    if (destFd_ >= 0) ::close(destFd_);
}

// Walks `rel` from the destination, making missing directories, following nothing.
int DestinationWriter::openDir(const fs::path& rel, Placed* why) {
    int fd = ::dup(destFd_);
    if (fd < 0) {
        lastErrno_ = errno;
        *why = Placed::Failed;
        return -1;
    }
    for (const auto& part : rel) {
        if (part.empty() || part == ".") continue;
        int next = ::openat(fd, part.c_str(), kDirFlags);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
                lastErrno_ = errno;
                *why = errno == ENAMETOOLONG ? Placed::NameTooLong : Placed::Failed;
                ::close(fd);
                return -1;
            }
            next = ::openat(fd, part.c_str(), kDirFlags);
        }
        if (next < 0) {
            lastErrno_ = errno;
            *why = (errno == ELOOP || errno == ENOTDIR) ? Placed::LinkOnWay
                   : errno == ENAMETOOLONG            ? Placed::NameTooLong
                                                      : Placed::Failed;
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

int DestinationWriter::openParent(const fs::path& rel, Placed* why) {
    std::string parent = rel.parent_path().string();
    if (cachedFd_ >= 0 && parent == cachedRel_) return cachedFd_;
    int fd = openDir(rel.parent_path(), why);
    if (fd < 0) return -1;
    if (cachedFd_ >= 0) ::close(cachedFd_);
    cachedFd_ = fd;
    cachedRel_ = parent;
    return fd;
}

Placed DestinationWriter::place(const fs::path& staged, const fs::path& rel) {
    if (!isSafeRelativePath(rel)) return Placed::Unsafe;
    struct stat sst {};
    if (::lstat(staged.c_str(), &sst) != 0) {
        lastErrno_ = errno;
        return Placed::Failed;
    }
    if (S_ISLNK(sst.st_mode)) {
        std::string target(std::size_t(sst.st_size) + 1, '\0');
        ssize_t n = ::readlink(staged.c_str(), target.data(), target.size());
        if (n < 0 || std::size_t(n) >= target.size()) return Placed::LinkOutside;
        target.resize(std::size_t(n));
        if (!linkStaysInside(rel, target)) return Placed::LinkOutside;
    } else if (!S_ISREG(sst.st_mode)) {
        return Placed::Unsafe;
    }
    Placed why = Placed::Done;
    int dir = openParent(rel, &why);
    if (dir < 0) return why;
    std::string leaf = rel.filename().string();
    struct stat tst {};
    if (::fstatat(dir, leaf.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(tst.st_mode)) return Placed::KeptExisting;
        bool replace = false;
        switch (existing_) {
        case Existing::Replace: replace = true; break;
        case Existing::Keep: replace = false; break;
        case Existing::IfNewer:
            if (sst.st_mtim.tv_sec < tst.st_mtim.tv_sec ||
                (sst.st_mtim.tv_sec == tst.st_mtim.tv_sec && sst.st_mtim.tv_nsec <= tst.st_mtim.tv_nsec))
                return Placed::NotNewer;
            replace = true;
            break;
        case Existing::Ask:
            replace = askAll_ || askYesNo(rel.string() + " exists. Overwrite?", &askAll_);
            break;
        }
        if (!replace) return Placed::KeptExisting;
    } else if (errno == ENAMETOOLONG) {
        lastErrno_ = errno;
        return Placed::NameTooLong;
    }
    if (S_ISREG(sst.st_mode)) ::chmod(staged.c_str(), sst.st_mode & 0777 & ~umask_);
    if (::renameat(AT_FDCWD, staged.c_str(), dir, leaf.c_str()) != 0) {
        lastErrno_ = errno;
        return errno == ENAMETOOLONG ? Placed::NameTooLong : Placed::Failed;
    }
    return Placed::Done;
}

Placed DestinationWriter::makeDirectory(const fs::path& rel, mode_t mode) {
    if (!isSafeRelativePath(rel)) return Placed::Unsafe;
    Placed why = Placed::Done;
    int parent = openParent(rel, &why);
    if (parent < 0) return why;
    std::string leaf = rel.filename().string();
    struct stat st {};
    if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return Placed::Done;   // an existing directory keeps its mode
        return Placed::LinkOnWay;
    }
    if (::mkdirat(parent, leaf.c_str(), 0700) != 0) {
        lastErrno_ = errno;
        return errno == ENAMETOOLONG ? Placed::NameTooLong : Placed::Failed;
    }
    dirModes_.emplace_back(rel, mode & 0777 & ~umask_);
    return Placed::Done;
}

void DestinationWriter::finish() {
    // Deepest first: a directory made read-only must not stop the setting of one inside it.
    std::sort(dirModes_.begin(), dirModes_.end(), [](const auto& a, const auto& b) {
        return std::distance(a.first.begin(), a.first.end()) > std::distance(b.first.begin(), b.first.end());
    });
    for (const auto& [rel, mode] : dirModes_) {
        Placed why = Placed::Done;
        int fd = openDir(rel, &why);
        if (fd < 0) continue;
        ::fchmod(fd, mode);
        ::close(fd);
    }
    dirModes_.clear();
}

}  // namespace dosprogs
