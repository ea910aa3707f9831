#include "spawn.h"

#include <cstdio>
#include "exitmap.h"
#include "platform/writeall.h"

#include <fcntl.h>
#include <poll.h>
#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

extern char** environ;

namespace dosprogs {

namespace {

volatile sig_atomic_t g_signal = 0;
int g_wakePipe[2] = {-1, -1};
std::map<int, std::function<void()>>& cleanups() {
    static std::map<int, std::function<void()>> m;
    return m;
}
int g_nextCleanup = 1;

void onSignal(int sig) {
    if (g_signal == 0) g_signal = sig;
    if (g_wakePipe[1] >= 0) {
        char c = 1;
        ssize_t ignored = ::write(g_wakePipe[1], &c, 1);
        (void)ignored;
    }
}

bool startsWithName(const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

double nowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The names in a directory now.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) names.insert(e->d_name);
    ::closedir(d);
    return names;
}

// The new files in `dir` (not in `before`) named `prefix` and six letters or digits.
std::vector<std::string> newTempNamed(const std::string& dir, const std::string& prefix,
                                      const std::set<std::string>& before) {
    std::vector<std::string> out;
    for (const std::string& n : namesIn(dir)) {
        if (before.count(n) || n.size() != prefix.size() + 6 || n.compare(0, prefix.size(), prefix) != 0) continue;
        bool tempLike = true;
        for (std::size_t i = prefix.size(); i < n.size(); ++i)
            tempLike = tempLike && std::isalnum(static_cast<unsigned char>(n[i]));
        struct stat st {};
        const std::string path = dir + "/" + n;
        if (tempLike && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
    }
    return out;
}

// The files in `dir` that process `pid` holds open for writing and that are not in `before`.
// The process may end meanwhile: then what could be read is all there is.
std::vector<std::string> filesWrittenIn(pid_t pid, const std::string& dir, const std::set<std::string>& before) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path where = fs::weakly_canonical(dir, ec);
    if (ec) return out;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    DIR* fds = ::opendir((proc / "fd").c_str());
    if (!fds) return out;
    while (dirent* e = ::readdir(fds)) {
        if (e->d_name[0] == '.') continue;
        const fs::path file = fs::read_symlink(proc / "fd" / e->d_name, ec);
        const std::string name = file.filename().string();
        if (ec || file.parent_path() != where || before.count(name) ||
            name.ends_with(" (deleted)"))
            continue;
        std::ifstream info(proc / "fdinfo" / e->d_name);
        std::string key;
        unsigned long flags = 0;
        while (info >> key)
            if (key == "flags:" && (info >> std::oct >> flags)) break;
        if ((flags & O_ACCMODE) != O_RDONLY) out.push_back(file.string());
    }
    ::closedir(fds);
    return out;
}

}  // namespace

int unnamedFile(const std::string& text) {
    int fd = ::memfd_create("tvn", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (fd <= 2) {   // a standard handle was closed: the tool's own would take this number
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        int e = errno;
        ::close(fd);
        errno = e;
        if ((fd = moved) < 0) return -1;
    }
    // Sealed: what the tool reads is what was written here.
    if (!plat::writeAll(fd, text.data(), text.size()) ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

std::vector<std::string> toolEnvironment(const ToolCall& call) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string name = nameOf(entry);
        bool drop = name == "TOLVANE_CMDLINE" || name == "TOLVANE_CRITERR_FD";
        for (const auto& u : call.unsetEnv) drop = drop || name == u;
        for (const auto& s : call.setEnv) drop = drop || startsWithName(s, name) || s == name;
        if (!drop) env.push_back(entry);
    }
    for (const auto& s : call.setEnv) env.push_back(s);
    return env;
}

namespace {
pid_t g_startedBy = 0;
}

bool orphaned() { return g_startedBy != 0 && ::getppid() != g_startedBy; }

void installInterruptHandling() {
    if (g_startedBy == 0) g_startedBy = ::getppid();
    if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = -1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);   // the DOS box was closed
    std::signal(SIGPIPE, SIG_IGN);
}

bool interrupted() { return g_signal != 0; }

int addCleanup(std::function<void()> fn) {
    int id = g_nextCleanup++;
    cleanups()[id] = std::move(fn);
    return id;
}

void removeCleanup(int id) { cleanups().erase(id); }

int g_interruptExit = -1;

void setInterruptExitCode(int code) { g_interruptExit = code; }

void dieOfInterrupt() {
    auto all = cleanups();
    cleanups().clear();
    for (auto it = all.rbegin(); it != all.rend(); ++it) it->second();
    if (g_interruptExit >= 0) {
        std::fflush(nullptr);
        std::printf("\nInterrupted by user.\n");
        std::fflush(nullptr);
        _exit(g_interruptExit);
    }
    int sig = g_signal ? int(g_signal) : SIGINT;
    std::fflush(nullptr);
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    _exit(128 + sig);
}

