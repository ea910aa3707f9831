// TVNDEXIN: runs one DOS program, optionally with its standard input taken from a file, waits for
// it and writes its exit status word as decimal text into a result file.
//
//   tvndexin <program> <argument string> [<input file>] <result file>
//
// Started by TOLVANE's launcher, the command line arrives in TOLVANE_CMDLINE and is split by
// TVNDEXIN's own rule (double quotes end and start arguments, \" is a literal quote); started from
// a shell, the shell's arguments are taken as they are.
//
// The status word: a normal end gives the exit code; an end by SIGINT, SIGTERM, SIGHUP or SIGQUIT
// (Ctrl-C, Ctrl-Break, a closed DOS box) gives 256; a critical error gives 512 + its code (see
// critical_error.h). A program that died of any other signal (a crash, kill -9) gives 768, a
// code no table has a row for, so every caller shows its "any other" message; the DOS box
// names the program and the signal. A program that cannot be started gives 345.
//
// The DOS program never outlives TVNDEXIN: it gets SIGTERM when TVNDEXIN dies, however that
// happens, and TVNDEXIN itself dies with the TOLVANE that started it (TOLVANE_JOB_PARENT).
//
// DOS limited the command tail to 126 characters; here the argument string may be of any length.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dosexec/critical_error.h"
#include "dosexec/joblog.h"
#include "dosexec/pause.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/launcher.h"
#include "platform/prefix.h"
#include "platform/writeall.h"

namespace {

constexpr int kStartFailedStatus = 345;
constexpr int kDiedOfSignalStatus = 768;

const char* const kHelpLines[] = {
    "",
    "Tolvane DOS execution interface was made for using DOS redirection from",
    "MS Windows (and from other programs as well). If you try to enter",
    "",
    "     MORE < AUTOEXEC.BAT",
    "",
    "from the File|Run menu in Program Manager (or executing the same command from",
    "inside any other program) '<' and 'AUTOEXEC.BAT' will be treated as normal",
    "command line arguments instead of a redirection command. TVNDEXIN.EXE enables",
    "you to use redirection from Windows and other programs. TVNDEXIN.EXE also",
    "writes the errorlevel code returned from the DOS program to file, so that it",
    "can be read from Windows.",
};

// --- the console -------------------------------------------------------------------------------

// The controlling terminal, opened once (close-on-exec, above the standard handles); -1 if none.
int consoleFd() {
    static int fd = [] {
        int t = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (t < 0) return -1;
        int high = ::fcntl(t, F_DUPFD_CLOEXEC, 3);
        ::close(t);
        return high;
    }();
    return fd;
}

// Text "directly to the console": light green on the controlling terminal, else plain on
// standard output.
void console(const std::string& text) {
    int fd = consoleFd();
    if (fd >= 0) {
        const std::string shown = "\x1b[92m" + text + "\x1b[0m";
        plat::writeAll(fd, shown.data(), shown.size());
        return;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void out(const std::string& text) { std::fputs(text.c_str(), stdout); }

// --- running the child ---------------------------------------------------------------------------

int errnoFor(plat::StartError why) {
    switch (why) {
    case plat::StartError::None: return 0;
    case plat::StartError::NotFound: return ENOENT;
    case plat::StartError::NotExecutable: return EACCES;
    case plat::StartError::OutOfMemory: return ENOMEM;
    case plat::StartError::Other: break;
    }
    return EINVAL;
}

// Reads a critical-error code the child left in the channel (non-blocking; grandchildren may
// still hold the writing end). -1 when there is none.
int readCriticalCode(int fd) {
    char buf[16];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    buf[n] = '\0';
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    if (end == buf || v < 0) return -1;
    return int(v & 0xFF);
}

int statusWord(int waitStatus, int criticalCode) {
    if (criticalCode >= 0) return 512 + criticalCode;
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) {
        switch (WTERMSIG(waitStatus)) {
        case SIGINT:
        case SIGTERM:
        case SIGHUP:
        case SIGQUIT: return 256;
        default: return kDiedOfSignalStatus;
        }
    }
    return kDiedOfSignalStatus;
}

// The DOS box's line for a program that died of a signal that is not an interrupt.
void sayDiedOfSignal(const std::string& program, int waitStatus, int criticalCode) {
    if (criticalCode >= 0 || !WIFSIGNALED(waitStatus)) return;
    const int sig = WTERMSIG(waitStatus);
    if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT) return;
    std::string name = program;
    if (std::size_t cut = name.find_last_of("\\/:"); cut != std::string::npos) name.erase(0, cut + 1);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string line = name + " died of signal " + std::to_string(sig);
    if (const char* abbrev = sigabbrev_np(sig)) line += std::string(" (SIG") + abbrev + ", " + sigdescr_np(sig) + ")";
    out(line + ".\n");
}

// What the DOS program writes on standard output, passed on to TVNDEXIN's own standard output
// as it comes and kept (its last kJobTextBytes) for the job log. Its standard error is left as
// it was: a status line drawn there reaches the DOS box but never the log.
struct Relay {
    int fd = -1;        // the reading end
    std::string kept;   // the text for the job log

