// The backup panel "Pkzip:": the rules between its check boxes, the source file list's
// selection, the option dialogs it opens, and "&Execute" (BackupZip).
#include "archtools/form44.h"
#include "controls/controls.h"
#include "core/backupjob.h"
#include "core/jobs.h"
#include "core/state.h"
#include "mainwin/backup_advanced.h"
#include "mainwin/backup_compression.h"
#include "mainwin/backup_job.h"
#include "mainwin/backup_password.h"
#include "mainwin/backup_selectfiles.h"
#include "mainwin/backup_targetname.h"
#include "mainwin/backup_tempfile.h"
#include "mainwin/form1.h"
#include "selection/morefiles.h"

namespace mainwin {

using controls::Check3D;
using controls::CommandButton;

namespace {

// Only the first character decides, in either case, so "A:" and "b:\data" both count. An empty
// string gives a null character that matches neither letter, so an unset drive is handled like a
// hard disk.
bool isFloppyDrive(const QString& drive) {
    const QChar c = drive.isEmpty() ? QChar() : drive.at(0).toLower();
    return c == u'a' || c == u'b';
}

// "&Multiple files"
void multipleFilesClicked(Form1& f) {
    const bool on = f.Check3D12->value() == 1;
    for (CommandButton* b : {f.Command19, f.Command17, f.Command18}) b->setEnabled(on);
    for (controls::Label* l : f.Label10) l->setVisible(on);
    f.Label11->setVisible(on);
    f.Command11->setEnabled(!on);
    // Each mode starts from a known state. Switching on empties the file specification and both
    // path options but leaves "&Store pathnames" free to tick; switching off returns to "*.*" with
    // pathnames stored.
    if (on) {
        f.Check3D11->setValue(0);
        f.Check3D3->setValue(0);
        f.Text1->setText(QString());
        f.Check3D11->setEnabled(true);
    } else {
        f.Check3D11->setValue(1);
        f.Text1->setText(QStringLiteral("*.*"));
        // The box stays ticked while greyed out, and GatherBackupInputs reads its value without
        // looking at the enabled state, so pathnames are still requested for the job.
        if (f.Check3D3->value() == 0) f.Check3D11->setEnabled(false);
    }
    f.Check3D3->update();
    f.Check3D11->update();
}

// "&Recurse subdirectories": in single-file mode "&Store pathnames" goes with it.
void recurseClicked(Form1& f) {
    // Only the enabled state follows the recursion box; the tick is left alone. In multiple-files
    // mode nothing happens here, because multipleFilesClicked has already enabled the box.
    if (f.Check3D12->value() == 0) f.Check3D11->setEnabled(f.Check3D3->value() == 1);
}

// "Format d&isks" and "&Verify backup" only with multi-disk; update and comment only without.
void setMultiDiskDependents(Form1& f, bool multiDisk) {
    // Ticks survive the disabling, so a greyed box can still read 1. For "update"
    // GatherBackupInputs therefore hands over the enabled state next to the value.
    f.Check3D4->setEnabled(multiDisk);
    f.Check3D5->setEnabled(multiDisk);
    f.Check3D13->setEnabled(!multiDisk);
    f.Check3D14->setEnabled(!multiDisk);
}

// "&To multiple disks"
void multiDiskClicked(Form1& f) { setMultiDiskDependents(f, f.Check3D1->value() == 1); }

// "Add ZIP &comment": ticking it asks for the comment file.
void commentClicked(Form1& f) {
    // Unticking needs no dialog. The callback given to the dialog takes the tick back, so the box
    // does not claim a comment that was not chosen.
    if (f.Check3D14->value() != 1) return;
    archtools::Form44::open(&f, [&f] { f.Check3D14->setValue(0); });
}

// A click in the source file list.
void sourceFileClicked(Form1& f) {
    // The count is taken before single-file mode drops the selection below, so one clicked file
    // still gives "1 files selected." there.
    const int count = f.File1->selCount();
    f.Label11->setCaption(QString::number(count) + QStringLiteral(" files selected."));
    // The catch-all gives way as soon as a file is picked, in both modes; any other typed
    // specification is kept in multiple-files mode.
    if (f.Text1->text() == QStringLiteral("*.*")) f.Text1->setText(QString());
    if (f.Check3D12->value() == 0) {
        // The name as the disk stores it, so the archive keeps its case.
        const int i = f.File1->listIndex();
        // A negative index means no current row, and the text is then left as it is. The name has
        // to be fetched before the selection is cleared.
        if (i >= 0) f.Text1->setText(f.File1->hostName(i));
        f.File1->setAllSelected(false);
    }
}

// Works for any dialog class with setFileList, showFrom and a Text1. The dialog receives the
// panel's own list by pointer, before it is shown; the focus is set last, on the visible window.
template <class Dialog>
void openSelectDialog(Form1& f) {
    Dialog* d = controls::instance<Dialog>();
    d->setFileList(f.File1);
    d->showFrom(&f);
    d->Text1->setFocus();
}

}  // namespace

// To be called once per window: Qt keeps duplicate connections, so a second call would run each
// handler twice per click.
void Form1::connectBackupPanel() {
    connect(Check3D12, &Check3D::clicked, this, [this] { multipleFilesClicked(*this); });
    connect(Check3D3, &Check3D::clicked, this, [this] { recurseClicked(*this); });
    connect(Check3D1, &Check3D::clicked, this, [this] { multiDiskClicked(*this); });
    connect(Check3D14, &Check3D::clicked, this, [this] { commentClicked(*this); });
    connect(File1, &controls::FileListBox::clicked, this, [this] { sourceFileClicked(*this); });
    connect(Command11, &QPushButton::clicked, this, [this] { Text1->setText(QStringLiteral("*.*")); });
    connect(Command19, &QPushButton::clicked, this, [this] { openSelectDialog<Form18>(*this); });
    connect(Command17, &QPushButton::clicked, this, [this] { openSelectDialog<Form19>(*this); });
    connect(Command18, &QPushButton::clicked, this,
            [this] { selection::moreFilesDialog().openFrom(this); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        Form4* f = controls::instance<Form4>();
        f->setEnabled(true);
        f->showFrom(this);
    });
    connect(Command4, &QPushButton::clicked, this, [] { BackupZip(); });
}

// Drive2's change steps end here: "&To multiple disks" only for an archive on A: or B:.
void Form1::archiveDriveChanged() {
    if (isFloppyDrive(Drive2->drive())) {
        Check3D1->setEnabled(true);
        // Returning to a floppy drive restores the dependents of a tick that survived. Example:
        // ticked on A:, then C: disables the box and resets the dependents, then A: again enables
        // the box and arrives here with value 1.
        if (Check3D1->value() == 1) setMultiDiskDependents(*this, true);
    } else {
        Check3D1->setEnabled(false);
    }
    if (!Check3D1->isEnabled()) setMultiDiskDependents(*this, false);
}

// ---- the backup job ---------------------------------------------------------------------------

core::BackupInputs GatherBackupInputs(Form1& f) {
    // Copies the panel and the session options into one value, so the preflight, the job and the
    // cleanup questions in BackupZip all work from the same state.
    core::BackupInputs in;
    in.updateChecked = f.Check3D13->value() == 1;
    in.updateEnabled = f.Check3D13->isEnabled();
    in.sourceDrive = f.Drive1->drive();
    in.sourceDir = f.Dir1->path();
    in.fileListDir = f.File1->path();
    const int n = f.File1->listCount();
    // fileSelected and fileEntries run in parallel: index i in both is row i of the list. An empty
    // list leaves both empty.
    in.fileSelected.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        in.fileEntries << f.File1->hostName(i);   // as stored, so names keep their case
        in.fileSelected[std::size_t(i)] = f.File1->isSelected(i);
    }
    in.fileSpec = f.Text1->text();
    in.multipleFiles = f.Check3D12->value() == 1;
    in.archiveDrive = f.Drive2->drive();
    in.archiveDir = f.Dir2->path();
    in.archiveName = f.Text2->text();
    in.multiDiskChecked = f.Check3D1->value() == 1;
    in.multiDiskEnabled = f.Check3D1->isEnabled();
    in.formatChecked = f.Check3D4->value() == 1;
    in.verifyChecked = f.Check3D5->value() == 1;
    in.recurseChecked = f.Check3D3->value() == 1;
    in.storePathsChecked = f.Check3D11->value() == 1;
    in.deleteAfterChecked = f.Check3D2->value() == 1;
    // These choices have no control on the panel; they are read from the session at the moment of
    // the call.
    const core::SessionOptions& run = core::session();
    in.compression = run.compression;
    in.tempDefaultDrive = run.tempDefaultDrive;
    in.tempDrive = run.tempDrive;
    in.password = run.backupPassword;
    in.passwordRepeat = run.backupPasswordRepeat;
    in.commentChecked = f.Check3D14->value() == 1;
    in.commentFile = run.commentFile;
    in.selectionCounter = f.Label11->caption();
    in.moreFiles = selection::moreFilesEntries();
    return in;
}

