#include "spawn.h"

#include <cstdio>
#include "exitmap.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>

extern char** environ;

namespace dosprogs {

namespace {

// Writes all of buf to fd (the DOS box); errors end it quietly.
void writeAll(int fd, const char* buf, std::size_t len) {
    while (len > 0) {
        ssize_t w = ::write(fd, buf, len);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        buf += w;
        len -= std::size_t(w);
    }
}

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

}  // namespace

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

void installInterruptHandling() {
    if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = -1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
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
int interruptExitCode() { return g_interruptExit; }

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
    if (call.input == ToolCall::Input::Text && ::pipe2(inPipe, O_CLOEXEC) != 0) {
        res.startErrno = errno;
        return res;
    }
    const bool capture =
        call.output == ToolCall::Output::Capture || call.output == ToolCall::Output::Tee;
    if (capture && ::pipe2(outPipe, O_CLOEXEC) != 0) {
        res.startErrno = errno;
        closeFd(inPipe[0]);
        closeFd(inPipe[1]);
        return res;
    }
    // The child reports a failed exec through this pipe.
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        res.startErrno = errno;
        return res;
    }

    std::fflush(nullptr);
    std::cout.flush();
    pid_t pid = ::fork();
    if (pid < 0) {
        res.startErrno = errno;
        closeFd(inPipe[0]); closeFd(inPipe[1]); closeFd(outPipe[0]); closeFd(outPipe[1]);
        closeFd(errPipe[0]); closeFd(errPipe[1]);
        return res;
    }
    if (pid == 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGINT, &dfl, nullptr);
        sigaction(SIGTERM, &dfl, nullptr);
        sigaction(SIGPIPE, &dfl, nullptr);
        if (call.newSession) ::setsid();
        int in = -1;
        if (call.input == ToolCall::Input::Null) in = ::open("/dev/null", O_RDONLY);
        else if (call.input == ToolCall::Input::Text) in = inPipe[0];
        if (in >= 0 && in != 0) ::dup2(in, 0);
        int out = -1;
        if (capture) out = outPipe[1];
        else if (call.output == ToolCall::Output::Discard) out = ::open("/dev/null", O_WRONLY);
        if (out >= 0) {
            ::dup2(out, 1);
            if (call.stderrToOutput) ::dup2(out, 2);
        }
        if (!call.cwd.empty() && ::chdir(call.cwd.c_str()) != 0) {
            int e = errno;
            ssize_t ignored = ::write(errPipe[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        ::execvpe(call.program.c_str(), argv.data(), envp.data());
        int e = errno;
        ssize_t ignored = ::write(errPipe[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }

    closeFd(inPipe[0]);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    int execErr = 0;
    ssize_t n;
    do n = ::read(errPipe[0], &execErr, sizeof execErr); while (n < 0 && errno == EINTR);
    closeFd(errPipe[0]);
    if (n == sizeof execErr) {
        closeFd(inPipe[1]);
        closeFd(outPipe[0]);
        int st;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        res.startErrno = execErr;
        return res;
    }
    res.started = true;

    int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (inPipe[1] >= 0) setNonBlocking(inPipe[1]);
    if (outPipe[0] >= 0) setNonBlocking(outPipe[0]);
    std::size_t written = 0;
    if (inPipe[1] >= 0 && call.inputText.empty()) closeFd(inPipe[1]);
    double deadline = call.timeoutSeconds > 0 ? nowSeconds() + call.timeoutSeconds : 0;
    bool killed = false;
    double killAt = 0;   // when a softly ended child gets SIGKILL
    int status = 0;
    bool reaped = false;

    auto endChild = [&](int sig) {
        pid_t target = call.newSession ? -pid : pid;
        ::kill(target, sig);
        if (call.newSession) ::kill(pid, sig);
        if (killAt == 0) killAt = nowSeconds() + 3;
    };

    while (!reaped) {
        pollfd fds[4];
        int nf = 0;
        int iWake = -1, iIn = -1, iOut = -1;
        if (pidfd >= 0) { fds[nf] = {pidfd, POLLIN, 0}; ++nf; }
        if (g_wakePipe[0] >= 0) { fds[nf] = {g_wakePipe[0], POLLIN, 0}; iWake = nf++; }
        if (inPipe[1] >= 0) { fds[nf] = {inPipe[1], POLLOUT, 0}; iIn = nf++; }
        if (outPipe[0] >= 0) { fds[nf] = {outPipe[0], POLLIN, 0}; iOut = nf++; }
        int waitMs = pidfd >= 0 ? 1000 : 50;
        double now = nowSeconds();
        if (deadline > 0 && !killed) waitMs = std::min(waitMs, int((deadline - now) * 1000) + 1);
        if (killAt > 0) waitMs = std::min(waitMs, int((killAt - now) * 1000) + 1);
        if (waitMs < 0) waitMs = 0;
        ::poll(fds, nfds_t(nf), waitMs);

        if (iWake >= 0 && (fds[iWake].revents & POLLIN)) {
            char buf[16];
            while (::read(g_wakePipe[0], buf, sizeof buf) > 0) {}
        }
        if (iIn >= 0 && (fds[iIn].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = ::write(inPipe[1], call.inputText.data() + written,
                                call.inputText.size() - written);
            if (w > 0) written += std::size_t(w);
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = call.inputText.size();
            if (written >= call.inputText.size()) closeFd(inPipe[1]);
        }
        if (iOut >= 0 && (fds[iOut].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[65536];
            ssize_t r = ::read(outPipe[0], buf, sizeof buf);
            if (r > 0) {
                res.output.append(buf, std::size_t(r));
                if (call.output == ToolCall::Output::Tee) writeAll(1, buf, std::size_t(r));
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeFd(outPipe[0]);
            }
        }
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            reaped = true;
            break;
        }
        now = nowSeconds();
        if (g_signal && !killed) {
            killed = true;
            endChild(SIGINT);
            killAt = now + 3;
        }
        if (deadline > 0 && !killed && now >= deadline) {
            killed = true;
            res.timedOut = true;
            endChild(SIGTERM);
        }
        if (killAt > 0 && now >= killAt) {
            pid_t target = call.newSession ? -pid : pid;
            ::kill(target, SIGKILL);
            ::kill(pid, SIGKILL);
            killAt = now + 3600;
        }
    }
    // Drain what the tool wrote last.
    while (outPipe[0] >= 0) {
        char buf[65536];
        ssize_t r = ::read(outPipe[0], buf, sizeof buf);
        if (r > 0) {
            res.output.append(buf, std::size_t(r));
            if (call.output == ToolCall::Output::Tee) writeAll(1, buf, std::size_t(r));
        } else if (r < 0 && errno == EAGAIN) {
            pollfd p{outPipe[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) closeFd(outPipe[0]);
        } else closeFd(outPipe[0]);
    }
    closeFd(inPipe[1]);
    if (pidfd >= 0) ::close(pidfd);
    if (WIFEXITED(status)) {
        res.exited = true;
        res.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        res.signal = WTERMSIG(status);
    }
    if (g_signal) dieOfInterrupt();
    return res;
}

}  // namespace dosprogs
