/*
 * Carries out the work behind the Windows program names: it takes the command tail, turns the DOS
 * name in it into a host file and checks that file before anything is started. Opening a document
 * has two ways out: files that could run something go to a text window inside this process, the
 * others to xdg-open in a session of its own. The terminal takes a third way and replaces this
 * process through exec, so code after that call runs only on failure. Failures the user must hear
 * of pass through one function, which needs no display and works before or after a QApplication
 * exists. The entry points return 1 for them.
 */
#include "winprogs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "dosmain.h"
#include "dospaths.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "spawn.h"

namespace dosprogs {

namespace {

// A variable that is set but empty counts as no display, so DISPLAY="" leads to the text-only
// path. Whether a display server answers is not tested here.
bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::string firstBytes(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string head(n, '\0');
    in.read(head.data(), std::streamsize(n));
    // A short file gives fewer bytes and one that cannot be opened gives none, so callers compare
    // prefixes with rfind(..., 0), which just fails on a head that is too short.
    head.resize(std::size_t(in.gcount()));
    return head;
}

// The file's text in a read-only window: the viewer of files that must not be opened by the
// desktop.
int showTextWindow(int argc, char** argv, const fs::path& file, const char* programName) {
    if (!haveDisplay()) {
        tellFailure(programName, "No display: the file cannot be shown.");
        return 1;
    }
    // The event loop has no clean-up to wait for, so both signals get back their default action
    // and end the window at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    QApplication app(argc, argv);
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) {
        tellFailure(programName, "Cannot read " + file.string() + ".");
        return 1;
    }
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setWindowTitle(QString::fromStdString(file.filename().string()) + " - " + programName);
    // At most 8 MiB are shown, which bounds the memory a huge file can take; the rest is left out
    // without a word. The bytes are read in the encoding of the locale.
    view.setPlainText(QString::fromLocal8Bit(f.read(8 * 1024 * 1024)));
    view.resize(800, 600);
    view.showMaximized();
    return app.exec();
}

}  // namespace

// Forks and execs argv[0], looked up in PATH, and waits only until the exec has succeeded or
// failed. The strings in argv must outlive the call's pointer array, which borrows their buffers
// and ends in the null pointer execvp needs.
int startDetached(const std::vector<std::string>& argv, int* startedPid) {
    if (argv.empty()) return EINVAL;
    std::vector<char*> av;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    // A pipe closed on exec tells whether the program started: an errno comes through it only
    // when the exec failed.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (pid == 0) {
        // Its own session: no terminal, out of our process group, our signals at their defaults.
        ::setsid();
        // A blocked signal mask survives exec just as ignored signals do, so both are reset before
        // it; otherwise the viewer could start deaf to SIGTERM.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, 0);
        ::execvp(av[0], av.data());
        const int err = errno;
        // An int is far below the size a pipe writes in one piece, so the parent reads the whole
        // errno or nothing.
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    // Our copy of the write end has to be closed before this read, or the end of the pipe would
    // never come. A successful exec closes the child's copy and read gives 0 bytes; a program that
    // is not in PATH gives sizeof(int) bytes holding ENOENT, which is returned.
    int err = 0;
    ssize_t n;
    do n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == ssize_t(sizeof err)) {
        ::waitpid(pid, nullptr, 0);   // it ended at once
        return err;
    }
    if (startedPid) *startedPid = int(pid);
    return 0;   // started; it is nobody's child to wait for once we end
}

// The tests go from name to mode to content, and the first hit decides. "NOTE.DESKTOP" matches
// through the lower-cased extension, and stat follows a symbolic link to the mode of its target. A
// file that cannot be read and has no other mark gives an empty head and so false.
bool mustShowAsText(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".desktop") return true;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return true;
    const std::string head = firstBytes(file, 4);
    return head.rfind("#!", 0) == 0 || head.rfind("\x7F" "ELF", 0) == 0 || head.rfind("MZ", 0) == 0;
}

// Only the first 4096 bytes count: a NUL further on goes unnoticed, and an empty or unreadable
// file is not taken for binary.
bool isBinaryHelpFile(const fs::path& file) {
    const std::string head = firstBytes(file, 4096);
    return head.rfind(std::string("\x3F\x5F\x03\x00", 4), 0) == 0 ||
           head.find('\0') != std::string::npos;
}

