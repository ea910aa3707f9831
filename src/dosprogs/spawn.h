#pragma once
// Running the real Linux tool behind a stand-in: an argument vector and an environment, never
// a shell; standard input from /dev/null, from a text we hand over, or (only where a question
// must reach the user's terminal) inherited; every wait bounded where the tool could block.
//
// Ctrl-C: installInterruptHandling() makes SIGINT, SIGTERM and SIGHUP (the DOS box closed) end
// the running tool at once (SIGTERM to its process group, SIGKILL soon after), run the
// registered clean-ups and then end this process by the same signal, so that TVNDEXIN sees a
// program ended by Ctrl-C. A tool also gets SIGTERM when the stand-in dies in any other way.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dosprogs {

struct ToolCall {
    std::string program;                 // a name looked up in PATH, or a path
    std::vector<std::string> args;       // argv[1..]
    std::vector<std::string> setEnv;     // "NAME=value", added or replacing
    std::vector<std::string> unsetEnv;   // names removed
    std::string cwd;                     // working directory ("" = ours)

    enum class Input { Null, Text, Inherit };
    Input input = Input::Null;
    std::string inputText;               // for Input::Text (then end of input)

    enum class Output { Inherit, Capture, Discard, Tee };   // Tee: captured and shown as it comes
    Output output = Output::Inherit;     // standard output; standard error is always inherited
    bool stderrToOutput = false;         // standard error joins the captured/discarded output

    bool newSession = false;             // setsid(): no controlling terminal
    int timeoutSeconds = 0;              // 0 = wait as long as it runs

    // The directory the tool makes its temporary files in ("" = none). A tool that has to be
    // killed (it did not end in time after Ctrl-C or its time-out) cannot remove them itself:
    // the files it holds open for writing there, that were not there when it started, are
    // removed after its death. A tool killed by someone else (kill -9) leaves the same: then
    // the new files named as `tempPrefix` followed by six letters or digits (Info-ZIP's zip's
    // "ziXXXXXX") go.
    std::string tempDir;
    std::string tempPrefix;

    // Descriptors the tool inherits under the same numbers although they are close-on-exec
    // here (so that no other tool gets them): a file handed over as /dev/fd/N. Numbers above 2
    // only (0-2 are its standard handles).
    std::vector<int> keepFds;
};

struct ToolResult {
    bool started = false;
    int startErrno = 0;
    bool exited = false;                 // ended normally
    int code = -1;                       // exit code when exited
    int signal = 0;                      // signal that ended it
    bool timedOut = false;               // killed by us after timeoutSeconds
    std::string output;                  // captured standard output
    bool ok() const { return exited && code == 0; }
};

// A text as a file without a name (a sealed memfd, read from its start, close-on-exec; a number
// above 2): a tool given /dev/fd/N reads it, and it never has a name in any directory, so no way
// this process dies (even SIGKILL) leaves it behind; it goes with the last descriptor. -1 (errno set) when it could not be made.
int unnamedFile(const std::string& text);

// Builds the environment a tool gets (tests look at it without starting anything).
std::vector<std::string> toolEnvironment(const ToolCall& call);

ToolResult runTool(const ToolCall& call);

// Sets up SIGINT/SIGTERM/SIGHUP handling (call first in main).
void installInterruptHandling();
// True once SIGINT, SIGTERM or SIGHUP arrived.
bool interrupted();
// True once the process that started this one (TVNDEXIN) has gone: whatever this process still
// does is for nobody, and it must not replace an archive a later job may have written.
bool orphaned();
// Registers a clean-up run before the process dies of an interrupt; returns an id.
int addCleanup(std::function<void()> fn);
void removeCleanup(int id);
// Runs the clean-ups and ends the process by the signal that interrupted it.
[[noreturn]] void dieOfInterrupt();

// True when standard input is a terminal (a question can be asked there).
bool haveTerminal();

}  // namespace dosprogs
