#pragma once
// ARJ: restores ARJ archives with Debian's arj.
//
// Command lines accepted: "x|e[ -g<password>][ -u] <archive> <destdir>\ ".
// The password goes to arj in a response file of mode 0600 in a private directory (removed
// afterwards), never on a command line and never in ARJ_SW (arj prints that).
#include <string>
#include <string_view>
#include <vector>

#include "arcextract.h"
#include "exitmap.h"

namespace dosprogs {

ExtractRequest parseArj(std::string_view tail);

// The lines of arj's response file (one argument a line) for a request.
std::vector<std::string> arjResponseLines(const ExtractRequest& req, const std::string& archive,
                                          const std::string& destination, bool terminal);

const std::vector<CodeRow>& arjExitTable();

namespace arjcode {
inline constexpr int Ok = 0, Warning = 1, Fatal = 2, CrcError = 3, DiskFull = 5, NotFound = 6,
                     BadSwitch = 7, UserBreak = 11;
}

int runArj(std::string_view tail);

}  // namespace dosprogs
