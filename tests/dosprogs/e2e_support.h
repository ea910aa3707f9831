#pragma once
// Running the stand-ins as TVNDEXIN would: the command tail in TOLVANE_CMDLINE, the DOS world
// in the environment, the DOS current directory as working directory.
#include <filesystem>
#include <string>

#include "dosprogs/spawn.h"

namespace dosprogs_test {

struct DosRun {
    int code = -1;        // errorlevel when it ended normally
    int signal = 0;       // signal that ended it
    bool timedOut = false;
    std::string output;   // standard output and error
};

// `stdinText` empty: standard input is /dev/null. The program never gets a terminal.
DosRun runDos(const std::string& program, const std::string& tail, const std::string& stdinText = {},
              int timeoutSeconds = 120);

// A small tmpfs mounted on `dir` (e.g. "size=1m", "ro,size=1m"), unmounted when it goes.
// Mounting needs root; ok() tells whether it worked and error() why not.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& dir, const std::string& options);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string error_;
};

// A destination that cannot be written: a read-only tmpfs mounted on `dir` when that works
// (root, who ignores permission bits), else, for any other user, `dir` itself with mode 0555.
// ok() tells whether either worked (error() why not), kind() which one it is. When it goes,
// the mount goes or the directory is made writable again, so that the prefix can be removed.
class WriteProtectedDir {
public:
    explicit WriteProtectedDir(const std::filesystem::path& dir);
    ~WriteProtectedDir();
    WriteProtectedDir(const WriteProtectedDir&) = delete;
    WriteProtectedDir& operator=(const WriteProtectedDir&) = delete;
    bool ok() const { return mounted_ || locked_; }
    const char* kind() const { return mounted_ ? "read-only tmpfs" : "directory of mode 0555"; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    bool locked_ = false;
    std::string error_;
};

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& content);
std::string randomBytes(std::size_t n, unsigned seed);
// Text that compresses about as documents do (a few words repeated), with a stretch of noise in it.
std::string documentText(std::size_t n, unsigned seed);
// Text as people write it: the C++ sources below `root`/src, joined in the order of their paths.
std::string programSources(const std::filesystem::path& root);

}  // namespace dosprogs_test
