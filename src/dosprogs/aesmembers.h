#pragma once
// The AES members of an archive (zipaes.h), which Info-ZIP's unzip cannot read: PKUNZIP
// restores and tests them with its own reader, and hands unzip only the others. A member is
// written to the staging directory and offered for placing only once its password verifier,
// its authentication code, its size and (AE-1) its CRC have all been checked.
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "zipaes.h"
#include "zipfile.h"

namespace dosprogs {

struct AesMember {
    std::size_t index = 0;   // in ZipFacts::entries
    CentralEntry entry;      // its offset a position in the file
    std::time_t mtime = 0;   // its modification time (read before any worker runs)
};

class AesMembers {
public:
    // Reads the central directory a second time only when `facts` list a method-99 entry.
    AesMembers(const std::filesystem::path& archive, const ZipFacts& facts);
    bool empty() const { return members_.empty(); }
    const std::vector<AesMember>& members() const { return members_; }
    // Every file member the names select (all with no names) is an AES member: unzip has
    // nothing to do.
    bool coverAll(const ZipFacts& facts, const std::set<std::string>& names) const;
    // The names of `names` that select a member unzip reads (a name of an AES member only would
    // make unzip say "filename not matched").
    std::vector<std::string> forUnzip(const ZipFacts& facts, const std::vector<std::string>& names) const;
    // unzip patterns ("-x") that keep unzip off the AES members.
    void appendExclusions(std::vector<std::string>* patterns) const;

private:
    std::vector<AesMember> members_;
    std::set<std::size_t> indices_;
};

// One AES member read into the staging directory: the outcome, and where the file is when Good
// (an entry of `stageDir`, its stored mode and time set).
struct StagedAes {
    zipaes::ReadOutcome outcome = zipaes::ReadOutcome::Unreadable;
    std::string name;   // below stageDir
    int err = 0;        // errno of a write that failed
};
StagedAes stageAesMember(int archiveFd, const AesMember& m, const ZipEntry& e, const std::string& password,
                         int stageDirFd);

// Tests every member: AES ones with the own reader (a line each when `show`), the others with
// unzip -t. unzip's codes: 0 all good, 2 a data or authentication fault, 82 a wrong password,
// 81 an encryption not known, else unzip's own; -1 unzip could not run.
int testArchiveWithAes(const std::filesystem::path& archive, const std::string& password, bool show);

// True when `facts` list a method-99 (AES) member.
bool hasAesEntries(const ZipFacts& facts);

// After a repair that rebuilt the central directory from the local headers (zip -FF may leave
// a central extra field it cannot read): gives each method-99 entry without a readable 0x9901
// block the extra field of its local header, so that every reader knows it as AES. The archive is written beside and renamed;
// false when that failed (the archive then stays as it was).
bool restoreAesBlocks(const std::filesystem::path& archive);

// True when the archive has a member only the own reader reads (cheap: the end record and
// the central directory).
bool hasAesMembers(const std::filesystem::path& archive);

}  // namespace dosprogs
