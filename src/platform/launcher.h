#pragma once
// Starting programs by command line, and the module usage of a started instance.
//
// The command line handed between our own DOS-aware programs (TVNDEXIN, the stand-in
// archivers, the Windows program stand-ins) is never put on the argument vector: it travels in
// the environment variable TOLVANE_CMDLINE, which only the same user can read (/proc/<pid>/
// environ is private, /proc/<pid>/cmdline is not). A password inside a DOS job's arguments
// therefore never shows on any process's command line. Every program of ours that passes a
// secret to a real tool must do the same: an environment variable the tool reads (ZIPOPT,
// UNZIP), standard input, or a private file of mode 0600 — never argv.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline.h"
#include "doserror.h"

namespace plat {

inline constexpr const char* kCmdLineVar = "TOLVANE_CMDLINE";

// Window states as Windows names them.
enum class ShowState { Hide = 0, Normal = 1, Minimized = 2, Maximized = 3 };

enum class StartError { None, NotFound, NotExecutable, OutOfMemory, Other };

// A started instance. Copyable handle; the process is reaped by moduleUsage().
struct Job {
    int id = 0;          // instance handle (> 0)
    pid_t pid = -1;      // the started process (the terminal, when there is one)
    int exitFd = -1;     // becomes readable when the process ends (pidfd); -1 if none
};

// Program lookup as DOS does it: a name with a directory part only there; a bare name in the
// DOS current directory, then the DOS PATH (program directory, Windows directory, "c:\"),
// then the host PATH. "x.exe"/"x.com" also match an executable "x"; a name without extension
// is tried as given, then with ".com", then ".exe". No wildcards. Returns the host path.
std::optional<std::string> findProgram(std::string_view dosName, StartError* why = nullptr);

// True when the host program is one of ours (lives in binDir() after resolving links) and
// therefore receives DOS arguments as they are and reads its command line from TOLVANE_CMDLINE.
bool isDosAwareProgram(const std::string& hostPath);

// Starts `commandLine` (first argument = program, split by the C run-time rule). Our own
// programs get the rest of the line through TOLVANE_CMDLINE; a foreign program gets an argument
// vector in which every argument that names an existing DOS path is its host path. TVNDEXIN is
// started as the Windows directory's "tvndexin.pif" prescribes (terminal window or none).
// The child's working directory is the DOS current directory; it inherits the DOS world.
std::optional<Job> start(std::string_view commandLine, ShowState show, StartError* why = nullptr);

// What start() would run for a command line, without running it (start() runs exactly this).
struct StartPlan {
    std::string program;              // host path handed to exec
    std::vector<std::string> argv;    // argument vector (never holds a DOS job's arguments)
    std::vector<std::string> env;     // whole environment, "NAME=value"
    std::string workingDirectory;     // host directory of the DOS current directory
    bool dosAware = false;            // one of ours (command line in TOLVANE_CMDLINE)
    bool terminal = false;            // TVNDEXIN inside a terminal window
};
std::optional<StartPlan> planStart(std::string_view commandLine, ShowState show,
                                   StartError* why = nullptr);

// > 0 while the started process runs; 0 once it has ended (it is reaped here).
int moduleUsage(const Job& job);
// The exit status of an ended job as waitpid reports it, or -1 while it runs / unknown.
int jobWaitStatus(const Job& job);
// Releases the descriptor of a job that has ended.
void closeJob(Job& job);

// Passes `sig` on to a running job as its DOS box would when it is closed (SIGHUP) or gets
// Ctrl-C (SIGINT): to the started process and to every process below it that shares its
// process group. A program that put its tool into a group of its own ends that tool itself.
void signalJob(const Job& job, int sig);
// Ends a job at once: the started process and every process below it, whatever their group,
// are stopped from the top down (none can start another or slip away to a new parent) and
// then killed.
void killJob(const Job& job);

// Our own programs call this first: the command tail handed to them (TOLVANE_CMDLINE, which is
// then removed from the environment so it does not leak to their children), or, when started
// from a shell, their argv[1..] joined with blanks after quoting.
std::string receivedCommandLine(int argc, char** argv);
// The same, quoting shell arguments for the given splitting rule (TVNDEXIN: LineRule::Tvndexin).
std::string receivedCommandLine(int argc, char** argv, LineRule rule);
// The arguments a program of ours was given: TOLVANE_CMDLINE split by `rule` (and removed from
// the environment), or, when started from a shell, argv[1..] as they are.
std::vector<std::string> receivedArguments(int argc, char** argv, LineRule rule);
// Whether the command line came through TOLVANE_CMDLINE (true) or from a shell's argv.
bool cameThroughLauncher();

// The PIF settings that govern how TVNDEXIN's DOS box is shown.
struct PifSettings {
    enum class Window { Terminal, FullScreen, None } window = Window::Terminal;
    bool closeOnExit = true;
};
// Reads a PIF text file ("window=terminal|fullscreen|none", "close=yes|no", '#' comments).
PifSettings readPif(const std::string& hostPath);

}  // namespace plat
