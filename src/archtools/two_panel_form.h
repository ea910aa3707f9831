#pragma once
// The two-panel file layout of "ZIP => EXE" (Zip2exe) and "Zelkora" (Zipfix): a source panel
// and a destination panel, each a drive, a directory and a file list kept in step by a
// controls::PathBrowser, the destination name in Text2, the destination drive's free space,
// "Tran&sfer path ->>>>", a delete button for each side and "Exit". Each dialog adds its run
// button's steps and what a click in the source list does.
//
// The dialog is made anew for each menu command and destroyed once it is closed (the form
// base's closed(), which also tells the main window to re-read its lists). A minimise is no
// close: the dialog comes straight back with what it holds, and a running job keeps it.
#include <QString>
#include <optional>

#include "controls/basic.h"
#include "controls/dirlist.h"
#include "controls/drivelist.h"
#include "controls/filelist.h"
#include "controls/formbase.h"
#include "controls/pathbrowser.h"
#include "controls/textbox.h"
#include "controls/threed.h"

namespace archtools {

class TwoPanelForm : public controls::Form {
    Q_OBJECT
public:
    // Shows the dialog over the main window, which stays disabled until it closes.
    void openOver(QWidget* mainWindow);

    // The source side: the frame, its lists, the pattern label and the chosen file's name.
    controls::Frame3D* Frame3D1;
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;
    controls::Label* Label1;           // the source file list's pattern
    controls::Label* Label2;           // the chosen source file (empty until one is clicked)
    // The destination side.
    controls::Frame3D* Frame3D2;
    controls::DriveListBox* Drive2;
    controls::DirListBox* Dir2;
    controls::FileListBox* File2;      // "*.zip;*.exe"
    controls::Label* Label3;           // "*.zip; *.exe"
    controls::TextBox* Text2;          // the destination file name (no directory)
    controls::Label* Label4;           // free space of the destination drive
    controls::CommandButton* Command15;   // "Tran&sfer path ->>>>"
    controls::CommandButton* Command4;    // "De&lete file" (the source file)
    controls::CommandButton* Command3;    // "&Delete file" (the destination file)
    controls::CommandButton* Command1;    // the run button
    controls::CommandButton* Command2;    // "Exit"

    controls::PathBrowser* source() const { return source_; }
    controls::PathBrowser* destination() const { return destination_; }

    void transferPathClicked();        // "Tran&sfer path ->>>>"
    void deleteDestinationClicked();   // "&Delete file"
    void deleteSourceClicked();        // "De&lete file"
    void exitClicked();                // "Exit"

    QString sourceDir() const;         // the source directory with its "\"
    QString destinationDir() const;    // the destination directory with its "\"
    QString sourceName() const { return Label2->caption(); }

protected:
    TwoPanelForm(const QString& caption, const QString& runCaption);

    virtual void sourceClicked(const QString& name) = 0;
    // The message of a failed deletion of `name` in `dirWithBackslash`.
    virtual QString deleteFailedText(const QString& dirWithBackslash, const QString& name) const = 0;

    // Both file lists and the free-space label from disk.
    void refreshLists();
    void refreshFreeSpace();
    // The name highlighted in the destination list equals Text2: the overwrite question.
    // True when the run may go on (no question, or OK).
    bool confirmSelectedOverwrite(bool* asked);
    // Whether a file of that name is in the destination directory.
    bool destinationHas(const QString& name) const;
    // Text2 in error: the message, then the focus back in Text2.
    void refuseName(const QString& text, int style);

    // Closing from the frame: as "Exit".
    void reject() override;

private:
    void sourceListClicked();
    void destinationListClicked();
    // Deletes `name` in `dirWithBackslash` after "Delete <name>?"; true when it went.
    bool deleteAsked(const QString& dirWithBackslash, const QString& name);

    controls::PathBrowser* source_;
    controls::PathBrowser* destination_;
};

// What tells one file from another of the same name: a file written anew (beside and renamed,
// as the stand-ins write) has another stamp. Nothing when there is no such file.
struct FileStamp {
    unsigned long long inode = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stampOf(const QString& dirWithBackslash, const QString& name);

// A file in a DOS directory is renamed to another name there. With `replace`, an existing
// target is replaced in one step (the user has agreed to it); else an existing target makes it
// fail, as on DOS.
bool renameInDirectory(const QString& dirWithBackslash, const QString& from, const QString& to,
                       bool replace);

}  // namespace archtools
