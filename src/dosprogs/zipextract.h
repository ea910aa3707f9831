#pragma once
// PKUNZIP's own extraction engine for the members it can read itself: stored and deflated,
// plain or with the traditional ZIP 2.0 encryption. Each member is read straight from the
// archive with pread, inflated (ISA-L) on one of several workers, its CRC computed while it
// is written, and left as one flat file (or link) in the staging directory, ready for the
// checked placement (safeplace.h). Nothing is read twice; members of other methods are left
// to unzip.
//
// The staging directory holds only the engine's own flat names, so that no directory of the
// archive is made twice; the caller names each staged file (see stagedName()).
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zipfile.h"

namespace dosprogs {

struct CentralEntry;

// What the engine needs to know of one member, from its central header.
struct ExtractMember {
    std::uint64_t localOffset = 0;   // where its local header starts in the file
    std::uint64_t csize = 0, usize = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0, flags = 0;
    std::uint32_t dosTime = 0;
    std::int64_t mtime = -1;         // seconds since 1970 when known (extended timestamp), else -1
    mode_t mode = 0;                 // the permission bits to give the file (0: 0666)
    bool link = false;               // a symbolic link: the data are its target
    std::string stagedName;          // the flat name inside the staging directory
    bool skip = false;               // not read at all: reported as Skipped, in its turn
    // Where the deflate stream may be taken up afresh (zipfile.h): a big member is then
    // inflated in segments on several workers at once.
    std::vector<zipfmt::Restart> restarts;
};

enum class Extracted {
    Good,            // complete, its size and CRC those of the directory
    BadCrc,          // complete, but not its CRC (unencrypted)
    Incomplete,      // the data end early or cannot be decoded
    WrongPassword,   // encrypted, and the password does not fit
    BadHeader,       // no local header where the directory says, or the data reach beyond the file
    WriteFailed,     // the staged file could not be written (errno in `error`)
    Interrupted,     // the run was stopped (Ctrl-C) before this member ended
    Skipped,         // the member was to be skipped (ExtractMember::skip)
};

struct ExtractOutcome {
    Extracted status = Extracted::Incomplete;
    int error = 0;
    std::string staged{};   // Good: where the file (or link) is, relative to the staging directory
};

// Whether the engine reads a member of this method and these flags itself (with the password
// the run has): stored or deflated, not encrypted or encrypted the ZIP 2.0 way with a password.
bool engineReads(std::uint16_t method, std::uint16_t flags, bool havePassword);

// A member's modification time: its extended timestamp when it has one, else its DOS time
// (local time). It reads the time zone: call it where no other thread does.
std::int64_t memberMtime(const CentralEntry& e);

// The member as the engine takes it from its central header (a Zip64 one read already), the
// archive starting `shift` bytes into the file (a self-extractor's program in front).
ExtractMember extractMemberOf(const CentralEntry& e, std::uint64_t shift, std::string stagedName);

// The central directory of the open archive as the engine reads it: every entry with its Zip64
// values filled in and its offset a position in the file (a self-extractor's program in front
// moves them all). False when there is no end record, or the directory does not lie whole in
// the file where it says.
bool readExtractDirectory(int fd, std::vector<CentralEntry>* out);

// The flat staging name of the i-th member.
std::string stagedName(std::size_t i);

// How many workers: the processors this process may run on (its affinity mask), at most `cap`.
unsigned workerCount(unsigned cap = 32);

// Extracts `members` from the open archive into the open staging directory on `threads`
// workers. A big deflated member with restarts is cut into segments that several workers
// inflate side by side into its one staged file (in the staging directory itself); when any of
// them fails, or their CRCs joined are not the member's, the member is read again as one stream,
// so that its outcome is what one worker alone would report. Each worker writes into a directory of its own below it ("w0", "w1", ...): files made
// side by side in one directory would wait for each other on its lock. `done(i, outcome)` is called on the calling thread for each member as soon as it
// has ended (in the order they end), so that the caller can place it while the workers go on.
// `stop()` is asked now and then; once it says true no further member is begun and the ones
// under way end as Interrupted (their staged files removed).
void extractMembers(int archiveFd, int stageDirFd, const std::vector<ExtractMember>& members,
                    const std::string& password, unsigned threads,
                    const std::function<void(std::size_t, const ExtractOutcome&)>& done,
                    const std::function<bool()>& stop = {});

}  // namespace dosprogs
