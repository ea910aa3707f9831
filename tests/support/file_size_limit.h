#pragma once
// A disk that fills up, for one stretch of a test: while the limit holds, every write past
// `bytes` in a file fails (EFBIG instead of the signal), as root too.
#include <sys/resource.h>

#include <csignal>
#include <utility>

namespace testsupport {

template <class Fn>
auto WithFileSizeLimit(rlim_t bytes, Fn&& fn) {
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct Restore {
        struct rlimit limit;
        void (*handler)(int);
        ~Restore() {
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore{saved, previous};
    struct rlimit small = saved;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    return std::forward<Fn>(fn)();
}

}  // namespace testsupport
