#pragma once
// What the stand-ins read in the real tools' reports. Most conclusions come from exit codes and
// from what lies in the staging directory; these are the few that only the report gives:
// which members unzip wrote as it goes, which it skipped for a password, names the file system
// could not hold, the members unzip's test found damaged, and zipinfo's list of names.
// (arj's report goes to the DOS box as it is and lhasa's is not shown: nothing is read there.)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosprogs {

// The path of a file unzip has finished writing, from a line of its extraction report
// ("  inflating: NAME", " extracting: NAME", "  exploding: NAME", "unshrinking: NAME"), the
// blanks unzip pads it with removed. Nothing for any other line (directories, links, errors).
std::optional<std::string> finishedMember(std::string_view line);

// What an extraction report says beside the exit code.
struct UnzipReport {
    bool extracted = false;       // at least one member was written (a link counts)
    bool passwordSkips = false;   // members skipped: wrong password, or none could be asked for
    bool nameTooLong = false;     // a name the file system cannot hold
    bool diskFull = false;        // a file or directory that could not be written for space
    // unzip ends with "disk full" for a name too long as well: only that is no full disk.
    bool onlyNameTooLong() const { return nameTooLong && !diskFull; }
};
UnzipReport readUnzipReport(std::string_view output);

// The names unzip's test report ("unzip -t") shows as damaged ("testing: NAME  bad CRC ...").
std::vector<std::string> damagedMembers(const std::string& unzipTestOutput);

// The member names of "zipinfo -1" (one a line; directory entries end in "/").
std::vector<std::string> zipinfoNames(std::string_view output);

}  // namespace dosprogs
