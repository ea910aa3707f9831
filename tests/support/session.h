#pragma once
// The end of a test's session: every window the program built is gone (dialogs before the
// windows that opened them, the main window last), the events they left are handled, and the
// program-wide state is back to its initial values. The next case starts with fresh windows
// without listing the ones it used.
#include <QCoreApplication>

#include "controls/formbase.h"
#include "core/state.h"

namespace testsupport {

inline void ResetSession() {
    controls::unloadAll();
    QCoreApplication::processEvents();
    core::ResetProgramState();
}

}  // namespace testsupport
