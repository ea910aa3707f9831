#pragma once
// Walking a directory tree for the files that match a pattern, as the search dialog lists them.
//
// The order is the search dialog's: a directory's files come after those of all its
// subdirectories, and the subdirectories are taken in reverse list order (the last one first).
// What the directory and file lists cannot see is not searched: names starting with ".", hidden
// and system files and directories, names holding "\", FIFOs, sockets and devices.
//
// A linked directory is not entered (as `find` does not follow links), a directory reached
// twice (a bind mount of an ancestor) is searched once, and the walk keeps its own stack, so
// neither a loop nor a deep tree can make it run away. Every directory is read once, through
// the descriptor of its parent; attributes are asked only of the files whose names match.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doserror.h"

namespace plat {

// "*.TXT; *.doc" → {"*.TXT", "*.doc"}: patterns separated by ";", blanks around each one
// dropped, empty ones left out; nothing at all gives {"*.*"}.
std::vector<std::string> splitPatterns(std::string_view patterns);

// One searched directory and the files of it that matched.
struct FoundDirectory {
    std::string dosPath;              // "c:\" or "c:\dir\sub", names as stored
    std::vector<std::string> files;   // names as stored, in the file list's order
};

class TreeSearch {
public:
    // `startDir` is a DOS directory; `patterns` as the file list takes them ("*.txt;*.doc",
    // case-insensitive, "*.*" also matching names without a dot).
    TreeSearch(std::string_view startDir, std::string_view patterns);
    ~TreeSearch();
    TreeSearch(const TreeSearch&) = delete;
    TreeSearch& operator=(const TreeSearch&) = delete;

    enum class Step {
        Directory,   // a directory is done: its path and matching files are in `out`
        Done,        // every directory has been searched
        NotReady,    // the drive went away (or never was there): the walk ends here
    };
    // Searches on until the next directory is complete.
    Step next(FoundDirectory* out);

    // The directory entered last (what the dialog shows as being searched).
    const std::string& current() const { return current_; }
    // Directories that could not be read (no permission, gone meanwhile, ...) and were left out.
    int unreadable() const { return unreadable_; }
    // The first of them by their DOS paths (at most kNamedUnreadable), in the order met.
    static constexpr std::size_t kNamedUnreadable = 5;
    const std::vector<std::string>& unreadableNames() const { return unreadableNames_; }

private:
    struct Frame;
    void begin();
    void enter(int parentFd, const std::string& name, std::string dosPath, std::string hostPath);
    bool driveStillReady();   // false (and the walk to end) when the drive has gone
    bool hiddenOrSystem(int dirFd, const std::string& dirHostPath, const char* name) const;
    bool matches(const char* name) const;
    void noteUnreadable(const std::string& dosPath);

    std::vector<std::string> patterns_;
    std::vector<std::unique_ptr<Frame>> stack_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;   // (device, inode)
    std::string start_;
    bool started_ = false;
    std::string current_;
    char drive_ = 0;
    int unreadable_ = 0;
    std::vector<std::string> unreadableNames_;
    bool notReady_ = false;
    std::uint64_t device_ = ~std::uint64_t(0);   // file system of the directory entered last
    bool fat_ = false;
    int entered_ = 0;
    bool finished_ = false;
};

}  // namespace plat
