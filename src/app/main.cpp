// TOLVANE: sets up the DOS world and shows the main window.
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <string>

#include "platform/prefix.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    std::string error;
    if (!plat::ensurePrefix(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Tolvane"),
                              QString::fromStdString("Cannot prepare " + plat::prefixRoot().string() +
                                                     ":\n" + error));
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tolvane v3.0"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
