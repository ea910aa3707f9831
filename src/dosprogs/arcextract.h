#pragma once
// What the ARJ and LHA stand-ins share: their command line ("x|e [switches] <archive>
// <destdir>\"), the check that the destination can be written, and the safe move of
// extracted files from a private directory into the destination.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosargs.h"
#include "safeplace.h"

namespace dosprogs {

struct ExtractRequest {
    char command = 0;                      // 'x' keep directories, 'e' junk them
    bool newer = false;                    // -u
    std::optional<std::string> password;   // -g<password>
    std::string archive;
    std::string destination;               // "" = current directory
    std::vector<std::string> unknownSwitches;
    std::string error;
};

// Parses "x|e[ -g<pwd>][ -u] <archive> <destdir>\ " (switches may also follow the archive).
// `archiveExtensions` (".arj", ".lzh") end the archive's name when its directory holds blanks.
ExtractRequest parseExtractLine(std::string_view tail, const std::vector<std::string>& archiveExtensions,
                                const std::vector<SwitchSpec>& switches);

// What makes the request unusable: the parser's words, else the first unknown switch; "" when
// it can be done.
std::string requestError(const ExtractRequest& req);

// Why a destination cannot be written: 0 = it can (or it was created); else an errno value.
int prepareDestination(const std::filesystem::path& dest);

// True for errno values that stand for a write-protected disk (the critical error).
bool isWriteProtectError(int err);

// A relative member path that stays inside its directory: no "..", not absolute, not empty.
bool isSafeRelativePath(const std::filesystem::path& rel);

struct MoveResult {
    int moved = 0;
    int kept = 0;        // existing files left alone
    int notNewer = 0;    // not newer than the existing file (only newer ones were asked for)
    int refused = 0;     // unsafe names, links pointing outside, links on the way
    int tooLong = 0;     // names the destination cannot hold
    int failed = 0;
    int lastErrno = 0;
};

// Says in the DOS box (or on `os`) why a member was not placed and counts it.
void reportNotPlaced(const std::string& name, Placed why, MoveResult* res, std::ostream& os = std::cout);

// Moves every regular file and link below `from` into `to` (same file system) through a
// DestinationWriter, keeping the relative paths (or only the file names when `junkPaths`).
// An existing file is treated as `existing` says (Ask: the user decides on the terminal).
MoveResult moveExtracted(const std::filesystem::path& from, const std::filesystem::path& to,
                         bool junkPaths, Existing existing);

}  // namespace dosprogs
