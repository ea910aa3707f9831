/*
 * Gets the prefix ready before the program works in it, and turns each failure into a message box
 * and a false result. The windowed start goes through the lock and then the layout; the unattended
 * start does the layout alone, so a lock held by a window does not stop it.
 */
#include "app/startup.h"

#include <QString>
#include <string>

#include "platform/msgbox.h"
#include "platform/prefix.h"

namespace app {

namespace {

QString prefixText() { return QString::fromStdString(plat::prefixRoot().string()); }

void showCannotPrepare(const std::string& error) {
    plat::MsgBox(QStringLiteral("Cannot prepare ") + prefixText() + QStringLiteral(":\r") +
                     QString::fromStdString(error),
                 16);
}

// Our own words: the second Tolvane explains why it does not start.
void showAlreadyRunning() {
    plat::MsgBox(QStringLiteral("Tolvane is already running with the drives in") +
                     QStringLiteral("\r") + prefixText() +
                     QStringLiteral("\r\rTwo at a time would read each other's results and "
                                    "file lists, so this one does not start. Please use the "
                                    "Tolvane that is running, or end it and start again."),
                 48);
}

}  // namespace

bool PrepareStart() {
    std::string error;
    // The lock comes before ensurePrefix, so a second instance returns here without having laid
    // out anything in a prefix that is in use. Only Held leaves the switch and goes on.
    switch (plat::lockPrefix(&error)) {
    case plat::PrefixLock::Held: break;
    case plat::PrefixLock::TakenByAnother: showAlreadyRunning(); return false;
    case plat::PrefixLock::Failed: showCannotPrepare(error); return false;
    }
    if (!plat::ensurePrefix(&error)) {
        showCannotPrepare(error);
        return false;
    }
    return true;
}

bool PrepareUnattendedStart() {
    std::string error;
    if (!plat::ensurePrefix(&error)) {
        showCannotPrepare(error);
        return false;
    }
    return true;
}

}  // namespace app
