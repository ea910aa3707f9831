/*
 * Lets the user browse to a text file and load it into the comment editor, save the editor's text
 * under a name, or delete a file. A shared base builds the lists and handles cancel and delete,
 * calling the hooks cancelled and afterDelete so that a dialog can add its own part. Both dialogs
 * begin in the configured comment directory and hide themselves when their work is done. They
 * report back through the editor's methods, which keep its text, file name and saved state
 * together.
 */
#include "archtools/comment_editor_files.h"

#include "archtools/comment_editor.h"
#include "core/atomicwrite.h"
#include "controls/pathbrowser.h"
#include "core/commenttext.h"
#include "core/driveinfo.h"
#include "core/shared.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"

namespace archtools {

namespace {

// A comment file larger than this is no comment: it is refused as unreadable.
constexpr std::size_t kLargestLoad = 16u * 1024u * 1024u;

const QString kNoFile = QStringLiteral("No file selected");

}  // namespace

// Accepts a bare name that stays in the listed directory: no separators, drive colon, wildcards or
// control characters. "notes.txt" passes, while ".txt", the text of an unfilled name box, fails on
// its leading dot.
bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'.')) return false;
    for (QChar c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 32) return false;
    return true;
}

// ---- shared -------------------------------------------------------------------------------------

CommentFileDialog::CommentFileDialog(comment* editor, const QString& caption, const QString& action)
    : editor_(editor) {
    setCaption(caption);
    setTwipsSize(5820, 4380);
    QWidget* b = body();
    File1 = new controls::FileListBox(b);
    controls::setTwipsGeometry(File1, 120, 480, 2535, 2565);
    File1->setPattern(QStringLiteral("*.txt"));
    Drive1 = new controls::DriveListBox(b);
    controls::setTwipsGeometry(Drive1, 2880, 120, 2775, 315);
    Dir1 = new controls::DirListBox(b);
    controls::setTwipsGeometry(Dir1, 2880, 480, 2775, 2565);
    Label2 = new controls::Label(b);
    controls::setTwipsGeometry(Label2, 2880, 3120, 2775, 255);
    Command1 = new controls::CommandButton(action, b);
    controls::setTwipsGeometry(Command1, 120, 3840, 1455, 375);
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    controls::setTwipsGeometry(Command2, 1680, 3840, 1455, 375);
    // Makes this the dialog's cancel button.
    Command2->setCancel(true);
    Command3 = new controls::CommandButton(QStringLiteral("&Delete file"), b);
    controls::setTwipsGeometry(Command3, 4200, 3840, 1455, 375);

    auto* browser = new controls::PathBrowser(Drive1, Dir1, File1);
    connect(browser, &controls::PathBrowser::driveChanged, this,
            [this](const QString& drive, bool) { Label2->setCaption(core::DriveFreeText(drive)); });
    connect(Command2, &QPushButton::clicked, this, &CommentFileDialog::cancelClicked);
    connect(Command3, &QPushButton::clicked, this, &CommentFileDialog::deleteClicked);
    controls::trimSystemMenu(this);
    controls::centerWidget(this);
}

void CommentFileDialog::startInCommentDir() {
    const QString dir = core::G().settings.zipCommentDir;
    Drive1->setDrive(dir.left(2));
    if (!Dir1->setPath(dir)) {
        Drive1->setDrive(QStringLiteral("c:"));
        Dir1->setPath(QStringLiteral("c:\\"));
    }
    // Set directly here, so the file list and the free-space text agree with whichever directory
    // was taken above.
    File1->setPath(Dir1->path());
    Label2->setCaption(core::DriveFreeText(Drive1->drive()));
}

QString CommentFileDialog::pathOf(const QString& name) const {
    return core::WithBackslash(File1->path()) + name;
}

void CommentFileDialog::cancelClicked() {
    // The hook runs before the dialog hides, so the editor's state is settled by the time the
    // caller goes on.
    cancelled();
    hide();
}

void CommentFileDialog::deleteClicked() {
    const int i = File1->listIndex();
    if (i < 0) {
        plat::MsgBox(kNoFile, 64);
        return;
    }
    const QString name = File1->hostName(i);
    if (plat::MsgBox(QStringLiteral("Are you sure you want to delete ") + name, 49) == plat::IDCANCEL)
        return;
    if (plat::deleteFile(pathOf(name).toStdString()) != plat::DosError::None) {
        plat::MsgBox(QStringLiteral("Illegal filename"), 64);
        return;
    }
    // Reached only after the file is really gone; a refused or failed deletion leaves the dialog
    // as it was.
    afterDelete();
    File1->refresh();
}

// ---- "Load ZIP comment" ---------------------------------------------------------------------------

Load2::Load2(comment* editor)
    : CommentFileDialog(editor, QStringLiteral("Load ZIP comment"), QStringLiteral("&Load")) {
    QWidget* b = body();
    Text1 = new controls::TextBox(QStringLiteral("*.txt"), b);
    controls::setTwipsGeometry(Text1, 120, 120, 2535, 315);
    // Starts empty: a name is only there once a file was clicked, so "&Load" without one says so.
    Label3 = new controls::Label(b);
    controls::setTwipsGeometry(Label3, 120, 3120, 2535, 255);
    setTabOrder(Text1, File1);

    connect(Text1, &QLineEdit::textChanged, this, &Load2::patternChanged);
    connect(File1, &controls::ListBase::clicked, this, &Load2::fileClicked);
    connect(File1, &controls::ListBase::doubleClicked, this, &Load2::fileDoubleClicked);
    connect(Command1, &QPushButton::clicked, this, &Load2::loadClicked);
    startInCommentDir();
}

