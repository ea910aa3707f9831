#pragma once
// PKUNZIP: restores, lists and tests ZIP archives with Info-ZIP's unzip and zipinfo.
//
// Command lines accepted:
//   pkunzip [-d][-o|-do][-n][-s<password>][-ep|-es|-en|-ee|-ed|-ec] <archive> [<destdir>\] [@<list>]
//   pkunzip <archive> -@<listfile>        write the member names, one a line, CR LF
//   pkunzip -t <archive>                  test
//   pkunzip [-s<password>] <archive> <member> <dir>
// The sort switches only order PKUNZIP's screen listing and change nothing here.
//
// A restore goes through a staging directory inside the destination (see safeplace.h): unzip
// extracts there, each member is checked (its CRC and size, by unzip or by us) and moved into
// place with one rename. Names: flagged UTF-8, or the Unicode path field, or (not valid
// UTF-8) code page 437 made UTF-8 (zipnames.h). Every member asked for is restored or named
// in a "Not restored: NAME (why)" line, and the errorlevel says so.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exitmap.h"

namespace dosprogs {

struct PkunzipRequest {
    bool directories = false;   // -d: restore the stored directories
    bool overwrite = false;     // -o
    bool newer = false;         // -n: only newer files (and missing ones)
    bool test = false;          // -t
    char sort = 0;              // -e<x>
    std::optional<std::string> password;
    std::optional<std::string> writeList;   // -@<file>: write the member names there
    std::vector<std::string> lists;         // @<file>: restore the members named there
    std::string archive;
    std::vector<std::string> members;       // members named on the command line
    std::string destination;                // "" = the current directory
    std::string error;
};

PkunzipRequest parsePkunzip(std::string_view tail);

// unzip's options for an extraction request (into an empty staging directory).
std::vector<std::string> unzipOptionsFor(const PkunzipRequest& req);

const std::vector<CodeRow>& pkunzipExitTable();

namespace pkunzipcode {
inline constexpr int Ok = 0, Warning = 1, BadZip = 3, NotFound = 9, BadCommand = 10,
                     NothingDone = 11, DiskFull = 50, Truncated = 51, Interrupted = 255;
}

// The errorlevel for unzip's exit code, knowing whether the archive file exists and whether a
// password was given to an archive with encrypted members.
int pkunzipCodeFor(int unzipCode, bool archiveExists, bool encryptedWithoutPassword);

struct UnzipReport;

// unzip's own code does not always say whether anything was restored: it ends with a warning
// (1) when it only made a directory entry and skipped every file for the password, and with
// "password needed" (5) although the members without a password were restored. PKUNZIP says
// 11 only when nothing was restored, and 1 when some members were skipped. `code` is the
// errorlevel pkunzipCodeFor gave; the report is unzip's (toolreports.h).
int adjustForPasswordSkips(int code, const UnzipReport& report);

// PKUNZIP's errorlevel for one unzip run on an existing archive that ended with `unzipCode`,
// corrected by its report: the password skips above, and a name the file system cannot hold
// (unzip then says "disk full") is a warning for that member. Placing the members may correct
// it further (runPkunzip).
int pkunzipCodeForRun(int unzipCode, bool encryptedWithoutPassword, const UnzipReport& report);

// Names of a list file made into calls of at most `perCall` literal unzip patterns.
std::vector<std::vector<std::string>> literalNameChunks(const std::vector<std::string>& names,
                                                        std::size_t perCall);

int runPkunzip(std::string_view tail);

}  // namespace dosprogs
