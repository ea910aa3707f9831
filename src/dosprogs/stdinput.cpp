/*
 * Reads standard input with plain read() calls: typed lines from a terminal, blocks from a file or
 * pipe. Terminal reads take one byte at a time, so whatever follows the newline stays unread for
 * the next question. When a signal breaks a wait, interrupted() decides between ending the process
 * and waiting on.
 */
#include "stdinput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "spawn.h"

namespace dosprogs {

namespace {

// One line from the terminal; false at end of input.
bool readTerminalLine(std::string* line) {
    line->clear();
    char c;
    for (;;) {
        ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (interrupted()) dieOfInterrupt();
            continue;
        }
        // A last line without a newline still counts: "abc" and then end of input gives true, and
        // the next call, finding nothing, false.
        if (n <= 0) return !line->empty();
        if (c == '\n') return true;
        *line += c;
    }
}

}  // namespace

std::string readCommentInput() {
    std::string text;
    if (haveTerminal()) {
        std::cout << "Enter the archive comment; end it with a line holding only \".\":\n"
                  << std::flush;
        std::string line;
        while (readTerminalLine(&line)) {
            if (line == ".") break;
            text += line + "\r\n";
        }
        return text;
    }
    char buf[65536];
    for (;;) {
        pollfd p{0, POLLIN, 0};
        int r = ::poll(&p, 1, 60000);
        if (r < 0 && errno == EINTR) {
            if (interrupted()) dieOfInterrupt();
            continue;
        }
        if (r <= 0) break;
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
        // Tested after the append, so the text can pass 1 MiB by one block: at most 1048576 +
        // 65536 bytes.
        if (text.size() > (1u << 20)) break;
    }
    return text;
}

bool askYesNo(const std::string& question, bool* all) {
    if (!haveTerminal()) return false;
    for (;;) {
        std::cout << question << (all ? " (Yes/No/All) " : " (Yes/No) ") << std::flush;
        std::string line;
        if (!readTerminalLine(&line)) return false;
        char c = line.empty() ? 0 : char(std::tolower(static_cast<unsigned char>(line[0])));
        if (c == 'y') return true;
        if (c == 'n') return false;
        if (c == 'a' && all) {
            *all = true;
            return true;
        }
    }
}

}  // namespace dosprogs
