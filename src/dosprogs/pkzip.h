#pragma once
// PKZIP: makes, updates and trims ZIP archives. New archives and updates are written by PKZIP's
// own writer on every core (zipwriter.h); Info-ZIP's zip makes volume sets ("-&" when the
// archive may not fit), deletes members ("-d"), and does everything when TOLVANE_PKZIP_ENGINE is
// "infozip".
//
// Command lines accepted (switches before the archive; a switch word may hold several groups,
// "-urPme0-s<password>"):
//   pkzip -[u][&[f][v]][r][P][m][e0|es|ef|ex][2][-s<password>] [-z] [-b<d>:\] <archive> <spec>|@<list>
// A password encrypts with AES-256 (WinZip's AE-2); "-2" asks for the old ZIP 2.0 encryption
// instead, for old unzip programs. A volume set (made by Info-ZIP's zip, which has no AES) is
// encrypted only with "-2"; without it PKZIP refuses such a backup and writes nothing.
//   pkzip -s<password> -d <archive> @<list>          delete exactly the listed members
// <spec> is a DOS file specification ("c:*.*", "c:\dir\*.txt", "name"); a list file holds one
// specification or name per line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exitmap.h"

namespace dosprogs {

struct PkzipRequest {
    bool update = false;        // u: only new and changed files
    bool multiDisk = false;     // &: split into volumes that fit the target drive
    bool format = false;        // f: (format disks) — not done on this platform
    bool verify = false;        // v: test the finished archive
    bool recurse = false;       // r
    bool paths = false;         // P
    bool move = false;          // m: delete the sources after a tested archive
    int level = -1;             // -1 normal, 0 stored, 1 fastest, 3 fast, 9 best
    std::optional<std::string> password;
    bool zip20 = false;         // 2: ZIP 2.0 encryption instead of AES-256
    bool comment = false;       // z: comment from standard input
    std::optional<std::string> tempDir;  // b<d>:\ .
    bool remove = false;        // d: delete members
    std::string archive;        // DOS text as given
    std::vector<std::string> specs;   // "@list" kept with its "@"
    std::string error;          // a command line that cannot be used
};

PkzipRequest parsePkzip(std::string_view tail);

// The zip options for a request (level, update, junk paths, literal names).
std::vector<std::string> zipOptionsFor(const PkzipRequest& req);

// zip's exit code → PKZIP errorlevel (15 is refined by the runner: read-only archive → 15,
// archive that cannot be created → 1).
const std::vector<CodeRow>& pkzipExitTable();

// PKZIP's own errorlevels used by the runner. CannotOpen (18) also ends a backup that named
// files in the DOS box as not archived (a line end in the name, a link to nothing, no regular
// file, a directory that cannot be read) but did everything else; "m" then deletes only what
// went into the archive.
namespace pkzipcode {
inline constexpr int Ok = 0, CannotCreate = 1, BadZip = 3, Memory = 4, NothingToDo = 12,
                     DiskFull = 14, ReadOnly = 15, BadCommand = 16, CannotOpen = 18,
                     Interrupted = 255;
}

int runPkzip(std::string_view tail);

}  // namespace dosprogs
