#pragma once
// DOS names of a stand-in's arguments turned into host paths (through the DOS world the caller
// handed over), list files, and private temporary directories.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/doserror.h"

namespace dosprogs {

namespace fs = std::filesystem;

struct HostPath {
    fs::path path;                                  // where it is (or would be created)
    plat::DosError error = plat::DosError::None;    // FileNotFound when only the last piece is missing
    bool exists() const { return error == plat::DosError::None; }
    // The directory part exists (the name can be created there).
    bool parentExists() const {
        return error == plat::DosError::None || error == plat::DosError::FileNotFound;
    }
};

// A DOS path ("c:\dir\x.zip", "c:x.zip", "\x.zip", "x.zip") → host path. A text that starts
// with "/" (or "./", "../") is taken as a host path as it is, for use from a shell.
HostPath toHost(std::string_view text);

// True when the DOS name is an existing regular file / directory.
bool namesFile(std::string_view dos);
bool namesDirectory(std::string_view dos);

// A file specification split into its directory and its name pattern: "c:*.*" → the current
// directory of drive C: and "*.*"; "c:\dir\" → that directory and "*.*".
struct SpecParts {
    HostPath dir;
    std::string pattern;
    bool hasWildcards() const { return pattern.find_first_of("*?") != std::string::npos; }
};
SpecParts splitSpec(std::string_view text);

// DOS text of an argument naming a list file: "@c:\tvn.tmp" → "c:\tvn.tmp".
std::string listFileName(std::string_view arg);

// Lines of a text file (CR LF or LF; a last line without an end counts; empty lines skipped);
// false when the file cannot be opened or read to its end.
bool readLines(const fs::path& file, std::vector<std::string>* lines);
// Writes lines each ending in CR LF (replacing the file). Returns false with errno set.
bool writeLinesCrLf(const fs::path& file, const std::vector<std::string>& lines);

// A directory of mode 0700, removed with everything in it when the object goes (and when the
// program dies of Ctrl-C). `parent` empty = $TMPDIR or /tmp.
class PrivateDir {
public:
    explicit PrivateDir(const fs::path& parent = {}, const std::string& stem = "tvn");
    ~PrivateDir();
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    bool ok() const { return !path_.empty(); }
    int error() const { return errno_; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    int errno_ = 0;
    int cleanupId_ = 0;
};

// True when both paths lie on the same file system (for a rename instead of a copy).
bool sameFileSystem(const fs::path& a, const fs::path& b);

// Lower-case ASCII copy.
std::string lower(std::string_view s);
bool endsWithNoCase(std::string_view s, std::string_view tail);

}  // namespace dosprogs
