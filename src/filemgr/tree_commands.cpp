/*
 * Carries out the file manager's delete, make-directory and rename commands. The menu functions
 * open a dialog, after checking the selection where one is needed; the disk is changed only in
 * that dialog's okClicked, and Cancel merely hides it. QuestionDialog and NameDialog build the
 * shared controls, and their subclasses supply the action. Each okClicked works through fm_, so
 * askFor or openFor must have run before it. After a successful change the lists are reread from
 * disk.
 */
#include "filemgr/tree_commands.h"

#include <QRegularExpression>

#include "core/shared.h"
#include "core/state.h"
#include "filemgr/file_manager.h"
#include "filemgr/placement.h"
#include "platform/entry_ops.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"

namespace filemgr {

using controls::CommandButton;
using controls::Label;

namespace {

// The directory and file lists from disk after a directory came or went.
void rereadLists(Form12* fm) {
    fm->Dir1->refresh();
    fm->File1->refresh();
    fm->updateTotals();
}

}  // namespace

// Splits at both kinds of slash and tests the last name first, then the directories before it.
// "..\x" gives ".." and "x": "x" must be a legal DOS name, while ".." is let through as a
// directory step. An empty part skips the name test only in first place.
bool IsLegalNameOrPath(const QString& text) {
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    if (parts.isEmpty() || !plat::isLegalDosName(parts.last().toStdString())) return false;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() && i == 0) continue;   // "\x": from the root
        if (p == QLatin1String(".") || p == QLatin1String("..")) continue;
        if (!plat::isLegalDosName(p.toStdString())) return false;
    }
    return true;
}

// ---- the two questions --------------------------------------------------------------------

