#pragma once
// "File attributes" (Attrib): the four DOS attributes of the file manager's current file,
// shown and changed. Created anew for each use and shown as a modal dialog.
//
// Each attribute is read by its own bit, so a directory (16) or any other bit never shows as
// something it is not; the file is named as the disk stores it, so that of two names that
// differ only in case the one chosen is changed. A change the disk refuses is named with its
// reason and the dialog stays open; a change is whole or not at all. "S&et new" works on the file
// the dialog was opened for (by identity): deleted meanwhile, it is "no longer there", and a case
// twin of it is never changed instead.
#include "controls/controls.h"
#include "platform/fileops.h"

namespace filemgr {

class Attrib : public controls::Form {
    Q_OBJECT
public:
    Attrib();

    // Reads the attributes of `dosPath` into the boxes; false (with a message, the dialog
    // not to be shown) when they cannot be read.
    bool load(const QString& dosPath);
    QString path() const { return path_; }

    controls::Label* Label1;             // the file's full path
    controls::Check3D* aread;            // "&Read only"  1
    controls::Check3D* ahidden;          // "&Hidden"     2
    controls::Check3D* asystem;          // "&System"     4
    controls::Check3D* aarchive;         // "&Archive"   32
    controls::CommandButton* Command1;   // "S&et new"
    controls::CommandButton* Command2;   // "&Cancel"

    // The word the boxes give (1, 2, 4 and 32 as checked).
    plat::Attr chosen() const;
    void setNewClicked();   // "S&et new"

private:
    QString path_;
    std::optional<plat::FileIdentity> file_;
};

// Ctrl+A in the file manager: the attributes of the file list's current file in `dir`; with no
// current file "No file selected." and no dialog.
void OpenFileAttributes(QWidget* opener, const QString& dir, const controls::FileListBox* files);

// The reason a change of attributes failed, in plain words ("the disk is write-protected").
QString AttributeFailureText(plat::DosError e);

}  // namespace filemgr
