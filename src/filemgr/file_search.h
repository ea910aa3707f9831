#pragma once
// "FileSearch" (Form43): every file matching a pattern in a directory and all directories
// below it, listed by full path. Opened as a modal dialog by the file manager ("File&Search",
// F2) and by the main window (Ctrl+S), each first setting its drive and directory lists. The
// dialog stays loaded and keeps its lists; closing it empties the result list (a minimise is
// no close: the dialog comes back with its results, and a search goes on meanwhile).
//
// The walk is the platform's (plat::TreeSearch): a directory's files come after those of its
// subdirectories, the last subdirectory first; linked directories are not entered. Directories
// that cannot be read are counted and named in one message at the end.
#include "controls/controls.h"

namespace filemgr {

class Form43 : public controls::Form {
    Q_OBJECT
public:
    Form43();

    // Sets the drive and the directory (errors ignored: a list that cannot go there stays
    // where it is) and shows the dialog as a modal dialog; returns when it is closed.
    void openFrom(QWidget* opener, const QString& drive, const QString& dir);
    // The same without waiting (the dialog is shown, not modal).
    void prepare(const QString& drive, const QString& dir);

    controls::Label* Label2;             // "Search criteria:"
    controls::TextBox* txtSearchSpec;    // the pattern(s), "*.*"
    controls::Label* Label1;             // "Select directory: (with subdirectories)"
    controls::DriveListBox* drvList;
    controls::DirListBox* dirList;
    controls::FileListBox* filList;      // invisible: the pattern applied to the open directory
    controls::Frame3D* Frame3D2;         // "Files found: 0"
    controls::ListBox* lstFoundFiles;
    controls::Label* Label3;             // "Searching:", only while searching
    controls::Label* Label4;             // the directory being searched
    controls::CommandButton* cmdSearch;  // "&Search" (default)
    controls::CommandButton* cmdExit;    // "&Exit", "&Cancel" while searching

    bool searching() const { return searching_; }
    void searchClicked();   // "&Search"
    void exitClicked();     // "&Exit" / "&Cancel"

    // How often the search lets the window system in (repaint, "&Cancel"), at most: the
    // captions follow at the same pace. 0 = after every directory.
    void setYieldInterval(int ms) { yieldMs_ = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void clearResults();
    void runSearch(const QString& start);
    void setSearchingLook(bool on);
    void showCount();
    // Adds one directory's files; false when the list could not take them all.
    bool addFound(const std::string& dir, const std::vector<std::string>& files);

    controls::PathBrowser* browser_;
    bool searching_ = false;
    bool continue_ = false;        // false: "&Cancel" was pressed
    bool closeWhenDone_ = false;   // the window frame was closed during a search
    int yieldMs_ = 40;
};

}  // namespace filemgr