void Load2::patternChanged() { File1->setPattern(Text1->text()); }

void Load2::fileClicked() {
    const int i = File1->listIndex();
    // The label keeps the clicked name, and loadClicked takes the file from there rather than from
    // the list's selection.
    if (i >= 0) Label3->setCaption(File1->hostName(i));
}

void Load2::fileDoubleClicked() {
    fileClicked();
    loadClicked();
}

void Load2::loadClicked() {
    if (Label3->caption().isEmpty()) {
        plat::MsgBox(kNoFile, 64);
        return;
    }
    // The file is read before anything is asked or cleared, so an unreadable one leaves the
    // editor's text untouched.
    const auto bytes = plat::readSmallFile(pathOf(Label3->caption()).toStdString(), kLargestLoad);
    if (!bytes) {
        plat::MsgBox(QStringLiteral("Error"), 64);
        return;
    }
    // Any answer but "Yes" keeps the old text, and the loaded lines go after it. An empty editor
    // is not asked about.
    if (!editor_->text().isEmpty() &&
        plat::MsgBox(QStringLiteral("Clear the old tekst ?"), 36) == plat::IDYES)
        editor_->clearText();
    editor_->appendLines(core::CommentFileLines(QByteArray::fromStdString(*bytes)));
    // Hides only the star. Inserted text has already set the editor's `saved_` to 0, so leaving
    // still brings the question.
    editor_->hideMarker();
    hide();
}

// ---- "Save ZIP comment" ---------------------------------------------------------------------------

Save2::Save2(comment* editor)
    : CommentFileDialog(editor, QStringLiteral("Save ZIP comment"), QStringLiteral("&Save")) {
    QWidget* b = body();
    Text2 = new controls::TextBox(QStringLiteral("*.txt"), b);
    controls::setTwipsGeometry(Text2, 120, 120, 2535, 315);
    Text1 = new controls::TextBox(QStringLiteral(".txt"), b);
    controls::setTwipsGeometry(Text1, 120, 3120, 2535, 315);
    setTabOrder(Text2, File1);

    connect(Text2, &QLineEdit::textChanged, this, &Save2::patternChanged);
    connect(File1, &controls::ListBase::clicked, this, &Save2::fileClicked);
    connect(File1, &controls::ListBase::doubleClicked, this, &Save2::fileDoubleClicked);
    connect(Text1, &controls::TextBox::focusIn, this, &Save2::nameEntered);
    connect(Command1, &QPushButton::clicked, this, &Save2::saveClicked);
    startInCommentDir();
    // Offers the editor's current name, which is "unnamed.txt" until a save has given it another.
    Text1->setText(editor->fileName());
}

void Save2::patternChanged() { File1->setPattern(Text2->text().toLower()); }

void Save2::fileClicked() {
    const int i = File1->listIndex();
    if (i >= 0) Text1->setText(File1->hostName(i));
}

void Save2::fileDoubleClicked() {
    fileClicked();
    saveClicked();
}

void Save2::nameEntered() {
    const int n = Text1->text().size();
    // Selects all but the last four characters, so typing replaces the name and keeps the
    // extension: "unnamed.txt" has 11 characters and the first 7 are selected. For ".txt" nothing
    // is selected.
    if (n >= 4) Text1->select(0, n - 4);
}

bool Save2::saveClicked() {
    const QString name = Text1->text();
    const QByteArray bytes = core::CommentFileBytes(editor_->text());
    // A warning only: the whole text is still written.
    if (bytes.size() > core::kZipCommentLimit)
        plat::MsgBox(QStringLiteral("The text is longer than the 65535 bytes a ZIP comment holds: "
                                    "PKZIP will cut it."),
                     48);
    // Written beside the old file and renamed over it: a full disk leaves the old comment whole.
    // A read-only file is not replaced (the rename would do it behind the attribute's back).
    bool ok = IsPlainFileName(name);
    if (ok) {
        const std::string path = pathOf(name).toStdString();
        const plat::Resolved r = plat::DosWorld::instance().resolve(path);
        plat::Attr attrs = plat::Attr::None;
        // An existing file must have readable attributes and not be read-only. A name that does
        // not resolve is accepted only as FileNotFound, meaning a new file; any other error
        // refuses the save.
        if (r.ok()) ok = plat::getAttributes(path, &attrs) == plat::DosError::None &&
                         !plat::has(attrs, plat::Attr::ReadOnly);
        else ok = r.error == plat::DosError::FileNotFound;
        // The checks stand before the write, so a refused name never reaches the disk.
        ok = ok && core::writeFileAtomically(r.host, bytes);
    }
    if (!ok) {
        plat::MsgBox(QStringLiteral("Illegal filename, or disk is full."), 64);
        // The dialog stays open after a failure, so another name can be tried, and the editor
        // counts as unsaved.
        editor_->saveFailed();
        return false;
    }
    File1->refresh();
    editor_->savedAs(name);
    // The dialog's own flag, separate from the editor's field of the same name that savedAs has
    // just set.
    saved_ = true;
    hide();
    return true;
}

// The deleted file's name is not offered again. IsPlainFileName refuses ".txt", so a new name is
// needed before saving.
void Save2::afterDelete() { Text1->setText(QStringLiteral(".txt")); }

// Leaves the editor's `saved_` alone, so unsaved text is still asked about at the next exit.
void Save2::cancelled() { editor_->saveCancelled(); }

}  // namespace archtools
