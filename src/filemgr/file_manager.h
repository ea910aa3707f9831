#pragma once
// The file manager "Tolvane FileManager" (Form12): one drive, one directory and the files of
// that directory matching a pattern, the running count and size of the selected files, and the
// commands on them. The main window opens it and stays disabled while it is shown; every way
// of leaving it runs the same six exit steps.
//
// Copying, moving, deleting, renaming, directories, search and attributes open their dialogs
// from here.
#include <QLocale>
#include <cstdint>

#include "controls/controls.h"
#include "selection/selectfiles.h"

class QAction;
class QMenu;

namespace filemgr {

// What the file manager reads from and does to the main window.
class FileManagerHost {
public:
    virtual ~FileManagerHost() = default;
    virtual controls::Form* mainWindow() = 0;
    // RefreshPanelLists: the visible panel's directory and file lists from disk.
    virtual void refreshPanelLists() = 0;
    // The main window's selection counter back to "0 files selected".
    virtual void resetSelectionCounter() = 0;
    // The password of the active panel (ZIP restore or backup) for viewing a member.
    virtual QString viewPassword() = 0;
};

// "999 bytes selected", "1.10 kb selected", "1.00 Mb selected" (1 kb = 1000 bytes, 1 Mb =
// 1000000 bytes, two decimals and the thousands separator of the locale).
QString SelectedSizeText(std::int64_t bytes, const QLocale& locale = QLocale());

class Form12 : public controls::Form {
    Q_OBJECT
public:
    Form12();

    // Opening from the main window: the counters reset and the lists re-read; a minimised file
    // manager is only restored (returns false, the main window stays enabled); otherwise the
    // lists go to `drive` and `dir` and the window is shown with the main window disabled.
    bool openFrom(FileManagerHost* host, const QString& drive, const QString& dir);

    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;
    controls::TextBox* Text1;            // the pattern, "*.*"
    controls::Label* Label1;             // "0 files selected"
    controls::Label* Label2;             // "0 kB selected"
    controls::Label* Label3;             // "0 bytes free"
    controls::CommandButton* Command7;   // "+"
    controls::CommandButton* Command8;   // "-"
    controls::CommandButton* Command5;   // "&Copy files..."
    controls::CommandButton* Command6;   // "&Move files..."
    controls::CommandButton* Command2;   // "&Delete files"
    controls::CommandButton* Command9;   // "&Rename file..."
    controls::CommandButton* Command3;   // "M&ake subdirectory..."
    controls::CommandButton* Command4;   // "De&lete subdirectory"
    controls::CommandButton* Command10;  // "&View file"
    controls::CommandButton* Command11;  // "File&Search"
    controls::CommandButton* Command12;  // "R&un"
    controls::CommandButton* Command1;   // "&Exit FileManager"

    QMenu* fil;
    QAction* kopier;         // "&Copy files"          F3
    QAction* flytte;         // "&Move files"          F4
    QAction* omdope;         // "&Rename file"         F5
    QAction* mkat;           // "M&ake subdirectory"   F6
    QAction* listzip;        // "&View file"           F7
    QAction* mnufilesearch;  // "File&Search"          F2
    QAction* mnuattrib;      // "File atributtes"      Ctrl+A
    QAction* mnurun;         // "R&un"                 F11
    QAction* mnureread;      // "Re-read drive"        Ctrl+R
    QAction* slettefil;      // "&Delete files"        F8
    QAction* rdir;           // "De&lete subdirectory" F9
    QAction* avsl;           // "&Exit FileManager"    F12

    // The selected-file count of the last recomputation.
    int selectedCount() const { return selectedCount_; }

    void updateTotals();        // after every change of the selection
    void rereadDrive();         // "Re-read drive"
    void runClicked();          // "R&un"
    void viewClicked();         // "&View file", double click
    void searchClicked();       // "File&Search", F2
    void plusClicked();         // "+"
    void minusClicked();        // "-"
    void exitFileManager();     // "&Exit FileManager", F12, Esc, the window frame

protected:
    // The window frame (once the form base lets the close through): the exit steps.
    void reject() override { exitFileManager(); }

private:
    void buildControls();
    void buildMenu();
    void resetCounters();
    void showFreeSpace();

    controls::PathBrowser* browser_;
    FileManagerHost* host_ = nullptr;
    int selectedCount_ = 0;
    bool exiting_ = false;
};

// "+" and "-" of the file manager; their "&OK" is the default button (Enter in the field).
class FileManagerSelect : public selection::SelectFilesForm {
    Q_OBJECT
public:
    FileManagerSelect() : SelectFilesForm(QStringLiteral("Select files"), true) { Command1->setDefault(true); }
};
class FileManagerUnselect : public selection::SelectFilesForm {
    Q_OBJECT
public:
    FileManagerUnselect() : SelectFilesForm(QStringLiteral("Unselect files"), false) {
        Command1->setDefault(true);
    }
};

}  // namespace filemgr
