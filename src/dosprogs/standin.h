#pragma once
// The start every restoring stand-in shares: its banner, the check of its request (the command
// line and the password), the archive it names and the destination it writes to. Each failure
// is said in the DOS box and ends the run with the stand-in's own code, from its StandIn
// descriptor; what comes after (the real tool and its results) stays with each stand-in.
#include <filesystem>
#include <optional>
#include <string>

namespace dosprogs {

// What a stand-in says and which code it ends with when its start fails.
struct StandIn {
    const char* banner = "";             // first line in the DOS box: "ARJ (Debian arj)"
    int interruptCode = -1;              // see setInterruptExitCode (-1: die of the signal)
    int badCommand = 0;                  // a command line or a password that cannot be used
    const char* archiveExtension = "";   // tried when the archive's name has none: ".zip"
    const char* notFoundWords = "";      // "File not found: " followed by the archive's name
    int notFound = 0;
    // The destination cannot be made or written: the disk is full / any other reason.
    int destinationFull = 0;
    int destinationFailed = 0;
    const char* destinationWords = "Can't write to ";   // before its name
    // The staging directory inside the destination cannot be made (any reason but a full disk).
    int stagingFailed = 0;
};

// DOS critical error "write-protected disk".
inline constexpr int kWriteProtected = 0;

// Sets how an interrupt ends the stand-in and shows its banner.
void announce(const StandIn& s);

// The code to end with when the request cannot be done (the parser's words, or a password the
// real tool cannot be given), after saying why; nothing when it can be done.
std::optional<int> refuseRequest(const StandIn& s, const std::string& error,
                                 const std::optional<std::string>& password);

// The archive file a DOS name gives (its extension added when the name has none and only that
// file exists). Nothing, after saying so, when there is no such file; `*code` then holds the
// code to end with.
std::optional<std::filesystem::path> findArchive(const StandIn& s, const std::string& dosName, int* code);

// Where a restore writes: the DOS destination ("" = the current directory) on the host, and
// the text that names it in the DOS box.
struct Destination {
    std::filesystem::path path;
    std::string text;
};
Destination destinationOf(const std::string& dosName);

// Says in the DOS box that `text` cannot be written and ends as the critical error
// "write-protected disk".
[[noreturn]] void endWriteProtected(const std::string& text, int err);

// Makes the destination (when missing) and checks that it can be written. Nothing when it can;
// else the code to end with, after saying why. A write-protected destination ends the program
// as the critical error.
std::optional<int> refuseDestination(const StandIn& s, const Destination& dest);

// The code for a staging directory that could not be made in the destination (errno `err`),
// after saying why; a write-protected destination ends the program as the critical error.
int stagingRefused(const StandIn& s, const Destination& dest, int err);

}  // namespace dosprogs
