#pragma once
// DOS paths over the prefix's drive map, and the DOS current drive and directories.
//
// A DOS path uses "\" as separator: "x:\dir\file" (absolute), "x:name" (relative to the
// current directory of drive x), "\dir" (rooted on the current drive), "name" (relative).
// Drive letters are case-insensitive and reported in lower case. Names may hold blanks and
// any character but "/" and NUL.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doserror.h"

namespace plat {

namespace fs = std::filesystem;

struct DosPath {
    char drive = 0;                       // 'a'..'z', 0 = current drive
    bool rooted = false;                  // starts at the drive's root
    std::vector<std::string> components;  // "." and ".." kept as written
};

DosPath parseDosPath(std::string_view text);

// Result of resolving a DOS path to the host.
struct Resolved {
    fs::path host;                        // host path (exists unless error set)
    DosError error = DosError::None;      // FileNotFound (last piece missing), PathNotFound,
                                          // InvalidDrive (no such drive), NotReady (dangling)
    bool ok() const { return error == DosError::None; }
};

class DosWorld {
public:
    // The process-wide DOS world; on first use it reads the current drive and directories
    // from the environment (see exportEnvironment), else starts on drive C: at its root.
    static DosWorld& instance();

    // Drives that exist in the prefix (a link in dosdevices), sorted: "a", "b", "c", ...
    std::vector<char> drives() const;
    bool driveExists(char drive) const;
    bool driveReady(char drive) const;         // link present and its target is a directory
    fs::path driveRoot(char drive) const;      // host directory of the drive (may not exist)

    char currentDrive() const;                 // lower case
    DosError setCurrentDrive(char drive);      // fails (NotReady/InvalidDrive) and keeps the old one

    // "c:\" or "c:\dir\sub" — the current directory of the drive (0 = current drive).
    std::string currentDirectory(char drive = 0) const;
    // CHDIR: changes the current directory of the path's drive (not the current drive).
    DosError changeDirectory(std::string_view dosPath);

    // Full normalised DOS path ("c:\dir\file"), "." and ".." applied, no host access.
    std::string absolute(std::string_view dosPath) const;

    // Resolves to a host path: the exact name first, then a case-insensitive match of each
    // component. Missing last component → FileNotFound with host set to where it would be
    // (case-resolved parent + name as given), so it can be created.
    Resolved resolve(std::string_view dosPath) const;

    // Host path → DOS path on the most specific drive whose root contains it, or nothing
    // (outside every drive, or a component holds "\").
    std::optional<std::string> toDos(const fs::path& host) const;

    // Host directory that stands for the current directory of the current drive.
    fs::path currentHostDirectory() const;

    // Environment entries ("NAME=value") that carry the DOS world to a child:
    // TOLVANE_PREFIX, TOLVANE_DOSDRIVE=c, TOLVANE_DOSDIR_<X>=\dir for each drive.
    std::vector<std::string> exportEnvironment() const;
    // Re-reads the DOS world from this process's environment.
    void importEnvironment();
    // Back to drive C: at the root of every drive (tests).
    void reset();

private:
    DosWorld();
    char current_ = 'c';
    std::string dirs_[26];   // per drive, "\"-separated, without drive, "" = root
};

// Joins a DOS directory and a name with exactly one "\" between them.
std::string dosJoin(std::string_view dir, std::string_view name);

}  // namespace plat