bool haveTerminal() { return ::isatty(0) == 1; }

namespace {

// The child's side between fork and exec: its own process group (or session), ended with us,
// its standard handles as asked. Only async-signal-safe calls here.
[[noreturn]] void execChild(const ToolCall& call, pid_t parent, char** argv, char** envp,
                            int inFd, int outFd, int errFd) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(sig, &dfl, nullptr);
    // A tool that reads the user's terminal stays in our process group, which the terminal
    // keeps in the foreground; every other one gets a group of its own, so that ending the
    // group ends everything it started and nothing else.
    if (call.newSession) ::setsid();
    else if (call.input != ToolCall::Input::Inherit) ::setpgid(0, 0);
    // When the stand-in dies by any means (even SIGKILL) the tool is told to end: it never
    // finishes a job nobody waits for.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) _exit(127);
    int in = -1;
    if (call.input == ToolCall::Input::Null) in = ::open("/dev/null", O_RDONLY);
    else if (call.input == ToolCall::Input::Text) in = inFd;
    if (in >= 0 && in != 0) ::dup2(in, 0);
    int out = outFd;
    if (out < 0 && call.output == ToolCall::Output::Discard) out = ::open("/dev/null", O_WRONLY);
    if (out >= 0) {
        ::dup2(out, 1);
        if (call.stderrToOutput) ::dup2(out, 2);
    }
    for (int fd : call.keepFds)
        if (fd > 2) ::fcntl(fd, F_SETFD, 0);
    if (call.cwd.empty() || ::chdir(call.cwd.c_str()) == 0) ::execvpe(argv[0], argv, envp);
    int e = errno;
    ssize_t ignored = ::write(errFd, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

// Output of a tool that writes a line at a time is gathered for a moment after a short read,
// so that one read takes many lines (the pipe is made large enough to hold them meanwhile).
constexpr double kGatherSeconds = 0.004;
constexpr int kPipeBytes = 1 << 20;
constexpr double kKillGraceSeconds = 2;

struct Running {
    const ToolCall& call;
    pid_t pid;
    int pidfd = -1;
    int in = -1, out = -1;
    std::size_t written = 0;
    double deadline = 0;
    double killAt = 0;          // when a softly ended tool gets SIGKILL
    double readAgainAt = 0;     // output is gathered until then
    bool ending = false;        // we told it to end
    bool ended = false;         // it has ended (pidfd readable)
    int status = 0;
    ToolResult* res = nullptr;
    std::set<std::string> tempBefore{};   // the names in call.tempDir when it started
    std::vector<std::string> tempLeft{};  // its temporary files when it had to be killed

    void signalTool(int sig) const {
        if (call.input != ToolCall::Input::Inherit || call.newSession) ::kill(-pid, sig);
        ::kill(pid, sig);
    }
    void endTool(double now) {
        ending = true;
        // Ctrl-C reaches the tool as Ctrl-C; a closed DOS box or a kill as SIGTERM.
        signalTool(g_signal == SIGINT ? SIGINT : SIGTERM);
        killAt = now + kKillGraceSeconds;
    }
    void take(const char* buf, std::size_t n) {
        res->output.append(buf, n);
        if (call.output == ToolCall::Output::Tee) plat::writeAll(1, buf, n);
    }
    // Reads what the pipe holds now; true when it held less than a block (then output is
    // gathered for a moment before the next read).
    bool readOutput() {
        static char buf[1 << 16];
        for (;;) {
            ssize_t r = ::read(out, buf, sizeof buf);
            if (r > 0) {
                take(buf, std::size_t(r));
                if (std::size_t(r) < sizeof buf) return true;
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r == 0 || errno != EAGAIN) closeFd(out);
            return r < 0;
        }
    }
    void writeInput() {
        ssize_t w = ::write(in, call.inputText.data() + written, call.inputText.size() - written);
        if (w > 0) written += std::size_t(w);
        if (w < 0 && errno != EAGAIN && errno != EINTR) written = call.inputText.size();
        if (written >= call.inputText.size()) closeFd(in);
    }
    void reap() {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    // After the tool has ended: what it wrote last (a child it left behind may hold the pipe
    // open; that is not waited for long).
    void drain() {
        while (out >= 0) {
            readOutput();
            if (out < 0) break;
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) closeFd(out);
        }
    }
    int waitMs(double now) const {
        double until = now + (pidfd >= 0 ? 1.0 : 0.05);
        if (deadline > 0 && !ending) until = std::min(until, deadline);
        if (killAt > 0) until = std::min(until, killAt);
        if (readAgainAt > now) until = std::min(until, readAgainAt);
        return std::max(0, int((until - now) * 1000) + 1);
    }
    void pass() {
        pollfd fds[4];
        int nf = 0, iPid = -1, iWake = -1, iIn = -1, iOut = -1;
        double now = nowSeconds();
        if (pidfd >= 0) { fds[nf] = {pidfd, POLLIN, 0}; iPid = nf++; }
        if (g_wakePipe[0] >= 0) { fds[nf] = {g_wakePipe[0], POLLIN, 0}; iWake = nf++; }
        if (in >= 0) { fds[nf] = {in, POLLOUT, 0}; iIn = nf++; }
        if (out >= 0 && now >= readAgainAt) { fds[nf] = {out, POLLIN, 0}; iOut = nf++; }
        ::poll(fds, nfds_t(nf), waitMs(now));
        if (iWake >= 0 && (fds[iWake].revents & POLLIN)) {
            char buf[16];
            while (::read(g_wakePipe[0], buf, sizeof buf) > 0) {}
        }
        if (iIn >= 0 && (fds[iIn].revents & (POLLOUT | POLLERR | POLLHUP))) writeInput();
        if (iOut >= 0 && fds[iOut].revents) {
            if (readOutput()) readAgainAt = nowSeconds() + kGatherSeconds;
        }
        if (iPid >= 0 && (fds[iPid].revents & POLLIN)) ended = true;
        if (pidfd < 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            pid = -1;
        }
        now = nowSeconds();
        if (g_signal && !ending) endTool(now);
        if (deadline > 0 && !ending && now >= deadline) {
            res->timedOut = true;
            endTool(now);
        }
        if (killAt > 0 && now >= killAt) {
            if (!call.tempDir.empty() && pid > 0) tempLeft = filesWrittenIn(pid, call.tempDir, tempBefore);
            signalTool(SIGKILL);
            killAt = now + 3600;
        }
    }
};

}  // namespace

ToolResult runTool(const ToolCall& call) {
    ToolResult res;
    if (interrupted()) dieOfInterrupt();

    std::vector<std::string> env = toolEnvironment(call);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore;
    argStore.push_back(call.program);
    for (const auto& a : call.args) argStore.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {inPipe, outPipe, errPipe}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
    };
    const bool capture =
        call.output == ToolCall::Output::Capture || call.output == ToolCall::Output::Tee;
    // The child reports a failed exec through errPipe.
    if ((call.input == ToolCall::Input::Text && ::pipe2(inPipe, O_CLOEXEC) != 0) ||
        (capture && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        res.startErrno = errno;
        closeAll();
        return res;
    }
    if (capture) ::fcntl(outPipe[0], F_SETPIPE_SZ, kPipeBytes);

    // What lies in its temporary directory before it starts is never taken for its own.
    std::set<std::string> tempBefore;
    if (!call.tempDir.empty()) tempBefore = namesIn(call.tempDir);
    std::fflush(nullptr);
    std::cout.flush();
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        res.startErrno = errno;
        closeAll();
        return res;
    }
    if (pid == 0) execChild(call, parent, argv.data(), envp.data(), inPipe[0], outPipe[1], errPipe[1]);
    // Also from this side, so that the group exists before any signal is sent to it.
    if (!call.newSession && call.input != ToolCall::Input::Inherit) ::setpgid(pid, pid);

