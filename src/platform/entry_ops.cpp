/*
 * Checks names for DOS legality, and renames entries or removes directories on the host. Both
 * operations first resolve their DOS paths through the shared DosWorld, then look at the entry
 * with lstat, so a link is seen as itself. Failures come back as DosError values, with system
 * errors translated from errno.
 */
#include "entry_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "casefold.h"
#include "dospath.h"

namespace plat {

bool isLegalDosName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Bytes are taken as unsigned so that those from 0x80 up, as in UTF-8 names, do not fall below
    // 0x20 and get refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || std::string_view("*?\"<>|:\\/").find(char(c)) != std::string_view::npos)
            return false;
    return true;
}

DosError renameEntry(std::string_view from, std::string_view to) {
    DosWorld& world = DosWorld::instance();
    Resolved src = world.resolve(from);
    if (!src.ok()) return src.error;
    struct stat a;
    if (::lstat(src.host.c_str(), &a) != 0) return dosErrorFromErrno(errno);
    // Normalising first makes the last component the real new name: "dir\..\New" ends in "New". A
    // drive's root leaves no components.
    const DosPath p = parseDosPath(world.absolute(to));
    if (p.components.empty()) return DosError::AccessDenied;
    const std::string& newName = p.components.back();
    Resolved dst = world.resolve(to);
    if (dst.ok()) {
        // Only the same entry under another case may be "replaced": a change of case.
        struct stat b;
        const bool same = ::lstat(dst.host.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                          a.st_ino == b.st_ino && dst.host.parent_path() == src.host.parent_path() &&
                          equalsNoCase(dst.host.filename().string(), newName);
        if (!same) return DosError::FileExists;
        // The resolved path carries the spelling on disk, so the target takes the name as typed:
        // README to "Readme" resolves to README but must become Readme.
        const fs::path target = src.host.parent_path() / newName;
        if (target == src.host) return DosError::None;
        if (::rename(src.host.c_str(), target.c_str()) != 0) return dosErrorFromErrno(errno);
        return DosError::None;
    }
    if (dst.error != DosError::FileNotFound) return dst.error;
    // The kernel checks and renames in one step, so a name created since the resolve is not
    // overwritten.
    if (::renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, dst.host.c_str(), RENAME_NOREPLACE) == 0)
        return DosError::None;
    int err = errno;
    if (err == EINVAL) {   // a file system without RENAME_NOREPLACE
        struct stat st;
        if (::lstat(dst.host.c_str(), &st) == 0) return DosError::FileExists;
        if (::rename(src.host.c_str(), dst.host.c_str()) == 0) return DosError::None;
        err = errno;
    }
    return err == EXDEV ? DosError::NotSameDevice : dosErrorFromErrno(err);
}

DosError removeDirectoryEntry(std::string_view dosPath) {
    DosWorld& world = DosWorld::instance();
    Resolved r = world.resolve(dosPath);
    if (!r.ok()) return r.error == DosError::FileNotFound ? DosError::PathNotFound : r.error;
    const std::string abs = world.absolute(dosPath);
    // "c:\" is 3 characters long; the shortest path below a root, such as "c:\a", has 4.
    if (abs.size() <= 3) return DosError::AccessDenied;   // a drive's root
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0) return dosErrorFromErrno(errno);
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        // stat follows the link, so a dangling one or one to a file is refused; rmdir would fail
        // on the link itself, hence unlink.
        if (::stat(r.host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return DosError::PathNotFound;
        if (::unlink(r.host.c_str()) != 0) return dosErrorFromErrno(errno);
        return DosError::None;
    }
    if (!S_ISDIR(st.st_mode)) return DosError::PathNotFound;
    if (::rmdir(r.host.c_str()) != 0) {
        int err = errno;
        // POSIX allows either code for a directory that still has entries.
        return err == ENOTEMPTY || err == EEXIST ? DosError::DirectoryNotEmpty : dosErrorFromErrno(err);
    }
    return DosError::None;
}

}  // namespace plat
