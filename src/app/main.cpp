// TOLVANE: sets up the DOS world and shows the main window.
#include <QApplication>
#include <QMessageBox>
#include <string>

#include "app/screenshot.h"
#include "controls/look.h"
#include "mainwin/form1.h"
#include "platform/prefix.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    controls::applyLook(app);   // Fusion, light, with the 3-D feel
    std::string error;
    if (!plat::ensurePrefix(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Tolvane"),
                              QString::fromStdString("Cannot prepare " + plat::prefixRoot().string() +
                                                     ":\n" + error));
        return 1;
    }
    mainwin::Form1& main = mainwin::form1();   // runs the start-up steps
    main.show();
    main.activateWindow();   // also where no window manager activates it (Xvfb)
    app::scheduleScreenshotIfAsked(main);
    return app.exec();
}
