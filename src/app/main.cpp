// TOLVANE: sets up the DOS world and shows the main window.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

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

// The window needs a display; without one Qt would abort. Only a platform named in
// QT_QPA_PLATFORM (offscreen, ...) is taken on trust.
bool haveDisplay() {
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Every DOS job is bound to this process: TVNDEXIN ends when it ends (a killed batch run
    // leaves no archiver working for nobody).
    ::setenv("TOLVANE_JOB_PARENT", std::to_string(::getpid()).c_str(), 1);
    if (asksForBatch(argc, argv)) return runUnattended(argc, argv);
    if (!haveDisplay()) {
        std::fputs("tolvane: there is no display to show the window on (DISPLAY is not set).\n"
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
