// TOLVANE: sets up the DOS world and shows the main window.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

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

}  // namespace

int main(int argc, char** argv) {
    if (asksForBatch(argc, argv)) return runUnattended(argc, argv);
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
