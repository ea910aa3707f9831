/*
 * Shows the attributes of a file list's current entry in a modal dialog and writes the chosen ones
 * back. OpenFileAttributes builds the path, load reads the file into the four boxes, and the
 * dialog opens only if that worked. The set button gathers the boxes through chosen and writes
 * them with the path and the file identity that load kept, so load has to come first. A failed
 * read or write is told with the reason from AttributeFailureText.
 */
#include "filemgr/file_attributes.h"

#include "core/shared.h"
#include "core/state.h"
#include "filemgr/placement.h"
#include "platform/msgbox.h"

namespace filemgr {

using plat::Attr;

// Gives a fragment without capital or full stop, because the callers put it behind a colon and add
// the full stop themselves.
QString AttributeFailureText(plat::DosError e) {
    using plat::DosError;
    switch (e) {
    case DosError::FileNotFound:
    case DosError::PathNotFound: return QStringLiteral("the file is no longer there");
    case DosError::WriteProtected: return QStringLiteral("the disk is write-protected");
    case DosError::NotSupported:
        return QStringLiteral("the file system cannot keep the Hidden, System and Archive attributes");
    case DosError::AccessDenied: return QStringLiteral("access denied");
    case DosError::NotReady:
    case DosError::InvalidDrive: return QStringLiteral("the drive is not ready");
    default: return QString::fromStdString(plat::dosErrorText(e)).toLower();
    }
}

Attrib::Attrib() {
    setCaption(QStringLiteral("File attributes"));
    QWidget* b = body();
    Label1 = placed(new controls::Label(QString(), b), "Label1", 8, 8, 344, 18);
    aread = placed(new controls::Check3D(QStringLiteral("&Read only"), b), "aread", 16, 34, 150, 22);
    ahidden = placed(new controls::Check3D(QStringLiteral("&Hidden"), b), "ahidden", 16, 58, 150, 22);
    asystem = placed(new controls::Check3D(QStringLiteral("&System"), b), "asystem", 16, 82, 150, 22);
    aarchive = placed(new controls::Check3D(QStringLiteral("&Archive"), b), "aarchive", 16, 106, 150, 22);
    Command1 = placed(new controls::CommandButton(QStringLiteral("S&et new"), b), "Command1", 220, 40, 120, 26);
    Command2 = placed(new controls::CommandButton(QStringLiteral("&Cancel"), b), "Command2", 220, 74, 120, 26);
    Command2->setCancel(true);
    setTwipsSize(controls::pixelsToTwips(360), controls::pixelsToTwips(140));
    trimSystemMenu();
    centerForm();
    connect(Command1, &QPushButton::clicked, this, &Attrib::setNewClicked);
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
}

// Returns false once the user has been told of the failure; the boxes are then not filled, and the
// caller must not show the dialog.
bool Attrib::load(const QString& dosPath) {
    path_ = dosPath;
    Label1->setCaption(dosPath);
    Attr word = Attr::None;
    if (const plat::DosError e = plat::getAttributes(controls::nameBytes(dosPath), &word); e != plat::DosError::None) {
        plat::MsgBox(QStringLiteral("Could not read the attributes of ") + dosPath + QStringLiteral(": ") +
                         AttributeFailureText(e) + QStringLiteral("."),
                     48);
        return false;
    }
    file_ = plat::fileIdentityOf(controls::nameBytes(dosPath));
    aread->setValue(plat::has(word, Attr::ReadOnly));
    ahidden->setValue(plat::has(word, Attr::Hidden));
    asystem->setValue(plat::has(word, Attr::System));
    aarchive->setValue(plat::has(word, Attr::Archive));
    return true;
}

// Starts from None, so an empty box means the bit is absent: Read only and Archive ticked give
// ReadOnly | Archive. Other bits that load may have read are not carried over.
Attr Attrib::chosen() const {
    Attr word = Attr::None;
    if (aread->value()) word = word | Attr::ReadOnly;
    if (aarchive->value()) word = word | Attr::Archive;
    if (ahidden->value()) word = word | Attr::Hidden;
    if (asystem->value()) word = word | Attr::System;
    return word;
}

// The question comes whenever Hidden or System is ticked, even if the file had it before. Any
// answer but Yes leaves the dialog open and the file as it was.
void Attrib::setNewClicked() {
    if ((asystem->value() || ahidden->value()) &&
        plat::MsgBox(QStringLiteral("HIDDEN or SYSTEM attributes selected. With HIDDEN or SYSTEM attributes "
                                    "set, the file will be invisible for Tolvane FileManager in the future. "
                                    "Continue?"),
                     36, core::G().programTitle) != plat::IDYES)
        return;
    // The path names the file as stored: no upper-casing that could reach its twin.
    if (const plat::DosError e = plat::setAttributes(controls::nameBytes(path_), chosen(), file_); e != plat::DosError::None) {
        plat::MsgBox(QStringLiteral("Could not set the attributes of ") + path_ + QStringLiteral(": ") +
                         AttributeFailureText(e) + QStringLiteral("."),
                     48);
        // The dialog stays open with its boxes, so the user can choose differently or cancel.
        return;
    }
    close();
}

void OpenFileAttributes(QWidget* opener, const QString& dir, const controls::FileListBox* files) {
    // The current entry counts here, not the selection, so one file is handled even when several
    // are selected.
    const int i = files->listIndex();
    if (i < 0) {
        plat::MsgBox(QStringLiteral("No file selected."), 48, QStringLiteral(""));
        return;
    }
    // Lives on the stack, so each opening starts with fresh boxes, and showModal has to hold this
    // function until the dialog is closed.
    Attrib dialog;
    if (dialog.load(core::WithBackslash(dir) + files->hostName(i))) dialog.showModal(opener);
}

}  // namespace filemgr
