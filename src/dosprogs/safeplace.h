#pragma once
// Placing extracted files into the destination directory, the one way every restoring
// stand-in (PKUNZIP, ARJ, LHA) writes there.
//
// The real tool extracts into a private staging directory inside the destination (same file
// system); each checked member is then moved into place with one rename. The way to its place
// is walked one directory at a time with O_NOFOLLOW, so that no link, neither one of the
// archive nor one already in the destination, is ever followed: a member whose way holds a
// link (or a file) is not restored. A link member is restored as a link only when its target
// stays inside the destination, resolved as the kernel would through every link already there;
// once all are placed (finish()), each link restored is resolved again, so that no chain of
// them, in whatever order they came, leads outside. Restored files and directories get their stored mode without
// the set-id bits and masked by the user's umask.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <cstdint>
#include <vector>

#include "dospaths.h"

namespace dosprogs {

enum class Existing { Ask, Keep, Replace, IfNewer };

enum class Placed {
    Done,          // moved into place
    KeptExisting,  // a file of that name was there and stays (no overwrite, or the user said no)
    NotNewer,      // only newer files were asked for, and this one is not newer
    LinkOutside,   // a link whose target lies outside the destination
    LinkOnWay,     // a link or a file stands where a directory of its path should be
    Unsafe,        // absolute, "..", or empty name
    NameTooLong,   // a name the destination's file system cannot hold
    Failed,        // the rename or a directory failed (errno in lastErrno())
};

class DestinationWriter {
public:
    DestinationWriter(const std::filesystem::path& dest, Existing existing);
    ~DestinationWriter();
    DestinationWriter(const DestinationWriter&) = delete;
    DestinationWriter& operator=(const DestinationWriter&) = delete;

    bool ok() const { return destFd_ >= 0; }
    int error() const { return error_; }
    int lastErrno() const { return lastErrno_; }

    // Moves `staged` (a file, or a link) to `rel` below the destination.
    Placed place(const std::filesystem::path& staged, const std::filesystem::path& rel);
    // The same for the entry `stagedName` of the open directory `stagedDir`.
    Placed place(int stagedDir, const char* stagedName, const std::filesystem::path& rel);
    // What place() would decide for a file (not a link) of modification time `mtime` (seconds)
    // at `rel` when that is to leave what is there: KeptExisting or NotNewer, so that the file
    // need not be made at all. Done in every other case (place() then decides).
    Placed keepsWhatIsThere(const std::filesystem::path& rel, std::int64_t mtime);
    // Makes the directory `rel` (a stored directory entry) with `mode`.
    Placed makeDirectory(const std::filesystem::path& rel, mode_t mode);
    // Takes away the links placed that, now that all are there, lead outside the destination
    // (their paths are returned, to be named), and gives the directories made from directory
    // entries their modes (call once at the end; until then they stay writable so that their
    // members can be placed).
    std::vector<std::string> finish();

private:
    int openParent(const std::filesystem::path& rel, Placed* why);
    int openDir(const std::filesystem::path& rel, Placed* why);
    int findDir(const std::filesystem::path& rel);
    bool staysInside(std::vector<std::string> at, const std::string& path) const;

    int destFd_ = -1;
    int error_ = 0;
    int lastErrno_ = 0;
    Existing existing_;
    bool askAll_ = false;
    mode_t umask_ = 022;
    std::string cachedRel_;
    int cachedFd_ = -1;
    std::string foundRel_;
    int foundFd_ = -1;
    std::vector<std::pair<std::filesystem::path, mode_t>> dirModes_;
    std::vector<std::filesystem::path> links_;   // the links placed
};

// The private staging directory a restoring stand-in extracts into, ".<stem>-XXXXXX" inside the
// destination. It is held by a lock (flock on the directory) that the kernel drops however its
// owner ends, a kill -9 included: before a new one is made, every staging directory of PKUNZIP,
// ARJ or LHA (or of that stem) in the destination whose lock nobody holds, left by a restore
// that was killed, is taken away with what it holds.
class StagingDir {
public:
    StagingDir(const std::filesystem::path& dest, const std::string& stem);
    ~StagingDir();
    StagingDir(const StagingDir&) = delete;
    StagingDir& operator=(const StagingDir&) = delete;
    bool ok() const { return lockFd_ >= 0; }
    int error() const { return errno_; }
    const std::filesystem::path& path() const { return dir_->path(); }

private:
    std::optional<PrivateDir> dir_;
    int lockFd_ = -1;
    int errno_ = 0;
};

// Takes away the staging directories ".<stem>-XXXXXX" of `dest` whose owner is gone (see
// StagingDir); returns how many.
int removeAbandonedStaging(const std::filesystem::path& dest, const std::string& stem);

// Calls `fn(dirFd, name, relativePath, isLink)` for every file and link below `root`, never
// following a link; a directory's entries are all read before `fn` may move them away.
void walkStaged(const std::filesystem::path& root,
                const std::function<void(int, const char*, const std::string&, bool)>& fn);

// A readable word for a placement that did not happen ("" for Done / NotNewer).
const char* placedReason(Placed p);

// True for a relative link target that, seen from `linkRel` (the link's own path below the
// destination), stays inside the destination.
bool linkStaysInside(const std::filesystem::path& linkRel, const std::filesystem::path& target);

}  // namespace dosprogs