QuestionDialog::QuestionDialog(const QString& caption) {
    setCaption(caption);
    QWidget* b = body();
    Label1 = placed(new Label(QString(), b), "Label1", 8, 8, 300, 40);
    Command1 = placed(new CommandButton(QStringLiteral("&OK"), b), "Command1", 60, 56, 92, 26);
    Command2 = placed(new CommandButton(QStringLiteral("&Cancel"), b), "Command2", 164, 56, 92, 26);
    Command1->setDefault(true);
    Command2->setCancel(true);
    // The virtual okClicked is called at click time, when the object is complete, so the
    // subclass's action runs although the connection is made in the base constructor.
    connect(Command1, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(Command2, &QPushButton::clicked, this, &QWidget::hide);
    setTwipsSize(controls::pixelsToTwips(316), controls::pixelsToTwips(90));
    trimSystemMenu();
    centerForm();
}

// fm_ is set before the dialog shows, because okClicked works on the lists of that file manager.
void QuestionDialog::askFor(Form12* fm, const QString& question) {
    fm_ = fm;
    Label1->setCaption(question);
    showFrom(fm);
}

// Works from the selection at the moment of the click, not from the count in the question. A file
// that cannot be deleted gets its own message, and the loop goes on with the next one.
void Form15::okClicked() {
    const QString dir = core::WithBackslash(fm_->File1->path());
    // File1 is reread only after the loop; a refresh inside it could shift the row numbers and
    // drop the selection still to be worked through.
    for (int i = 0; i < fm_->File1->listCount(); ++i) {
        if (!fm_->File1->isSelected(i)) continue;
        const QString path = dir + fm_->File1->hostName(i);
        if (plat::deleteFile(controls::nameBytes(path)) != plat::DosError::None)
            plat::MsgBox(QStringLiteral("Could not delete ") + path + core::G().lineBreak +
                             QStringLiteral("File may be read-only"),
                         48);
    }
    hide();
    fm_->rereadDrive();   // lists, "0 files selected", "0 bytes selected", the free space
}

// Takes the row that is current in Dir1 at the click. The lists are reread only after a removal
// that succeeded, and the dialog closes in both cases.
void Form17::okClicked() {
    const QString dir = fm_->Dir1->list(fm_->Dir1->listIndex());
    const bool removed = plat::removeDirectoryEntry(dir.toStdString()) == plat::DosError::None;
    if (!removed) plat::MsgBox(QStringLiteral("Directory could not be deleted."), 48, QStringLiteral(""));
    hide();
    if (removed) rereadLists(fm_);
}

void DeleteFilesClicked(Form12* fm) {
    // The count serves only the refusal and the wording: 1 gives "Delete 1 file!", 3 gives "Delete
    // 3 files!".
    const int n = fm->selectedCount();
    if (n == 0) {
        plat::MsgBox(QStringLiteral("No files selected."), 48, QStringLiteral(""));
        return;
    }
    controls::instance<Form15>()->askFor(
        fm, n == 1 ? QStringLiteral("Delete 1 file!")
                   : QStringLiteral("Delete ") + QString::number(n) + QStringLiteral(" files!"));
}

void RemoveDirectoryClicked(Form12* fm) {
    const int i = fm->Dir1->listIndex();
    // -1 means that no row is current; without this test both the question and Form17 would ask
    // Dir1 for row -1.
    if (i == -1) {
        plat::MsgBox(QStringLiteral("Unable to delete current directory."), 64);
        return;
    }
    controls::instance<Form17>()->askFor(fm, QStringLiteral("Delete ") + fm->Dir1->list(i));
}

// ---- the two names ------------------------------------------------------------------------

NameDialog::NameDialog(const QString& caption, const QString& okCaption) {
    setCaption(caption);
    QWidget* b = body();
    Text1 = placed(new controls::TextBox(b), "Text1", 8, 56, 300, 24);
    Command1 = placed(new CommandButton(okCaption, b), "Command1", 60, 88, 92, 26);
    Command2 = placed(new CommandButton(QStringLiteral("&Cancel"), b), "Command2", 164, 88, 92, 26);
    Command1->setDefault(true);
    Command2->setCancel(true);
    connect(Command1, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(Command2, &QPushButton::clicked, this, &QWidget::hide);
    // Text still in the field is selected on entry, so typing replaces it.
    connect(Text1, &controls::TextBox::focusIn, Text1, [this] { Text1->selectAll(); });
    setTwipsSize(controls::pixelsToTwips(316), controls::pixelsToTwips(122));
    trimSystemMenu();
    centerForm();
}

void NameDialog::openFor(Form12* fm) {
    fm_ = fm;
    showFrom(fm);
    // The focus is given once the form is shown, so that the user can type the name at once.
    Text1->setFocus();
}

Form13::Form13() : NameDialog(QStringLiteral("Make directory"), QStringLiteral("&OK")) {
    Label1 = placed(new Label(QStringLiteral("Make directory:"), body()), "Label1", 8, 8, 300, 18);
    Label2 = placed(new Label(QString(), body()), "Label2", 8, 30, 300, 18);
}

void Form13::openFor(Form12* fm) {
    Label2->setCaption(core::WithBackslash(fm->Dir1->path()));
    NameDialog::openFor(fm);   // the name field keeps what a cancelled use left in it
}

void Form13::okClicked() {
    const QString name = Text1->text();
    const QString path = core::WithBackslash(fm_->File1->path()) + name;
    // The && keeps an illegal name away from the disk; both kinds of failure end in the same
    // message.
    const bool made = IsLegalNameOrPath(name) &&
                      plat::makeDirectory(path.toStdString()) == plat::DosError::None;
    if (!made) plat::MsgBox(QStringLiteral("Could NOT create directory!"), 48);
    hide();
    if (made) rereadLists(fm_);
    // Cleared after success and failure alike, so only Cancel leaves a text for the next use.
    Text1->clear();
}

Form22::Form22() : NameDialog(QStringLiteral("Rename file"), QStringLiteral("&Rename")) {
    Label3 = placed(new Label(QStringLiteral("Rename"), body()), "Label3", 8, 8, 60, 18);
    Label1 = placed(new Label(QString(), body()), "Label1", 70, 8, 238, 18);
    Label2 = placed(new Label(QStringLiteral("To:"), body()), "Label2", 8, 32, 60, 18);
}

// Label1 is more than display: okClicked takes the source of the rename from its caption, so
// `file` must be a complete path and must not be shortened to fit.
void Form22::openFor(Form12* fm, const QString& file) {
    Label1->setCaption(file);
    Text1->clear();
    NameDialog::openFor(fm);
}

void Form22::okClicked() {
    const QString name = Text1->text();
    // The typed text is appended to Dir1's path: in "C:\DOCS", "new.txt" becomes
    // "C:\DOCS\new.txt", and "sub\new.txt" names a target in the subdirectory.
    const QString to = core::WithBackslash(fm_->Dir1->path()) + name;
    // A failed rename keeps the dialog open for a corrected name; nothing is ever replaced.
    if (!IsLegalNameOrPath(name) ||
        plat::renameEntry(controls::nameBytes(Label1->caption()), controls::nameBytes(to)) != plat::DosError::None) {
        plat::MsgBox(QStringLiteral("Illegal filename."), 64);
        return;
    }
    hide();
    fm_->rereadDrive();
}

void MakeDirectoryClicked(Form12* fm) { controls::instance<Form13>()->openFor(fm); }

void RenameFileClicked(Form12* fm) {
    if (fm->selectedCount() == 0) {
        plat::MsgBox(QStringLiteral("No files selected."), 64);
        return;
    }
    // The entry with the focus, else the first selected one; never the open directory.
    int i = fm->File1->listIndex();
    // The test i < 0 skips the loop when a row has the focus, and otherwise ends it at the first
    // selected row.
    for (int k = 0; i < 0 && k < fm->File1->listCount(); ++k)
        if (fm->File1->isSelected(k)) i = k;
    if (i < 0) return;
    controls::instance<Form22>()->openFor(fm, core::WithBackslash(fm->Dir1->path()) + fm->File1->hostName(i));
}

}  // namespace filemgr
