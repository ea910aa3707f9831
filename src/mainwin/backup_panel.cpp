// The backup panel "Pkzip:": its controls, the rules between its check boxes, the source file
// list's selection, the option dialogs it opens, and "&Execute" (BackupZip).
#include "mainwin/backup_panel.h"

#include "archtools/comment_file_dialog.h"
#include "core/backupjob.h"
#include "core/jobs.h"
#include "core/state.h"
#include "mainwin/backup_advanced.h"
#include "mainwin/backup_password.h"
#include "mainwin/backup_selectfiles.h"
#include "mainwin/backup_targetname.h"
#include "mainwin/main_window.h"
#include "selection/morefiles.h"

namespace mainwin {

using namespace controls;
using namespace layout;

namespace {

// Only the first character counts, in either case, so "A:" and "b:" are both floppies. An empty
// name gives a null QChar, which equals neither letter, and the answer is false.
bool isFloppyDrive(const QString& drive) {
    const QChar c = drive.isEmpty() ? QChar() : drive.at(0).toLower();
    return c == u'a' || c == u'b';
}

}  // namespace

// The controls have to exist before the rules are connected, because connectRules() passes the
// member pointers straight to connect().
BackupPanel::BackupPanel(QWidget* parent) : Frame3D(QStringLiteral("Pkzip:"), parent) {
    panelFrame(this, "Frame3D1");
    buildControls();
    connectRules();
}

void BackupPanel::buildControls() {
    const char* const sourceNames[3] = {"Drive1", "Dir1", "File1"};
    const char* const archiveNames[3] = {"Drive2", "Dir2", "File2"};
    source = BuildPanelSide(this, true, sourceNames);
    archive = BuildPanelSide(this, false, archiveNames);
    // The named members are second pointers to the widgets held in `source` and `archive`, not
    // widgets of their own; both sets must go on pointing to the same objects.
    Drive1 = source.drive;
    Dir1 = source.dir;
    File1 = source.file;
    Drive2 = archive.drive;
    Dir2 = archive.dir;
    File2 = archive.file;
    // Simple selection stays on in both modes; in single-file mode sourceFileClicked() takes the
    // highlight off again after the click.
    File1->setMultiSelect(MultiSelect::Simple);
    File2->setPattern(QStringLiteral("*.zip"));

    // Text1 and "*.*" leave room for the "+" mark in front of Text2 (Label10(1)).
    Text1 = make<TextBox>(this, "Text1", QStringLiteral("*.*"), kSourceX, kNameY, 100, kRowHeight);
    Command11 = make<CommandButton>(this, "Command11", QStringLiteral("*.*"), kSourceX + 104,
                                    kNameY, 28, kRowHeight);
    Text2 = make<TextBox>(this, "Text2", QStringLiteral("*.ZIP"), kDestX, kNameY, kListWidth,
                          kRowHeight);
    Label11 = make<Label>(this, "Label11", QStringLiteral("0 files selected"), kSourceX, kFreeY,
                          kListWidth, 18);
    Label11->hide();
    Label1 = make<Label>(this, "Label1", kDestX, kFreeY, kListWidth, 18);
    Label10[0] = make<Label>(this, "Label10", QStringLiteral("+"), kSourceX + kListWidth - 12,
                             kCaptionY, 12, 16);
    Label10[1] = make<Label>(this, "Label10", QStringLiteral("+"), kDestX - 12, kNameY + 3, 10, 16);
    for (Label* l : Label10) l->hide();

    Panel3D1 = optionsBackground(this, "Panel3D1", 16, 196);
    Check3D12 = optionRow(Panel3D1, "Check3D12", "&Multiple files", 0);
    Check3D2 = optionRow(Panel3D1, "Check3D2", "&Delete files after backup", 1);
    Check3D14 = optionRow(Panel3D1, "Check3D14", "Add ZIP &comment", 2);
    Check3D13 = optionRow(Panel3D1, "Check3D13", "&Update archive", 3);
    Check3D11 = optionRow(Panel3D1, "Check3D11", "&Store pathnames", 4);
    Check3D3 = optionRow(Panel3D1, "Check3D3", "&Recurse subdirectories", 5);
    Check3D1 = optionRow(Panel3D1, "Check3D1", "&To multiple disks", 6);
    Check3D4 = optionRow(Panel3D1, "Check3D4", "Format d&isks", 7, 18);
    Check3D5 = optionRow(Panel3D1, "Check3D5", "&Verify backup", 8, 18);
    // The starting state is single-file mode without recursion: pathnames ticked and locked, just
    // as multipleFilesClicked() leaves them when that mode returns. "&To multiple disks" is opened
    // by archiveDriveChanged() for a floppy.
    Check3D11->setValue(1);
    for (Check3D* c : {Check3D11, Check3D1, Check3D4, Check3D5}) c->setEnabled(false);

    Panel3D7 = optionsBackground(this, "Panel3D7", 216, 34);
    Command19 = make<CommandButton>(Panel3D7, "Command19", QStringLiteral("+"), 8, 5, 30, 24);
    Command17 = make<CommandButton>(Panel3D7, "Command17", QStringLiteral("-"), 42, 5, 30, 24);
    Command18 = make<CommandButton>(Panel3D7, "Command18", QStringLiteral("More fi&les..."), 76, 5,
                                    kOptionsWidth - 84, 24);
    for (CommandButton* c : {Command19, Command17, Command18}) c->setEnabled(false);

    Panel3D6 = optionsBackground(this, "Panel3D6", 254, 72);
    Command2 = make<CommandButton>(Panel3D6, "Command2", QStringLiteral("&Advanced"), 8, 6, 88, 28);
    Command4 = make<CommandButton>(Panel3D6, "Command4", QStringLiteral("&Execute"), 100, 6,
                                   kOptionsWidth - 108, 28);
    Command5 = make<CommandButton>(Panel3D6, "Command5", QStringLiteral("Tra&nsfer path ->>>>"), 8,
                                   40, kOptionsWidth - 16, 26);
}

void BackupPanel::connectRules() {
    connect(Check3D12, &Check3D::clicked, this, &BackupPanel::multipleFilesClicked);
    connect(Check3D3, &Check3D::clicked, this, &BackupPanel::recurseClicked);
    connect(Check3D1, &Check3D::clicked, this, [this] { setMultiDiskDependents(Check3D1->value() == 1); });
    connect(Check3D14, &Check3D::clicked, this, &BackupPanel::commentClicked);
    connect(File1, &FileListBox::clicked, this, &BackupPanel::sourceFileClicked);
    // A click in the archive list names the archive.
    connect(File2, &FileListBox::clicked, this, [this] { Text2->setText(File2->fileName()); });
    // A name field receiving the focus selects its text; "*.ZIP" keeps its extension out.
    connect(Text1, &TextBox::focusIn, Text1, [this] { Text1->selectAll(); });
    // Selects all but the last four characters, so typing replaces the stem: "*.ZIP" has 5
    // characters and select(0, 1) marks the "*"; "backup.zip" has 10 and the first 6 are marked.
    // Shorter texts are skipped, as the length would turn negative.
    connect(Text2, &TextBox::focusIn, Text2, [this] {
        const int n = int(Text2->text().size());
        if (n >= 4) Text2->select(0, n - 4);
    });
    connect(Command11, &QPushButton::clicked, this, [this] { Text1->setText(QStringLiteral("*.*")); });
    connect(Command19, &QPushButton::clicked, this, [this] { openSelectDialog<Form18>(); });
    connect(Command17, &QPushButton::clicked, this, [this] { openSelectDialog<Form19>(); });
    connect(Command18, &QPushButton::clicked, this,
            [this] { selection::moreFilesDialog().openFrom(window()); });
    connect(Command2, &QPushButton::clicked, this, [this] {
        Form4* f = controls::instance<Form4>();
        f->setEnabled(true);
        f->showFrom(window());
    });
    connect(Command4, &QPushButton::clicked, this, [] { BackupZip(); });
}

// "&Multiple files"
void BackupPanel::multipleFilesClicked() {
    // The extension buttons, "+" marks and counter belong to multiple-file mode, the "*.*" button
    // to single-file mode, so one flag switches them in opposite directions.
    const bool on = Check3D12->value() == 1;
    for (CommandButton* b : {Command19, Command17, Command18}) b->setEnabled(on);
    for (Label* l : Label10) l->setVisible(on);
    Label11->setVisible(on);
    Command11->setEnabled(!on);
    if (on) {
        // Multiple-file mode starts with both path options off and an empty specification,
        // whatever was set before; "&Store pathnames" then becomes a free choice, independent of
        // recursion.
        Check3D11->setValue(0);
        Check3D3->setValue(0);
        Text1->setText(QString());
        Check3D11->setEnabled(true);
    } else {
        Check3D11->setValue(1);
        Text1->setText(QStringLiteral("*.*"));
        // Recursion may have been ticked while several files were chosen. Then "&Store pathnames"
        // stays open, which is the same rule recurseClicked() applies in single-file mode; without
        // recursion it is locked in its ticked state.
        if (Check3D3->value() == 0) Check3D11->setEnabled(false);
    }
    Check3D3->update();
    Check3D11->update();
}

// "&Recurse subdirectories": in single-file mode "&Store pathnames" goes with it.
void BackupPanel::recurseClicked() {
    // With multiple files the box is already open and recursion leaves it alone. Only the enabled
    // state changes here, never the tick.
    if (Check3D12->value() == 0) Check3D11->setEnabled(Check3D3->value() == 1);
}

// "Format d&isks" and "&Verify backup" only with multi-disk; update and comment only without.
void BackupPanel::setMultiDiskDependents(bool multiDisk) {
    // Greying a box keeps its tick, so a choice comes back when the box is opened again. For the
    // same reason inputs() hands on the enabled state of "&Update archive" beside its tick: the
    // tick alone does not tell whether the option applies.
    Check3D4->setEnabled(multiDisk);
    Check3D5->setEnabled(multiDisk);
    Check3D13->setEnabled(!multiDisk);
    Check3D14->setEnabled(!multiDisk);
}

// "Add ZIP &comment": ticking it asks for the comment file.
void BackupPanel::commentClicked() {
    // Unticking ends here, without a dialog and without touching the run's comment file. The
    // callback given to the dialog can take the tick back.
    if (Check3D14->value() != 1) return;
    archtools::Form44::open(window(), [this] { Check3D14->setValue(0); });
}

// A click in the source file list.
void BackupPanel::sourceFileClicked() {
    // The count has to be taken before the selection is cleared further down. The caption is more
    // than display: inputs() passes its text to the job as selectionCounter, so a change of
    // wording reaches that code too.
    const int count = File1->selCount();
    Label11->setCaption(QString::number(count) + QStringLiteral(" files selected."));
    // The default "*.*" would stand for every file beside the one clicked, so it goes; a
    // specification typed by the user stays in multiple-file mode.
    if (Text1->text() == QStringLiteral("*.*")) Text1->setText(QString());
    if (Check3D12->value() == 0) {
        // The name as the disk stores it, so the archive keeps its case.
        const int i = File1->listIndex();
        // An index below 0 means no current entry, and the specification is left as it is.
        if (i >= 0) Text1->setText(File1->hostName(i));
        // In single-file mode the name in Text1 stands for the choice, not the highlight, so no
        // entry stays selected for inputs() to report.
        File1->setAllSelected(false);
    }
}

// The body stands only in this source file, so the template can be used only here. A Dialog type
// needs setFileList(), showFrom() and a Text1 field.
template <class Dialog>
void BackupPanel::openSelectDialog() {
    Dialog* d = controls::instance<Dialog>();
    // The list is handed over before the dialog shows, so it already works on this panel's File1
    // when the user can first act.
    d->setFileList(File1);
    d->showFrom(window());
    d->Text1->setFocus();
}

void BackupPanel::archiveDriveChanged() {
    // Moving from A: to C: greys "&To multiple disks" but keeps its tick, and the dependents
    // switch to the single-disk state. Back on A: the kept tick opens format and verify again and
    // greys update and comment, without a new click.
    if (isFloppyDrive(Drive2->drive())) {
        Check3D1->setEnabled(true);
        if (Check3D1->value() == 1) setMultiDiskDependents(true);
    } else {
        Check3D1->setEnabled(false);
    }
    if (!Check3D1->isEnabled()) setMultiDiskDependents(false);
}

// Changes the caption only; the selection in File1 is not touched.
void BackupPanel::resetSelectionCounter() { Label11->setCaption(QStringLiteral("0 files selected")); }

std::vector<std::pair<const QWidget*, HelpText>> BackupPanel::helpTexts() const {
    // File1 and Text1 carry two texts, the second worded for several files. The keys are pointers
    // to this panel and its children, so the table is valid only while the panel lives.
    return {
        {Check3D1, {"Backup on multiple disks if needed"}},
        {Check3D11, {"Store subdirectory info (needed for restoring with original subdirectories)"}},
        {Check3D12, {"Backup multiple files spread around the hard disk"}},
        {Check3D13, {"Backup only newer or changed files"}},
        {Check3D14, {"Add ZIP comment to ZIP file"}},
        {Check3D2, {"Delete files after they have been backuped"}},
        {Check3D3, {"Also backup subdirectories"}},
        {Check3D4, {"Format the disks used for backup"}},
        {Check3D5, {"Checks backup for errors (Slows down the backup prosses a bit)"}},
        {Command11, {"Backup all files in current directory"}},
        {Command17, {"Unselect files with the same extensions"}},
        {Command18, {"Select more files, spread around on the hard disk"}},
        {Command19, {"Select files with the same extensions"}},
        {Command2, {"Advanced options (password, temporary files and delete files inside an archive...)"}},
        {Command4, {"Start the backup prosses"}},
        {Command5, {"Set destination directory = source directory"}},
        {Dir1, {"Source directory for the files to be backed up"}},
        {Dir2, {"The directory where the archive file is placed"}},
        {File1, {"Select file to back up", "Select files to back up"}},
        {File2, {"Archives in this directory"}},
        {Text1, {"Filespecification for the file(s) to be backed up",
                 "Filespecification for more files to back up"}},
        {Text2, {"Name of the archive"}},
        // the frame and the background panels clear the line
        {this, {""}},
        {Panel3D1, {""}},
        {Panel3D6, {""}},
        {Panel3D7, {""}},
    };
}

// ---- the backup job ---------------------------------------------------------------------------

core::BackupInputs BackupPanel::inputs() const {
    // Everything is copied into one value, so later changes to the controls or the run's options
    // do not reach a job that already holds it.
    core::BackupInputs in;
    in.updateChecked = Check3D13->value() == 1;
    in.updateEnabled = Check3D13->isEnabled();
    in.sourceDrive = Drive1->drive();
    in.sourceDir = Dir1->path();
    in.fileListDir = File1->path();
    const int n = File1->listCount();
    // fileEntries and fileSelected run in parallel: position i in both is row i of File1. The
    // flags are sized first because the loop writes them by index; an empty list leaves both
    // empty.
    in.fileSelected.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        in.fileEntries << File1->hostName(i);   // as stored, so names keep their case
        in.fileSelected[std::size_t(i)] = File1->isSelected(i);
    }
    in.fileSpec = Text1->text();
    in.multipleFiles = Check3D12->value() == 1;
    in.archiveDrive = Drive2->drive();
    in.archiveDir = Dir2->path();
    in.archiveName = Text2->text();
    in.multiDiskChecked = Check3D1->value() == 1;
    in.multiDiskEnabled = Check3D1->isEnabled();
    in.formatChecked = Check3D4->value() == 1;
    in.verifyChecked = Check3D5->value() == 1;
    in.recurseChecked = Check3D3->value() == 1;
    in.storePathsChecked = Check3D11->value() == 1;
    in.deleteAfterChecked = Check3D2->value() == 1;
    // These come from the run's options, not from the dialogs that edit them, so the dialogs need
    // not have been opened.
    const core::SessionOptions& run = core::session();
    in.compression = run.compression;
    in.tempDefaultDrive = run.tempDefaultDrive;
    in.tempDrive = run.tempDrive;
    in.password = run.backupPassword;
    in.passwordRepeat = run.backupPasswordRepeat;
    in.zip20Encryption = run.zip20Encryption;
    in.commentChecked = Check3D14->value() == 1;
    in.commentFile = run.commentFile;
    in.selectionCounter = Label11->caption();
    in.moreFiles = selection::moreFilesEntries();
    return in;
}

