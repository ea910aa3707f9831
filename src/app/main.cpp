// TOLVANE: sets up the DOS world and shows the main window.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/batch_command.h"
#include "app/screenshot.h"
#include "app/startup.h"
#include "controls/look.h"
#include "mainwin/main_window.h"

namespace {

// tolvane --backup / --restore / --help: no window and no display, only the event loop the DOS
// jobs are waited in.
int runUnattended(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));
    return app::RunBatchCommand(QCoreApplication::arguments().mid(1));
}

bool asksForBatch(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return app::IsBatchCommand(args);
}

bool isSet(const char* name) {
    const char* s = std::getenv(name);
    return s && *s;
}

// A local X display (":0", "unix:0.0") whose socket takes no connection is no display.
bool localXServerAnswers(const std::string& display) {
    std::string d = display.rfind("unix:", 0) == 0 ? display.substr(4) : display;
    if (d.empty() || d[0] != ':') return true;   // a remote display: Qt finds out
    const std::string number = d.substr(1, d.find('.') == std::string::npos ? std::string::npos : d.find('.') - 1);
    const std::string path = "/tmp/.X11-unix/X" + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// The window needs a display; without one Qt would abort. A platform named in
// QT_QPA_PLATFORM (offscreen, ...) and a Wayland display are taken on trust.
bool haveDisplay() {
    if (isSet("QT_QPA_PLATFORM") || isSet("WAYLAND_DISPLAY")) return true;
    return isSet("DISPLAY") && localXServerAnswers(std::getenv("DISPLAY"));
}

}  // namespace

int main(int argc, char** argv) {
    // Every DOS job is bound to this process: TVNDEXIN ends when it ends (a killed batch run
    // leaves no archiver working for nobody).
    ::setenv("TOLVANE_JOB_PARENT", std::to_string(::getpid()).c_str(), 1);
    if (asksForBatch(argc, argv)) return runUnattended(argc, argv);
    if (!haveDisplay()) {
        std::fputs("tolvane: there is no display to show the window on (DISPLAY is not set, or its X server does not answer).\n"
                   "Backups and restores without the window: see \"tolvane --help\".\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    controls::applyLook(app);   // Fusion, light, with the 3-D feel
    if (!app::PrepareStart()) return 1;   // another Tolvane on this prefix, or no prefix
    mainwin::Form1& main = mainwin::form1();   // runs the start-up steps
    main.show();
    main.activateWindow();   // also where no window manager activates it (Xvfb)
    app::scheduleScreenshotIfAsked(main);
    return app.exec();
}
