/*
 * Keeps writing after short writes until the buffer is out, so false may leave a leading part
 * already written.
 */
#include "writeall.h"

#include <unistd.h>

#include <cerrno>

namespace plat {

bool writeAll(int fd, const char* buf, std::size_t len) {
    while (len > 0) {
        ssize_t w = ::write(fd, buf, len);
        if (w < 0 && errno == EINTR) continue;
        // A zero return need not set errno; EIO keeps the caller from reading a stale value.
        if (w == 0) errno = EIO;
        if (w <= 0) return false;
        buf += w;
        len -= std::size_t(w);
    }
    return true;
}

bool pwriteAll(int fd, const char* buf, std::size_t len, off_t offset) {
    while (len > 0) {
        ssize_t w = ::pwrite(fd, buf, len, offset);
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = EIO;
        if (w <= 0) return false;
        buf += w;
        len -= std::size_t(w);
        offset += w;
    }
    return true;
}

}  // namespace plat
