#pragma once
// "Restore" (Form23): the members of a ZIP archive, listed by PKUNZIP into "c:\tvn.tmp", from
// which the user picks the ones to restore. The picked names go into "c:\tvn2.tmp" exactly as
// they were listed and PKUNZIP extracts only those, with the options of the ZIP restore panel.
//
// The main window's ZIP restore panel hands itself in as a PartialRestoreHost; its
// "Restore &parts of file" button calls RestorePartsOfFile(host).
#include <string>
#include <vector>

#include "archtools/jobs.h"
#include "archtools/memberlistdialog.h"

namespace archtools {


// What the partial restore reads from and does to the ZIP restore panel.
class PartialRestoreHost {
public:
    virtual ~PartialRestoreHost() = default;
    // The main window: disabled while "Restore" is open, focused afterwards.
    virtual QWidget* mainWindow() = 0;
    // Text4 (archive name), Dir4 (source), Dir3 (destination), Check3D7 (newer), Check3D6
    // (subdirectories), Check3D15 (overwrite), the password field of "Enter password:" and the
    // choice of "Sort by:", read at the moment they are used.
    virtual RestoreOptions restoreOptions() = 0;
    // "Clear password?" answered Yes: empty the password field of "Enter password:".
    virtual void clearPassword() = 0;
    // After a restore: re-read Dir4, File4, Dir3 and File3, refresh the free-space captions.
    virtual void refreshAfterRestore() = 0;
};

class Form23 : public MemberListDialog {
    Q_OBJECT
public:
    Form23();

    // The listing step: checks the archive name and the busy flag, has PKUNZIP list the
    // archive into "c:\tvn.tmp" and shows the dialog over the disabled main window. Returns
    // whether the dialog was opened.
    bool listArchive(PartialRestoreHost& host);

    // The buttons and the list.
    void restoreClicked();     // "&Restore"
    void cancelClicked();      // "&Cancel"
    void plusClicked();        // "+"
    void minusClicked();       // "-"
    void listClicked();        // a click in the list: the counter

    // The counter text for a number of selected entries.
    static QString counterText(int selected);

private:
    PartialRestoreHost* host_ = nullptr;
};

// The ZIP restore panel's "Restore &parts of file".
bool RestorePartsOfFile(PartialRestoreHost& host);

}  // namespace archtools
