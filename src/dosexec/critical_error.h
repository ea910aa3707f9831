#pragma once
// How one of our DOS programs reports a critical error (a write-protected destination, a drive
// that is not ready) to TVNDEXIN, which then writes 512 + code into the result file.
//
// The convention: the program calls dosexec::exitWithCriticalError(code). That writes the code
// (0..255, decimal) to the descriptor named in the environment variable TOLVANE_CRITERR_FD, which
// TVNDEXIN hands to its child, and then ends the program with the signal SIGUSR1.
//   - TVNDEXIN: a code read from that descriptor → 512 + code; a child ended by a signal other
//     than SIGINT, SIGTERM, SIGHUP or SIGQUIT without a code (a crash, kill -9) → 768, which no
//     table has a row for.
//   - Exit codes stay free for the archivers' own errorlevels (0..255).
// A program started without TVNDEXIN (no variable) still ends by SIGUSR1.
//
// TVNDEXIN opens the descriptor for its child alone. A child that starts further programs
// calls forgetCriticalErrorChannel() first, so that they do not inherit it (it marks the
// descriptor close-on-exec and removes the variable; exitWithCriticalError still works).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace dosexec {

inline constexpr const char* kCriticalErrorFdVar = "TOLVANE_CRITERR_FD";
inline constexpr int kCriticalErrorSignal = SIGUSR1;

namespace detail {
inline int& criticalErrorFd() {
    static int fd = -2;   // -2: not looked up yet
    if (fd == -2) {
        fd = -1;
        if (const char* v = std::getenv(kCriticalErrorFdVar)) {
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            if (end != v && *end == '\0' && n >= 0 && n < 65536 && fcntl(int(n), F_GETFD) != -1)
                fd = int(n);
        }
    }
    return fd;
}
}  // namespace detail

// Keeps the channel for this process only: close-on-exec, variable removed.
inline void forgetCriticalErrorChannel() {
    int fd = detail::criticalErrorFd();
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    unsetenv(kCriticalErrorFdVar);
}

// Ends the program after a critical error with DOS error code `code` (0..255).
[[noreturn]] inline void exitWithCriticalError(int code) {
    std::fflush(nullptr);
    int fd = detail::criticalErrorFd();
    if (fd >= 0) {
        char buf[8];
        int n = std::snprintf(buf, sizeof buf, "%d", code & 0xFF);
        if (n > 0) {
            ssize_t ignored = ::write(fd, buf, std::size_t(n));
            (void)ignored;
        }
    }
    std::signal(kCriticalErrorSignal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, kCriticalErrorSignal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(kCriticalErrorSignal);
    _exit(255);
}

}  // namespace dosexec
