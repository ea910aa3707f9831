/*
 * Gets one password, either from a file or from standard input, and returns it as a QString, or
 * nothing with the reason in *error. Both routes cut the input at the first newline and drop one
 * carriage return before it, so DOS line ends do not become part of the password. *error is
 * written only on failure and without a null check, so callers must pass a valid pointer.
 */
#include "app/password_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace app {

namespace {

QString firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

// One line of standard input, the typing hidden while a terminal echoes it.
std::optional<std::string> readLine(const char* prompt) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        // The prompt only once the echo is off: what is typed after it is never flushed away.
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    std::string line;
    // Tells an empty line from the end of input: Enter alone returns "", while an immediate EOF
    // returns nothing.
    bool any = false;
    for (int c; (c = std::getchar()) != EOF;) {
        any = true;
        if (c == '\n') break;
        line += char(c);
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's own Enter was not echoed, so the cursor is still on the prompt's line.
        std::fputc('\n', stderr);
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::optional<QString> ReadPasswordFile(const QString& hostPath, QString* error) {
    const QByteArray path = hostPath.toLocal8Bit();
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
    // can be checked.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = QStringLiteral("Cannot read the password file %1.").arg(hostPath);
        return std::nullopt;
    }
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    // The checks use the open descriptor, so they apply to the very file that is read below. Mode
    // 0640 & 077 leaves 040 and is refused; 0600 leaves 0.
    if (!statted || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        *error = QStringLiteral("The password file %1 must be a file of yours that nobody else "
                                "may read (chmod 600 %1).")
                     .arg(hostPath);
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    // Bounds the memory used: sixteen full reads reach 65536 bytes, and what the next read returns
    // is not appended.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536;) text.append(buf, std::size_t(n));
    ::close(fd);
    const QString password = firstLine(text);
    if (password.isEmpty()) {
        *error = QStringLiteral("The password file %1 holds no password.").arg(hostPath);
        return std::nullopt;
    }
    return password;
}

std::optional<QString> AskPassword(bool twice, QString* error) {
    std::optional<std::string> first = readLine("Password: ");
    if (!first || first->empty()) {
        *error = QStringLiteral("No password was given.");
        return std::nullopt;
    }
    // Piped input is asked for one line only, even when `twice` is set.
    if (twice && ::isatty(STDIN_FILENO) == 1) {
        std::optional<std::string> again = readLine("Repeat password: ");
        if (!again || *again != *first) {
            *error = QStringLiteral("The two passwords differ.");
            return std::nullopt;
        }
    }
    return QString::fromStdString(*first);
}

}  // namespace app
