#pragma once
// The job log: what the DOS box of each of the last jobs showed, kept in the program directory
// as c:\tolvane\joblog.txt, so that the reasons of last night's unattended backup can be read in
// the morning. One entry per job:
//
//   2027-01-02 19:30:01  c:\pkzip.exe -urP -s******** c:\bk\evening.zip @c:\tvn-1234.tmp
//     PKZIP ...                      (every line of the DOS box's text, indented by two blanks)
//     Exit code: 18
//
// A line that does not begin with a blank starts an entry; the text of a job can never start
// one. Passwords are never written: the switch that carries one is shown as "********".
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace dosexec {

inline constexpr std::size_t kJobLogEntries = 20;
// The DOS-box text kept of one job: its last bytes (a whole-tree backup can name 100,000 files).
inline constexpr std::size_t kJobTextBytes = 64 * 1024;

// The argument string with the value of every password switch replaced by "********": "-s" of
// PKZIP and PKUNZIP (also inside a switch word, "-rPs..."), "-g" of ARJ. A value in escaped
// quotes (\"my pass\") is replaced up to its closing quote.
std::string argumentsWithoutSecrets(const std::string& program, const std::string& arguments);

// One entry as it is written (its header line, the text indented, the exit code).
std::string jobLogEntry(std::time_t when, const std::string& program, const std::string& arguments,
                        const std::string& text, int status);

// The log's entries (each with its line end), oldest first; unreadable or missing: none.
std::vector<std::string> splitJobLog(const std::string& log);

// Adds an entry to the log at `path`, keeping the last kJobLogEntries; the log is replaced by a
// rename, under a lock, so two jobs that end together both land. False when it cannot be written.
bool appendToJobLog(const std::filesystem::path& path, const std::string& entry);

}  // namespace dosexec