void BackupZip() {
    Form1& f = form1();
    const core::BackupInputs in = GatherBackupInputs(f);
    // Three ways on: stop silently, ask for a missing archive name, or fall through to the job.
    switch (core::backupPreflight(in)) {
    case core::BackupStart::Stopped: return;
    case core::BackupStart::AskArchiveName: {
        const QString name = AskTargetFilename(&f, f.Dir1->path());
        if (name.isEmpty()) return;
        f.Text2->setText(name);
        // The snapshot still holds the old name, so the procedure starts over and gathers and
        // checks everything again. The return after it keeps this outer call from running the job
        // a second time with stale inputs.
        BackupZip();
        return;
    }
    case core::BackupStart::Go: break;
    }
    // Without a run, the lists, the password and the ticks stay as they were, ready for another
    // try.
    if (core::runBackupJob(in) != core::BackupRunResult::Ran) return;

    // From here every error is ignored.
    f.Dir1->refresh();
    f.Dir2->refresh();
    f.File1->refresh();
    f.File2->refresh();
    UpdateFreeSpaceCaptions(f);
    core::showBackupCurrentDirectory();
    core::DeleteResultFile();
    // The questions are based on the snapshot from before the job, not on the panel as it is now.
    // Each answer clears its own item independently of the others.
    const core::BackupCleanup c = core::askBackupCleanup(in);
    if (c.clearMoreFiles) selection::moreFilesDialog().clearEntries();
    if (c.clearPassword) ClearBackupPassword();
    if (c.clearDeleteAfter) f.Check3D2->setValue(0);
    f.Label11->setCaption(QStringLiteral("0 files selected"));
}

}  // namespace mainwin