core::BackupInputs GatherBackupInputs(Form1& f) { return f.backupPanel()->inputs(); }

void BackupZip() {
    Form1& f = form1();
    BackupPanel& p = *f.backupPanel();
    // The same snapshot serves the checks, the run and the clean-up questions, so all three judge
    // the same choices even though the lists are refreshed in between.
    const core::BackupInputs in = p.inputs();
    switch (core::backupPreflight(in)) {
    case core::BackupStart::Stopped: return;
    case core::BackupStart::AskArchiveName: {
        // An empty answer means the dialog was cancelled or closed, and the job ends with the
        // panel unchanged.
        const QString name = AskTargetFilename(&f, p.Dir1->path());
        if (name.isEmpty()) return;
        p.Text2->setText(name);
        // `in` still holds the refused name, so the job starts over: the second call gathers the
        // inputs again and repeats all checks. The return after it keeps this call from running
        // with the old values.
        BackupZip();
        return;
    }
    case core::BackupStart::Go: break;
    }
    // Without a run the lists, password, ticks and counter stay as they are, ready for another
    // try.
    if (core::runBackupJob(in) != core::BackupRunResult::Ran) return;

    // From here every error is ignored.
    p.Dir1->refresh();
    // The run may have written an archive and, with "&Delete files after backup", removed sources,
    // so both sides are read again.
    p.Dir2->refresh();
    p.File1->refresh();
    p.File2->refresh();
    UpdateFreeSpaceCaptions(f);
    core::showBackupCurrentDirectory();
    core::DeleteResultFile();
    // Each flag clears one thing on its own; what is not flagged stays for the next backup. The
    // counter is reset in any case.
    const core::BackupCleanup c = core::askBackupCleanup(in);
    if (c.clearMoreFiles) selection::moreFilesDialog().clearEntries();
    if (c.clearPassword) ClearBackupPassword();
    if (c.clearDeleteAfter) p.Check3D2->setValue(0);
    p.resetSelectionCounter();
}

}  // namespace mainwin
