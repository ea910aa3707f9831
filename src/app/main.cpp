// TOLVANE: sets up the DOS world and shows the main window.
#include <QApplication>

#include "app/screenshot.h"
#include "app/startup.h"
#include "controls/look.h"
#include "mainwin/main_window.h"

int main(int argc, char** argv) {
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
