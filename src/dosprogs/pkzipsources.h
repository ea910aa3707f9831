#pragma once
// The files a PKZIP backup names: DOS file specifications and the lines of list files walked into
// host files, each with what one stat found out about it. Every file that cannot go in is named
// in the DOS box ("Not archived (<why>): <name>") and counted.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zipwriter.h"

namespace dosprogs {

// One source file: what goes into the archive as the walk's one stat found it, and where its
// name is given from.
struct SourceFile : ZipSource {
    std::string group;    // the directory its name is given from (zip's working directory)
    dev_t dev = 0;
    ino_t ino = 0;
};

// "r" walks down the directories; "P" stores the names relative to the current directory (or,
// for a full path, from the drive's root), else a file goes in by its name alone.
class SourceCollector {
public:
    SourceCollector(bool recurse, bool paths);

    // One specification, as written on the command line or in a list file.
    void expand(const std::string& spec);
    // Names a file in the DOS box as not archived.
    void notArchived(const std::string& host, const char* why);

    std::vector<SourceFile> items;
    // Told of every file as soon as it is found (the walk goes on).
    std::function<void(const SourceFile&)> found;
    int missing = 0;      // specifications that named nothing there
    int leftOut = 0;      // source files named in the DOS box as not archived
    int expansions = 0;   // specifications expanded

private:
    using DirId = std::pair<dev_t, ino_t>;

    // One walk of a tree for one specification. Links to files are archived as their content;
    // links to directories are followed as the file lists show them, but only after the real
    // directories of the tree, and each real directory is walked once (a link back up ends
    // there).
    struct Walk {
        std::string pattern;
        std::string base;
        std::set<DirId> walked;
        std::vector<std::string> linkedDirs;   // directories reached through a link, still to walk
    };

    void add(const std::string& host, const struct stat& st, const std::string& base);
    // An empty directory, stored as a directory entry when paths are stored, so that a
    // restore gives back the tree.
    void addEmptyDirectory(const std::string& host, const std::string& base);
    bool nameRefused(const SourceFile& it);
    void storedName(SourceFile* it, const std::string& host, const std::string& base) const;
    static void fillFromStat(SourceFile* it, const struct stat& st);
    void walkTree(const std::filesystem::path& top, const std::string& pattern, const std::string& base,
                  bool filesInTop = true);
    void walkDir(Walk& w, const std::string& dir, bool takeFiles);

    bool recurse_;
    bool paths_;
};

}  // namespace dosprogs
