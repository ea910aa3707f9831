#pragma once
// The file-specification list "More files": file specifications collected from anywhere on the
// disks for a backup in list-file mode. Made on first use (selection::moreFilesDialog()) and
// hidden by "&OK", so its entries survive between backups; closing it by the window frame
// discards it with its entries (the next opening starts with an empty list).
#include <QStringList>

#include "controls/controls.h"

namespace selection {

// "0 filespecifications choosen", "1 filespecification choosen", "2 filespecifications choosen".
QString countCaption(int count);

class MoreFilesDialog : public controls::Form {
    Q_OBJECT
public:
    MoreFilesDialog();

    // The backup panel's "More fi&les...": count caption, button rule, show, and the opener
    // (the main window) disabled until the dialog is hidden.
    void openFrom(QWidget* opener);

    // The entries in order, and their number (read by the backup job).
    QStringList entries() const;
    int entryCount() const { return List1->listCount(); }
    // Empties the list (the backup job's "Clear "More files" filelist?" answered Yes).
    void clearEntries();
    // Appends one entry (the load dialog).
    void appendEntry(const QString& entry) { List1->addItem(entry); }

    // The button rule: "&Remove", "&Clear" and "&Save..." enabled only while the list has entries.
    void UpdateMoreFilesButtons();
    // Label2 := countCaption(number of entries).
    void updateCountCaption();

    // The events of the dialog, as the buttons and lists run them.
    void add();              // "&Add"
    void removeSelected();   // "&Remove"
    void clearList();        // "&Clear"
    void save();             // "&Save..."
    void load();             // "&Load..."
    void confirm();          // "&OK"

    controls::Label* Label1;            // "File-specifications:"
    controls::ListBox* List1;           // the file specifications
    controls::Label* Label2;            // count caption
    controls::TextBox* Text8;           // the specification being composed
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;
    controls::CommandButton* Command9;  // "&Add"
    controls::CommandButton* Command10; // "&Remove"
    controls::CommandButton* Command2;  // "&Clear"
    controls::CommandButton* Command4;  // "&Save..."
    controls::CommandButton* Command3;  // "&Load..."
    controls::CommandButton* Command1;  // "&OK"

protected:
    // The window frame: the dialog is hidden and discarded with its entries.
    void closeEvent(QCloseEvent* e) override;

private:
    QString fileListEntry() const;   // File1's directory, "\" when missing, the file name
    void discard();
};

// The dialog of the run (made on first use).
MoreFilesDialog& moreFilesDialog();
// The entries without making the dialog (empty while it has never been opened).
QStringList moreFilesEntries();

}  // namespace selection
