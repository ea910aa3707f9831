/*
 * Owns the single state record, built on the first call of G(); InitStartupState fills only the
 * start-up fields and leaves settings and session untouched.
 */
#include "core/state.h"

#include "platform/prefix.h"

namespace core {

ProgramState& G() {
    static ProgramState state;
    return state;
}

// Assigns into the same object, so references obtained from G() stay valid.
void ResetProgramState() { G() = ProgramState{}; }

void InitStartupState() {
    ProgramState& g = G();
    g.programDir = QString::fromStdString(plat::programDirectoryDos()) + QLatin1Char('\\');
    g.windowsDir = QString::fromStdString(plat::windowsDirectoryDos()) + QLatin1Char('\\');
    g.programTitle = QString::fromLatin1(kProgramTitle);
    g.lineBreak = QStringLiteral("\r");
    g.jobBusy = 0;
}

}  // namespace core