    void take(const char* p, std::size_t n) {
        plat::writeAll(1, p, n);
        kept.append(p, n);
        if (kept.size() > 2 * dosexec::kJobTextBytes) kept.erase(0, kept.size() - dosexec::kJobTextBytes);
    }
    // Reads what is there; false at the end (or when nothing is there and `drain` is set).
    bool readSome(bool drain) {
        char buf[8192];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) return true;
        if (n > 0) {
            take(buf, std::size_t(n));
            return true;
        }
        if (n < 0 && errno == EAGAIN) return !drain;
        return false;
    }
};

// Waits for the child while passing its output on. A program it started and left behind may
// hold the pipe open: once the child has ended, what is in the pipe is read and the wait ends.
void waitRelaying(pid_t pid, int* status, Relay* relay) {
    bool open = relay->fd >= 0;
    for (;;) {
        pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) break;
        if (!open) {
            while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        pollfd p{relay->fd, POLLIN, 0};
        int n = ::poll(&p, 1, 100);
        if (n > 0) open = relay->readSome(false);
    }
    if (open)
        while (relay->readSome(true)) {
        }
}

// Runs `program` with the command tail " " + `arguments` and waits. Returns the status word, or
// -1 with `*err` set when the program cannot be started. `relay`: its standard output is read
// through a pipe (for the job log).
int runProgram(const std::string& program, const std::string& arguments, int* err, Relay* relay) {
    // The launcher's plan: lookup, argument vector (foreign programs) or TOLVANE_CMDLINE (ours),
    // environment. Of the line, one blank after the program is dropped, so two keep the tail's.
    plat::StartError why = plat::StartError::None;
    std::string line = plat::quoteCrtArgument(program) + "  " + arguments;
    std::optional<plat::StartPlan> plan = plat::planStart(line, plat::ShowState::Normal, &why);
    if (!plan) {
        *err = errnoFor(why);
        return -1;
    }
    // A plan for a terminal is only made for TVNDEXIN itself; run it directly here.
    if (plan->terminal) plan->argv = {plan->argv.back()}, plan->program = plan->argv[0];

    int critical[2] = {-1, -1};
    if (plan->dosAware && ::pipe2(critical, O_CLOEXEC | O_NONBLOCK) == 0) {
        // Keep both ends away from the standard handles (handle 0 may be closed).
        for (int& fd : critical) {
            int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            fd = high;
        }
        plan->env.push_back(std::string(dosexec::kCriticalErrorFdVar) + "=" +
                            std::to_string(critical[1]));
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *err = errno;
        return -1;
    }
    for (int& fd : report) {
        int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = high;
    }

    int output[2] = {-1, -1};
    if (relay && ::pipe2(output, O_CLOEXEC) == 0) {
        for (int& fd : output) {
            int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            fd = high;
        }
        ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    }

    std::vector<char*> argv, envp;
    for (auto& a : plan->argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : plan->env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t self = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        *err = errno;
        ::close(report[0]);
        ::close(report[1]);
        if (output[0] >= 0) ::close(output[0]), ::close(output[1]);
        return -1;
    }
    if (pid == 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) ::sigaction(s, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The program ends with TVNDEXIN, even when TVNDEXIN is killed (it never finishes a job
        // nobody waits for); a TVNDEXIN that died already before this line is seen here.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != self) ::_exit(127);
        if (critical[1] >= 0) ::fcntl(critical[1], F_SETFD, 0);   // the child's only extra handle
        if (output[1] >= 0) ::dup2(output[1], 1);
        ::execve(plan->program.c_str(), argv.data(), envp.data());
        int e = errno;
        ssize_t ignored = ::write(report[1], &e, sizeof e);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    if (critical[1] >= 0) ::close(critical[1]);
    if (output[1] >= 0) ::close(output[1]);
    if (relay) relay->fd = output[0];

    int execErr = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &execErr, sizeof execErr);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);

    int status = 0;
    if (relay) {
        waitRelaying(pid, &status, relay);
        if (relay->fd >= 0) ::close(relay->fd);
        relay->fd = -1;
    } else {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int code = critical[0] >= 0 ? readCriticalCode(critical[0]) : -1;
    if (critical[0] >= 0) ::close(critical[0]);
    if (n == sizeof execErr) {
        *err = execErr;
        return -1;
    }
    sayDiedOfSignal(program, status, code);
    return statusWord(status, code);
}

// Ctrl-C, Ctrl-Break, a closed DOS box and a job that is ended (SIGTERM to its process group)
// end the DOS program, not TVNDEXIN: it still has to write the result. The child gets the
// default reactions back before it starts.
void ignoreTerminalSignals() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) ::sigaction(s, &ign, nullptr);
}