    closeFd(inPipe[0]);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    int execErr = 0;
    ssize_t n;
    do n = ::read(errPipe[0], &execErr, sizeof execErr); while (n < 0 && errno == EINTR);
    closeFd(errPipe[0]);
    if (n == sizeof execErr) {
        closeAll();
        int st;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        res.startErrno = execErr;
        return res;
    }
    res.started = true;

    Running run{call, pid};
    run.res = &res;
    run.tempBefore = std::move(tempBefore);
    run.pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    run.in = inPipe[1];
    run.out = outPipe[0];
    if (run.in >= 0) setNonBlocking(run.in);
    if (run.out >= 0) setNonBlocking(run.out);
    if (run.in >= 0 && call.inputText.empty()) closeFd(run.in);
    if (call.timeoutSeconds > 0) run.deadline = nowSeconds() + call.timeoutSeconds;
    while (!run.ended) run.pass();
    if (run.pid > 0) run.reap();   // without a pidfd the last pass has reaped it already
    for (const auto& f : run.tempLeft) ::unlink(f.c_str());
    // Killed by someone else: it could not remove its temporary file, and it cannot be asked
    // which one it held any more.
    if (WIFSIGNALED(run.status) && !call.tempDir.empty() && !call.tempPrefix.empty())
        for (const auto& f : newTempNamed(call.tempDir, call.tempPrefix, run.tempBefore)) ::unlink(f.c_str());
    run.drain();
    closeFd(run.in);
    if (run.pidfd >= 0) ::close(run.pidfd);
    if (WIFEXITED(run.status)) {
        res.exited = true;
        res.code = WEXITSTATUS(run.status);
    } else if (WIFSIGNALED(run.status)) {
        res.signal = WTERMSIG(run.status);
    }
    if (g_signal) dieOfInterrupt();
    return res;
}

}  // namespace dosprogs
