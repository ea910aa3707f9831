/*
 * Detects a DOS box that closes with its job and holds it open by talking to the controlling
 * terminal itself, so a redirected standard input or output plays no part.
 */
#include "pause.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dosexec {

bool dosBoxClosesAtEnd() {
    const char* v = std::getenv(kDosBoxVar);
    return v && std::strcmp(v, "closes") == 0;
}

void waitForEnterToClose() {
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    ::tcflush(tty, TCIFLUSH);   // keys typed while the job ran do not answer it
    static const char kAsk[] = "\r\nPress Enter to close this window.";
    ssize_t ignored = ::write(tty, kAsk, sizeof kAsk - 1);
    (void)ignored;
    for (;;) {
        pollfd p{tty, POLLIN, 0};
        int r = ::poll(&p, 1, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) break;
        char c;
        ssize_t n = ::read(tty, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // In line mode the terminal delivers nothing before Enter; other characters are read and
        // dropped, and 0 bytes means end of input.
        if (n <= 0 || c == '\n' || c == '\r') break;
    }
    ::close(tty);
}

}  // namespace dosexec
