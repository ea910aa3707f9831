#include "safeplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <deque>

#include "arcextract.h"
#include "stdinput.h"

namespace dosprogs {

namespace fs = std::filesystem;

namespace {

// O_NOFOLLOW refuses a link only in the last part of a path, which is why openDir gives openat one
// part at a time.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The mask can only be read through umask by setting another, so it is put back at once. It
// belongs to the whole process: a file made by another thread in between would get 022.
mode_t currentUmask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

}  // namespace

// Counts depth on the text alone, without touching the disk. For the link a/b/l the depth starts
// at 2: "../../x" goes 1, 0, 1 and is accepted, while "../../../x" reaches -1 and is refused, even
// if later parts would lead back in.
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

// Resolves `path` from the directory `at` (its names below the destination) as the kernel
// would, through every link in the destination; a name that is not there is taken as a
// directory of that name. False when the way leaves the destination (an absolute link, ".."
// above it); a way through more links than the kernel follows leads nowhere and counts as inside.
bool DestinationWriter::staysInside(std::vector<std::string> at, const std::string& path) const {
    std::deque<std::string> todo;
    auto prepend = [&todo](const std::string& p) {
        if (p.empty() || p[0] == '/') return false;
        std::vector<std::string> parts;
        for (std::size_t from = 0; from <= p.size();) {
            std::size_t slash = p.find('/', from);
            if (slash == std::string::npos) slash = p.size();
            parts.push_back(p.substr(from, slash - from));
            from = slash + 1;
        }
        todo.insert(todo.begin(), parts.begin(), parts.end());
        return true;
    };
    if (!prepend(path)) return false;
    int links = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (at.empty()) return false;
            at.pop_back();
            continue;
        }
        std::string rel;
        for (const auto& a : at) rel += a + "/";
        rel += part;
        struct stat st {};
        if (::fstatat(destFd_, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            // More links than the kernel follows: every way through it ends in ELOOP, so it
            // leads nowhere, and so not outside either (a loop of links inside the tree).
            if (++links > 40) return true;
            std::string target(std::size_t(st.st_size) + 1, '\0');
            ssize_t n = ::readlinkat(destFd_, rel.c_str(), target.data(), target.size());
            if (n < 0 || std::size_t(n) >= target.size()) return false;
            target.resize(std::size_t(n));
            if (!prepend(target)) return false;
            continue;   // the link's target is read from the link's directory
        }
        at.push_back(std::move(part));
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

// A destination that cannot be opened raises no exception: ok() turns false and error() holds the
// errno.
DestinationWriter::DestinationWriter(const fs::path& dest, Existing existing) : existing_(existing) {
    destFd_ = ::open(dest.c_str(), kDirFlags);
    if (destFd_ < 0) error_ = errno;
    umask_ = currentUmask();
}

DestinationWriter::~DestinationWriter() {
    if (foundFd_ >= 0) ::close(foundFd_);
    if (cachedFd_ >= 0) ::close(cachedFd_);
    if (destFd_ >= 0) ::close(destFd_);
}

// The directory `rel` below the destination when it is there (walked following nothing, made
// nowhere); -1 when it is not. The last one found is kept open.
int DestinationWriter::findDir(const fs::path& rel) {
    const std::string key = rel.string();
    if (foundFd_ >= 0 && key == foundRel_) return foundFd_;
    int fd = ::dup(destFd_);
    for (const auto& part : rel) {
        if (fd < 0) return -1;
        if (part.empty() || part == ".") continue;
        int next = ::openat(fd, part.c_str(), kDirFlags);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return -1;
    if (foundFd_ >= 0) ::close(foundFd_);
    foundFd_ = fd;
    foundRel_ = key;
    return fd;
}

// Walks `rel` from the destination, making missing directories, following nothing.
int DestinationWriter::openDir(const fs::path& rel, Placed* why) {
    // A duplicate, because the loop closes each descriptor it steps past and destFd_ must outlive
    // the walk. The caller owns the descriptor returned.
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
            // EEXIST is no failure: something else made the name since the first openat, and the
            // second one decides whether it is a real directory.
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

// The descriptor returned belongs to the cache: callers must not close it, and the next call for
// another parent does. A failed walk leaves the old cache entry usable.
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
    int dir = ::open(staged.parent_path().c_str(), kDirFlags);
    if (dir < 0) {
        lastErrno_ = errno;
        return Placed::Failed;
    }
    Placed p = place(dir, staged.filename().c_str(), rel);
    ::close(dir);
    return p;
}

Placed DestinationWriter::keepsWhatIsThere(const fs::path& rel, std::int64_t mtime) {
    if ((existing_ != Existing::Keep && existing_ != Existing::IfNewer) || !isSafeRelativePath(rel))
        return Placed::Done;
    // Only looked at: no directory is made for a member that may not be restored after all.
    int dir = findDir(rel.parent_path());
    struct stat tst {};
    if (dir < 0 || ::fstatat(dir, rel.filename().c_str(), &tst, AT_SYMLINK_NOFOLLOW) != 0) return Placed::Done;
    if (existing_ == Existing::Keep || S_ISDIR(tst.st_mode)) return Placed::KeptExisting;
    // As place() compares: the new file (whole seconds) is not newer than the one there.
    if (mtime >= 0 && mtime <= std::int64_t(tst.st_mtim.tv_sec)) return Placed::NotNewer;
    return Placed::Done;
}

Placed DestinationWriter::place(int stagedDir, const char* stagedName, const fs::path& rel) {
    if (!isSafeRelativePath(rel)) return Placed::Unsafe;
    struct stat sst {};
    if (::fstatat(stagedDir, stagedName, &sst, AT_SYMLINK_NOFOLLOW) != 0) {
        lastErrno_ = errno;
        return Placed::Failed;
    }
    if (S_ISLNK(sst.st_mode)) {
        std::string target(std::size_t(sst.st_size) + 1, '\0');
        ssize_t n = ::readlinkat(stagedDir, stagedName, target.data(), target.size());
        if (n < 0 || std::size_t(n) >= target.size()) return Placed::LinkOutside;
        target.resize(std::size_t(n));
        std::vector<std::string> at;
        for (const auto& part : rel.parent_path()) at.push_back(part.string());
        if (!linkStaysInside(rel, target) || !staysInside(at, target)) return Placed::LinkOutside;
    } else if (!S_ISREG(sst.st_mode)) {
        return Placed::Unsafe;
    }
    Placed why = Placed::Done;
    int dir = openParent(rel, &why);
    if (dir < 0) return why;
    std::string leaf = rel.filename().string();
    unsigned int renameFlags = 0;
    if (existing_ == Existing::Keep) {
        renameFlags = RENAME_NOREPLACE;   // an existing file (or directory) stays
    } else if (existing_ != Existing::Replace) {
        struct stat tst {};
        if (::fstatat(dir, leaf.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(tst.st_mode)) return Placed::KeptExisting;
            if (existing_ == Existing::IfNewer) {
                if (sst.st_mtim.tv_sec < tst.st_mtim.tv_sec ||
                    (sst.st_mtim.tv_sec == tst.st_mtim.tv_sec && sst.st_mtim.tv_nsec <= tst.st_mtim.tv_nsec))
                    return Placed::NotNewer;
            } else if (!(askAll_ || askYesNo(rel.string() + " exists. Overwrite?", &askAll_))) {
                return Placed::KeptExisting;
            }
        } else if (errno == ENAMETOOLONG) {
            lastErrno_ = errno;
            return Placed::NameTooLong;
        }
    }
    mode_t wanted = sst.st_mode & 0777 & ~umask_;
    if (S_ISREG(sst.st_mode) && (sst.st_mode & 07777) != wanted) ::fchmodat(stagedDir, stagedName, wanted, 0);
    if (::renameat2(stagedDir, stagedName, dir, leaf.c_str(), renameFlags) != 0) {
        lastErrno_ = errno;
        if (errno == EEXIST || errno == EISDIR || errno == ENOTEMPTY) return Placed::KeptExisting;
        return errno == ENAMETOOLONG ? Placed::NameTooLong : Placed::Failed;
    }
    if (S_ISLNK(sst.st_mode)) links_.push_back(rel);
    return Placed::Done;
}

namespace {

// Opens `path` as a directory and takes its lock without waiting; -1 when it is held.
int lockDirectory(const fs::path& path) {
    int fd = ::open(path.c_str(), kDirFlags);
    if (fd < 0) return -1;
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

bool isStagingName(const std::string& name, const std::string& stem) {
    const std::string lead = "." + stem + "-";
    if (name.size() != lead.size() + 6 || name.compare(0, lead.size(), lead) != 0) return false;
    for (std::size_t i = lead.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

void removeTree(const fs::path& dir) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

}  // namespace

int removeAbandonedStaging(const fs::path& dest, const std::string& stem) {
    int destFd = ::open(dest.c_str(), kDirFlags);
    if (destFd < 0) return 0;
    DIR* d = ::fdopendir(destFd);
    if (!d) {
        ::close(destFd);
        return 0;
    }
    std::vector<std::string> candidates;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (!isStagingName(name, stem)) continue;
        // What mkdtemp makes: a directory of ours, mode 0700.
        struct stat st {};
        if (::fstatat(destFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700)
            candidates.push_back(std::move(name));
    }
    ::closedir(d);
    int removed = 0;
    for (const auto& name : candidates) {
        const fs::path p = dest / name;
        int fd = lockDirectory(p);
        if (fd < 0) continue;   // its restore is running
        removeTree(p);
        ::close(fd);
        ++removed;
    }
    return removed;
}

StagingDir::StagingDir(const fs::path& dest, const std::string& stem) {
    // Whichever restore was killed there: PKUNZIP's, ARJ's or LHA's.
    for (const char* s : {"pkunzip", "arj", "lha"}) removeAbandonedStaging(dest, s);
    if (stem != "pkunzip" && stem != "arj" && stem != "lha") removeAbandonedStaging(dest, stem);
    // Another restore into the same destination may take a directory away between its making
    // and its locking: then it is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        dir_.emplace(dest, stem);
        if (!dir_->ok()) {
            errno_ = dir_->error();
            return;
        }
        int fd = lockDirectory(dir_->path());
        struct stat held {}, named {};
        if (fd >= 0 && ::fstat(fd, &held) == 0 && ::lstat(dir_->path().c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            lockFd_ = fd;
            return;
        }
        errno_ = fd < 0 ? errno : EAGAIN;
        if (fd >= 0) ::close(fd);
    }
}

StagingDir::~StagingDir() {
    dir_.reset();   // removed while still locked
    if (lockFd_ >= 0) ::close(lockFd_);
}

void walkStaged(const fs::path& root, const std::function<void(int, const char*, const std::string&, bool)>& fn) {
    int rootFd = ::open(root.c_str(), kDirFlags);
    if (rootFd < 0) return;
    std::vector<std::string> todo = {""};   // directories still to read, relative to the root
    while (!todo.empty()) {
        std::string rel = std::move(todo.back());
        todo.pop_back();
        // fdopendir takes this descriptor over and closedir closes it, so fn may use it only
        // during its call.
        int fd = rel.empty() ? ::dup(rootFd) : ::openat(rootFd, rel.c_str(), kDirFlags);
        if (fd < 0) continue;
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            continue;
        }
        std::vector<std::pair<std::string, bool>> entries;   // name, is a link
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                // Sockets, pipes and devices stay DT_UNKNOWN and are never handed to fn.
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) todo.push_back(rel.empty() ? name : rel + "/" + name);
            else if (type == DT_REG || type == DT_LNK) entries.emplace_back(std::move(name), type == DT_LNK);
        }
        // Placing renames out of the directory being read: it is read whole first.
        for (const auto& [name, isLink] : entries)
            fn(fd, name.c_str(), rel.empty() ? name : rel + "/" + name, isLink);
        ::closedir(d);
    }
    ::close(rootFd);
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
    // Only directories made here are recorded, so finish leaves the modes of those found in place
    // alone.
    dirModes_.emplace_back(rel, mode & 0777 & ~umask_);
    return Placed::Done;
}

std::vector<std::string> DestinationWriter::finish() {
    // A link placed before the links its way goes through: resolved again with all of them
    // there, until none that is left leads outside.
    std::vector<std::string> removed;
    for (bool again = true; again;) {
        again = false;
        for (auto it = links_.begin(); it != links_.end();) {
            if (staysInside({}, it->generic_string())) {
                ++it;
                continue;
            }
            Placed why = Placed::Done;
            int dir = openParent(*it, &why);
            struct stat st {};
            const std::string leaf = it->filename().string();
            if (dir >= 0 && ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
                ::unlinkat(dir, leaf.c_str(), 0) == 0) {
                removed.push_back(it->generic_string());
                again = true;
            }
            it = links_.erase(it);
        }
    }
    links_.clear();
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
    return removed;
}

}  // namespace dosprogs