// TVNDEXIN dies with the TOLVANE that started it (a killed batch run), so that its DOS program
// does too. TOLVANE names itself in TOLVANE_JOB_PARENT; when it is the direct parent, the kernel
// is asked to end TVNDEXIN with it; a TOLVANE that is gone already ends the job before it starts.
// False when the job must not run.
bool bindToStarter() {
    const char* v = std::getenv("TOLVANE_JOB_PARENT");
    if (!v) return true;
    char* end = nullptr;
    long starter = std::strtol(v, &end, 10);
    ::unsetenv("TOLVANE_JOB_PARENT");
    if (end == v || *end != '\0' || starter <= 1) return true;
    if (::getppid() == pid_t(starter)) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        return ::getppid() == pid_t(starter);
    }
    // Started through a DOS box window (xterm) or the starter has gone meanwhile.
    return !(::kill(pid_t(starter), 0) != 0 && errno == ESRCH);
}

bool writeResult(const std::string& resultFile, int status) {
    plat::Resolved r = plat::DosWorld::instance().resolve(resultFile);
    if (!r.ok() && r.error != plat::DosError::FileNotFound) return false;
    FILE* f = std::fopen(r.host.c_str(), "w");
    if (!f) return false;
    bool ok = std::fprintf(f, "%d", status) > 0;
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    ::unsetenv(dosexec::kCriticalErrorFdVar);   // only ever meant for the program that got it
    std::vector<std::string> args =
        plat::receivedArguments(argc, argv, plat::LineRule::Tvndexin);

    console("\rTolvane DOS execution interface 1.2\n\r");
    if (args.size() < 3) {
        for (const char* l : kHelpLines) out(std::string(l) + "\n");
        std::fflush(stdout);
        return 2;
    }
    console("Run TVNDEXIN.EXE for more information.\n\n\r");

    const std::string& program = args[0];
    const std::string& arguments = args[1];
    const std::string& resultFile = args.back();
    const bool redirect = args.size() == 4;

    if (!bindToStarter()) return 1;
    ignoreTerminalSignals();
    if (redirect) {
        // Handle 0 becomes the input file; if it cannot be opened, it stays closed.
        ::close(0);
        plat::Resolved in = plat::DosWorld::instance().resolve(args[2]);
        if (in.ok()) {
            int fd = ::open(in.host.c_str(), O_RDONLY);
            if (fd > 0) {
                ::dup2(fd, 0);
                ::close(fd);
            }
        }
    }

    int err = 0;
    std::fflush(stdout);
    Relay relay;
    int status = runProgram(program, arguments, &err, &relay);
    if (redirect) ::close(0);

    bool failed = status < 0;
    if (failed) {
        const std::string why = "An error occured running the DOS application...\n" +
                                std::to_string(err) + " : " + std::strerror(err) + "\n" +
                                "Unless this is error is \"Not enough memory\" there is a bug in Tolvane.\n";
        out(why);
        relay.kept += why;
        status = kStartFailedStatus;
    }
    if (!writeResult(resultFile, status))
        out("An error occured writing the errorlevel code to " + resultFile + ".\n");
    std::fflush(stdout);
    dosexec::appendToJobLog(plat::programDirHost() / "joblog.txt",
                            dosexec::jobLogEntry(std::time(nullptr), program, arguments, relay.kept,
                                                 status));
    // The reason of a failed job stays readable in a DOS box that would close now.
    if (status != 0 && dosexec::dosBoxClosesAtEnd()) dosexec::waitForEnterToClose();
    return failed ? 1 : 0;
}