std::string windowsFileArgument(std::string_view tail) {
    std::string s(tail);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    // Just one pair of quotes goes, and blanks inside it stay: the tail ' "C:\MY DOCS\A.TXT" '
    // becomes C:\MY DOCS\A.TXT. A pair with nothing inside gives an empty name, which callers
    // treat as no file; a single quote is kept.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

std::vector<std::string> terminalCommand(const std::string& shell) {
    std::string sh = shell.empty() ? "/bin/sh" : shell;
    // "-e" must be the last option, since xterm takes all that follows it as the command to run.
    return {"xterm", "-title", "MS-DOS Prompt", "-e", sh};
}

void tellFailure(const std::string& program, const std::string& text) {
    std::cerr << program << ": " << text << "\n";
    if (!haveDisplay()) return;
    int argc = 1;
    char name[] = "tolvane";
    char* argv[] = {name, nullptr};
    // Qt allows one application object, so one is made only when none exists, and only that one is
    // deleted. It keeps references to argc and argv, which is why these are locals that outlive
    // it.
    QApplication* own = nullptr;
    if (!QApplication::instance()) own = new QApplication(argc, argv);
    plat::MsgBox(QString::fromStdString(text), 48, QString::fromStdString(program));
    delete own;
}

int runCommandCom(int argc, char** argv) {
    receiveCommandTail(argc, argv);
    fs::path dir = plat::DosWorld::instance().currentHostDirectory();
    const char* shell = std::getenv("SHELL");
    std::vector<std::string> cmd = terminalCommand(shell ? shell : "");
    if (!haveDisplay()) {
        tellFailure("command.com", "No display: the terminal window cannot be opened.");
        return 1;
    }
    // The terminal and the shell in it inherit the working directory through exec, so it has to be
    // changed in this process first.
    if (::chdir(dir.c_str()) != 0) {
        tellFailure("command.com", "Cannot change to " + dir.string() + ": " + std::strerror(errno));
        return 1;
    }
    std::vector<char*> av;
    for (auto& a : cmd) av.push_back(a.data());
    av.push_back(nullptr);
    // An ignored SIGPIPE would stay ignored in the user's shell and in all it runs.
    std::signal(SIGPIPE, SIG_DFL);
    ::execvp(av[0], av.data());
    tellFailure("command.com", "Cannot start the terminal (xterm): " + std::string(std::strerror(errno)));
    return 1;
}

int runOpener(int argc, char** argv, const char* programName) {
    std::string file = windowsFileArgument(receiveCommandTail(argc, argv));
    if (file.empty()) {
        tellFailure(programName, "No file was given to open.");
        return 1;
    }
    HostPath hp = toHost(file);
    std::error_code ec;
    // The error_code form turns a failed look at the file into "not a regular file" instead of an
    // exception; directories and devices are refused too.
    if (!hp.exists() || !fs::is_regular_file(hp.path, ec)) {
        tellFailure(programName, "Cannot find file " + file + ".");
        return 1;
    }
    // This test must come before the hand-over, since xdg-open decides for itself what to do with
    // a file.
    if (mustShowAsText(hp.path)) return showTextWindow(argc, argv, hp.path, programName);
    // The viewer lives as long as the user keeps it: started in a session of its own, never
    // waited for, never ended by us; only a start that failed is told.
    const int err = startDetached({"xdg-open", hp.path.string()});
    if (err != 0) {
        tellFailure(programName, "Cannot start xdg-open: " + std::string(std::strerror(err)));
        return 1;
    }
    return 0;
}

int runWinhelp(int argc, char** argv) {
    std::string file = windowsFileArgument(receiveCommandTail(argc, argv));
    HostPath hp = toHost(file);
    std::error_code ec;
    // The file is judged before the display, so a wrong name or format is reported as such even
    // where no window could open.
    if (file.empty() || !hp.exists() || !fs::is_regular_file(hp.path, ec)) {
        tellFailure("winhelp.exe", "Cannot find the help file " + file + ".");
        return 1;
    }
    if (isBinaryHelpFile(hp.path)) {
        tellFailure("winhelp.exe", file + " is a help file of the old binary Windows kind. "
                                   "This help program shows HTML help files only.");
        return 1;
    }
    if (!haveDisplay()) {
        tellFailure("winhelp.exe", "No display: the help window cannot be opened.");
        return 1;
    }
    // The help window is an ordinary desktop program: Ctrl-C and SIGTERM end it at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    QApplication app(argc, argv);
    QTextBrowser view;
    view.setWindowTitle(QString::fromStdString(hp.path.filename().string()) + " - Help");
    view.setOpenExternalLinks(true);
    // Relative links and pictures in the help text are looked up in the help file's own directory.
    view.setSearchPaths({QString::fromStdString(hp.path.parent_path().string())});
    // Naming the type makes Qt read the file as HTML whatever its extension is.
    view.setSource(QUrl::fromLocalFile(QString::fromStdString(hp.path.string())),
                   QTextDocument::HtmlResource);
    view.resize(800, 600);
    view.showMaximized();
    return app.exec();
}

}  // namespace dosprogs
