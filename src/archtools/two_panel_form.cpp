/*
 * Builds the layout of two file panels and handles what its dialogs have in common: choosing
 * names, copying the path across, deleting, refreshing and closing. A click in the source list is
 * passed on to the subclass, a click in the destination list puts the name into Text2, and the run
 * button is left for the subclass to connect. Deleting and closing are refused while a job runs.
 * The two free functions at the end let a dialog recognise a file its job wrote and give it the
 * chosen name.
 */
#include "archtools/two_panel_form.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/driveinfo.h"
#include "core/jobs.h"
#include "core/shared.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"

namespace archtools {

namespace {

// One side: the frame at `left`, its pattern label, drive, directory and file lists.
controls::Frame3D* buildSide(QWidget* body, int left, controls::Label** pattern,
                             controls::DriveListBox** drive, controls::DirListBox** dir,
                             controls::FileListBox** file) {
    // The lists are children of the frame, which deletes them with itself. In twips the two frames
    // start at 120 and 4200 and are 3960 wide: the first ends at 4080, a gap of 120 before the
    // second, and the second at 8160, which leaves 120 of the form's 8280.
    auto* frame = new controls::Frame3D(body);
    controls::setTwipsGeometry(frame, left, 60, 3960, 4620);
    *pattern = new controls::Label(frame);
    controls::setTwipsGeometry(*pattern, 120, 300, 3600, 255);
    *drive = new controls::DriveListBox(frame);
    controls::setTwipsGeometry(*drive, 120, 600, 3600, 315);
    *dir = new controls::DirListBox(frame);
    controls::setTwipsGeometry(*dir, 120, 1000, 3600, 1575);
    *file = new controls::FileListBox(frame);
    controls::setTwipsGeometry(*file, 120, 2650, 3600, 1455);
    return frame;
}

}  // namespace

TwoPanelForm::TwoPanelForm(const QString& caption, const QString& runCaption) {
    setCaption(caption);
    setTwipsSize(8280, 5820);
    QWidget* b = body();

    Frame3D1 = buildSide(b, 120, &Label1, &Drive1, &Dir1, &File1);
    Label2 = new controls::Label(Frame3D1);
    controls::setTwipsGeometry(Label2, 120, 4200, 3600, 255);

    Frame3D2 = buildSide(b, 4200, &Label3, &Drive2, &Dir2, &File2);
    Label3->setCaption(QStringLiteral("*.zip; *.exe"));
    File2->setPattern(QStringLiteral("*.zip;*.exe"));
    Text2 = new controls::TextBox(Frame3D2);
    controls::setTwipsGeometry(Text2, 120, 4170, 1935, 315);
    Label4 = new controls::Label(Frame3D2);
    controls::setTwipsGeometry(Label4, 2160, 4200, 1680, 255);

    Command15 = new controls::CommandButton(QStringLiteral("Tran&sfer path ->>>>"), b);
    controls::setTwipsGeometry(Command15, 2280, 4800, 2040, 375);
    Command4 = new controls::CommandButton(QStringLiteral("De&lete file"), b);
    controls::setTwipsGeometry(Command4, 120, 4800, 1335, 375);
    Command3 = new controls::CommandButton(QStringLiteral("&Delete file"), b);
    controls::setTwipsGeometry(Command3, 4440, 4800, 1335, 375);
    Command1 = new controls::CommandButton(runCaption, b);
    controls::setTwipsGeometry(Command1, 5400, 5280, 1335, 375);
    Command2 = new controls::CommandButton(QStringLiteral("Exit"), b);
    controls::setTwipsGeometry(Command2, 6840, 5280, 1335, 375);
    Command2->setCancel(true);

    source_ = new controls::PathBrowser(Drive1, Dir1, File1);
    destination_ = new controls::PathBrowser(Drive2, Dir2, File2);
    connect(destination_, &controls::PathBrowser::driveChanged, this, &TwoPanelForm::refreshFreeSpace);
    connect(File1, &controls::ListBase::clicked, this, &TwoPanelForm::sourceListClicked);
    connect(File2, &controls::ListBase::clicked, this, &TwoPanelForm::destinationListClicked);
    connect(File1, &controls::ListBase::doubleClicked, source_, &controls::PathBrowser::refresh);
    connect(File2, &controls::ListBase::doubleClicked, destination_, &controls::PathBrowser::refresh);
    // Only the part before the extension is selected: for GAMES.EXE, nine characters, the first
    // five, so typing replaces the name and keeps ".EXE".
    connect(Text2, &controls::TextBox::focusIn, Text2, [this] {
        const int n = Text2->text().size();
        if (n >= 4) Text2->select(0, n - 4);
    });
    connect(Command15, &QPushButton::clicked, this, &TwoPanelForm::transferPathClicked);
    connect(Command3, &QPushButton::clicked, this, &TwoPanelForm::deleteDestinationClicked);
    connect(Command4, &QPushButton::clicked, this, &TwoPanelForm::deleteSourceClicked);
    connect(Command2, &QPushButton::clicked, this, &TwoPanelForm::exitClicked);
    connect(this, &controls::Form::activated, this, &TwoPanelForm::refreshFreeSpace);
    // However it is closed, the dialog goes (once its job's steps are done: a close waits for them).
    connect(this, &controls::Form::closed, this, &QObject::deleteLater);

    controls::trimSystemMenu(this);
    controls::centerWidget(this);
    refreshFreeSpace();
    Dir1->setPath(QStringLiteral("\\"));
    Dir2->setPath(QStringLiteral("\\"));
}

void TwoPanelForm::openOver(QWidget* mainWindow) {
    // Set before the window is shown: Qt applies a new modality to a visible window only once it
    // has been hidden and shown again.
    setWindowModality(Qt::ApplicationModal);
    showFrom(mainWindow);
}

QString TwoPanelForm::sourceDir() const { return core::WithBackslash(Dir1->path()); }
QString TwoPanelForm::destinationDir() const { return core::WithBackslash(Dir2->path()); }

void TwoPanelForm::refreshFreeSpace() { Label4->setCaption(core::DriveFreeText(Drive2->drive())); }

void TwoPanelForm::refreshLists() {
    File1->refresh();
    File2->refresh();
    refreshFreeSpace();
}

void TwoPanelForm::sourceListClicked() {
    const QString name = File1->fileName();
    // Without an entry there is nothing to take over; an empty name passed on would, in Zip2exe,
    // put a bare ".exe" into Text2.
    if (!name.isEmpty()) sourceClicked(name);
}

void TwoPanelForm::destinationListClicked() {
    const QString name = File2->fileName();
    if (!name.isEmpty()) Text2->setText(name);
}

void TwoPanelForm::transferPathClicked() {
    // The drive goes first: its change also moves the directory list, which would undo a path set
    // before it.
    Drive2->setDrive(Drive1->drive());
    Dir2->setPath(Dir1->path());
}

// Looks at the highlighted entry, not at the disk: an existing file whose name was typed by hand
// gives true with *asked false, which tells the caller that no question was put. *asked is set
// even when the answer is Cancel.
bool TwoPanelForm::confirmSelectedOverwrite(bool* asked) {
    *asked = false;
    if (File2->fileName().isEmpty() || File2->fileName() != Text2->text()) return true;
    *asked = true;
    return plat::MsgBox(QStringLiteral("Overwrite ") + Text2->text(), 17) != plat::IDCANCEL;
}

bool TwoPanelForm::destinationHas(const QString& name) const {
    return plat::fileExists((destinationDir() + name).toStdString());
}

void TwoPanelForm::refuseName(const QString& text, int style) {
    plat::MsgBox(text, style);
    Text2->setFocus();
}

// The empty name is stopped first, since the path would then be the directory itself. On false,
// whatever the reason, both callers return with their lists and names unchanged.
bool TwoPanelForm::deleteAsked(const QString& dir, const QString& name) {
    if (name.isEmpty()) {
        plat::MsgBox(QStringLiteral("No file selected."), 64);
        return false;
    }
    // The running job may be reading or writing this very file.
    if (core::RefuseIfBusy()) return false;
    if (plat::MsgBox(QStringLiteral("Delete ") + name + QStringLiteral("?"), 36) == plat::IDNO)
        return false;
    if (plat::deleteFile((dir + name).toStdString()) != plat::DosError::None) {
        plat::MsgBox(deleteFailedText(dir, name), 64);
        return false;
    }
    return true;
}

void TwoPanelForm::deleteDestinationClicked() {
    if (!deleteAsked(destinationDir(), Text2->text())) return;
    refreshLists();
    Text2->clear();
}

void TwoPanelForm::deleteSourceClicked() {
    if (!deleteAsked(sourceDir(), Label2->caption())) return;
    // Both panels may show the same directory, as after "Tran&sfer path", so the deleted file has
    // to leave both lists.
    File1->refresh();
    File2->refresh();
    // sourceName() reads this label, so a run started afterwards finds no source instead of the
    // deleted name.
    Label2->setCaption(QString());
}

// Not while a job runs: its steps after the wait still need the dialog.
void TwoPanelForm::exitClicked() {
    if (core::RefuseIfBusy()) return;
    hide();
}

void TwoPanelForm::reject() { exitClicked(); }


// The DOS path is resolved to the host's, and a directory or other non-regular file counts as no
// file. The time becomes one number of nanoseconds: 5 s and 20 ns give 5000000020. A file replaced
// by another one differs in its inode, one rewritten in place in its time.
std::optional<FileStamp> stampOf(const QString& dir, const QString& name) {
    const plat::Resolved r =
        plat::DosWorld::instance().resolve((core::WithBackslash(dir) + name).toStdString());
    struct stat st {};
    if (!r.ok() || ::stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

bool renameInDirectory(const QString& dir, const QString& from, const QString& to, bool replace) {
    const std::string f = (core::WithBackslash(dir) + from).toStdString();
    const std::string t = (core::WithBackslash(dir) + to).toStdString();
    if (!replace) return plat::renameFile(f, t) == plat::DosError::None;
    const auto& world = plat::DosWorld::instance();
    const plat::Resolved src = world.resolve(f);
    if (!src.ok()) return false;
    const plat::Resolved dst = world.resolve(t);
    // A target that does not exist yet is accepted: the host path in the result is still used for
    // the rename below. Any other error ends the attempt.
    if (!dst.ok() && dst.error != plat::DosError::FileNotFound) return false;
    // A read-only file (no owner write bit, as the attributes show it) is not replaced, as DOS
    // would not write over it; not even where the user could write it anyway (root).
    struct stat st {};
    if (dst.ok() && (::stat(dst.host.c_str(), &st) != 0 || !(st.st_mode & S_IWUSR))) return false;
    // On the host, rename() puts the new file in the place of an old one in a single step, so a
    // failure leaves the old target as it was.
    return std::rename(src.host.c_str(), dst.host.c_str()) == 0;
}

}  // namespace archtools
