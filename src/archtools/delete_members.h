#pragma once
// "Delete files" (Form30): the members of the archive the backup panel names, listed by
// PKUNZIP into "c:\tvn.tmp"; the picked ones go into "c:\tvn2.tmp" and PKZIP deletes them.
//
// The backup panel hands itself in as a DeleteMembersHost; the button "&Delete files in
// archive..." of "Advanced functions:" calls DeleteFilesInArchive(host).
#include <string>
#include <vector>

#include "archtools/memberlistdialog.h"

namespace archtools {


// What the deletion reads from and does to the main window.
class DeleteMembersHost {
public:
    virtual ~DeleteMembersHost() = default;
    virtual QWidget* mainWindow() = 0;
    // "Advanced functions:" (Form4): stays open behind "Delete files", hidden with it.
    virtual QWidget* advancedDialog() = 0;
    virtual QString archiveName() = 0;        // Text2 of the backup panel
    virtual QString archiveDir() = 0;         // Dir2 of the backup panel
    virtual QString password() = 0;           // Text1 of "Enter password:" (Form9)
};

class Form30 : public MemberListDialog {
    Q_OBJECT
public:
    Form30();

    // The listing step; returns whether "Delete files" was opened.
    bool listArchive(DeleteMembersHost& host);

    void deleteClicked();      // "&Delete"
    void cancelClicked();      // "&Cancel"
    void plusClicked();        // "+"
    void minusClicked();       // "-"
    void listClicked();        // a click in the list: the counter

    static QString counterText(int selected);

protected:
    // Closing from the frame: back to the main window like "&Cancel".
    void reject() override;

private:
    // Hides "Delete files" and "Advanced functions:", enables and focuses the main window.
    void backToMainWindow();

    DeleteMembersHost* host_ = nullptr;
};

// "&Delete files in archive..." of "Advanced functions:".
bool DeleteFilesInArchive(DeleteMembersHost& host);

}  // namespace archtools
