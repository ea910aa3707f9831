#pragma once
// Copying and moving the files of one directory into another, one file at a time, as the file
// manager's runs do.
//
// A run opens both directories once and keeps them open: every file is reached relative to the
// directory's descriptor, and the destination's names are read once into a case-folded index,
// so that looking up a target never scans the directory again.
//
// What a run promises:
// - a good file is never destroyed: a copy is written into a nameless file beside its target
//   (a named one where the file system has no nameless files) and put in place with one link
//   or one rename after it was written and closed; on any failure the old target stays and no
//   partial file is left;
// - one file is one file, whatever its spelling: source and target are compared by device and
//   inode (two directories likewise), never as text;
// - a move renames whenever it can (one rename, also across drive letters); only between file
//   systems does it copy, and then it deletes the source after the copy is flushed to disk
//   (the file and its directory), and never a read-only source;
// - copying follows a link to its content and copies only a regular file (a FIFO fails at
//   once, it is opened without waiting); moving acts on the entry itself (a link moved to
//   another file system arrives as the same link, as `mv` moves it);
// - a run never overwrites, nor asks about, a file it has written itself: a second source with
//   the same DOS name (`X.txt` after `x.txt`) is skipped (`WrittenThisRun`);
// - the destination being full, write-protected or gone ends the run (`RunEnded`); every other
//   failure belongs to its file only.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "doserror.h"

namespace plat {

// The identity of a file or directory, whatever path names it.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> fileIdentity(std::string_view dosPath);   // follows links

enum class Outcome {
    Done,         // copied or moved
    Declined,     // the target exists and was kept (the question answered No)
    SameFile,     // source and target are one file: nothing touched
    Failed,       // this file failed; the run may go on
    RunEnded,     // the destination is full, write-protected or not ready: the run stops
    SourceKept,   // moved by copying, but the source could not be deleted (read-only)
    WrittenThisRun,   // the target is a file this run has just written (a name twin): skipped
};

struct FileResult {
    Outcome outcome = Outcome::Done;
    DosError error = DosError::None;
};

class TransferRun {
public:
    // Bytes of the current file done and its size (64 bits; a file may grow while read).
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
    // Asked when the target exists (its DOS path); true replaces it.
    using AskOverwrite = std::function<bool(const std::string& targetDosPath)>;

    TransferRun();
    ~TransferRun();
    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    // Opens the source and destination directories (DOS paths) for the run.
    DosError open(std::string_view sourceDir, std::string_view destDir);

    bool sameDirectory() const;
    bool sameFileSystem() const;
    // The entry of the destination that `name` would meet (exact name first, else the same
    // name in another case), or nothing.
    std::optional<std::string> existingTarget(std::string_view name) const;
    // Whether `name` of the source and its target are one file (a hard link, a link).
    bool targetIsSameFile(std::string_view name) const;

    // `name` is the source entry's host name; the target keeps it (or the spelling already
    // in the destination when it replaces a file).
    FileResult copy(std::string_view name, const Progress& progress, const AskOverwrite& ask);
    FileResult move(std::string_view name, const Progress& progress, const AskOverwrite& ask);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace plat
