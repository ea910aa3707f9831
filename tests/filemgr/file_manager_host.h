#pragma once
// A main window for the file manager that does nothing when the file manager leaves it: for the
// tests of the dialogs the file manager opens.
#include "filemgr/file_manager.h"

namespace filemgrtest {

struct QuietHost : filemgr::FileManagerHost {
    QuietHost() { main.show(); }
    controls::Form main;
    controls::Form* mainWindow() override { return &main; }
    void refreshPanelLists() override {}
    void resetSelectionCounter() override {}
    QString viewPassword() override { return {}; }
};

}  // namespace filemgrtest
