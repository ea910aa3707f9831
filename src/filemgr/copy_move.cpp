/*
 * Lets the user pick a destination and copies or moves the file manager's selected files there,
 * one after another, behind a progress window. An open function checks that something is selected
 * and shows a destination dialog; its start button reaches finishRun, which calls transfer and
 * then reports the count. The two kinds of run share this path and differ through a RunKind. The
 * destination is read from the caption of Label3, so that label has to hold the path with its
 * backslash. The windows outlive a run, so what one run changes in them must be set again.
 */
#include "filemgr/copy_move.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/driveinfo.h"
#include "core/shared.h"
#include "core/state.h"
#include "filemgr/file_manager.h"
#include "filemgr/placement.h"
#include "platform/msgbox.h"
#include "platform/transfer.h"

namespace filemgr {

using controls::CommandButton;
using controls::Label;

namespace {

// Only a count of exactly 1 takes the singular: "Copy" with 1 gives "Copy 1 file to:", with 3 it
// gives "Copy 3 files to:".
QString countLine(const QString& verb, int count) {
    return verb + QLatin1Char(' ') + QString::number(count) +
           (count == 1 ? QStringLiteral(" file to:") : QStringLiteral(" files to:"));
}

// What tells a copy run from a move run.
struct RunKind {
    // Picks run.move or run.copy in transfer, the wording of the failure messages, and whether
    // finishRun reloads the file list.
    bool move;
    const char* sameDirectory;
    const char* verb;       // "copied", "moved"
    const char* one;        // " file has been copied to"
    const char* many;
    const char* oneTitle;   // "File is copied:"
    const char* manyTitle;
};
constexpr RunKind kCopy{false, "You can not copy to the same directory!", "copied", " file has been copied to",
                        " files have been copied to", "File is copied:", "Files are copied:"};
constexpr RunKind kMove{true, "You can not move to the same directory!", "moved", " file has been moved to",
                        " files have been moved to", "File is moved:", "Files are moved:"};

QString lines(std::initializer_list<QString> parts) {
    QStringList l(parts);
    return l.join(core::G().lineBreak);
}

// Handed to run.copy and run.move as their overwrite callback. Only Yes counts as consent;
// whatever else the box returns gives false.
bool askOverwrite(const std::string& target) {
    const QString text = QStringLiteral("The file ") + QString::fromStdString(target) +
                         QStringLiteral(" allready exists.") + core::G().lineBreak +
                         QStringLiteral("Do you wish to write ower the old file?");
    return plat::MsgBox(text, 20) == plat::IDYES;
}

// The destination full, write-protected or gone: the run's own message with the count so far.
void showRunEnded(const RunKind& kind, int done) {
    const QString count = QString::number(done) + QStringLiteral(" file(s) copied.");
    if (kind.move)
        plat::MsgBox(lines({QStringLiteral("Could not move file!"),
                            QStringLiteral("The disk is fullor maybe write-protected."), count}),
                     48);
    else
        plat::MsgBox(lines({QStringLiteral("Could not copy file!"),
                            QStringLiteral("The disk is full, or a file with"),
                            QStringLiteral("the same name exists."), count}),
                     48);
}

// `renamed` is transfer's `renames`, a move within one file system. A move between file systems
// has to copy the data, so it shares the wording of a copy.
void showFileFailed(const RunKind& kind, bool renamed, const QString& source) {
    if (kind.move && renamed)
        plat::MsgBox(lines({QStringLiteral("Error moving ") + source,
                            QStringLiteral("The disk is full or maybe write-protected.")}),
                     48);
    else
        plat::MsgBox(lines({QStringLiteral("Error copying/moving ") + source,
                            QStringLiteral("Existing target file may be read-only, or the disk "
                                           "may be write-protected.")}),
                     48);
}

// A second source with the DOS name of a file this run has just put there (X.TXT after x.txt):
// it stays where it is, and is named.
void showTwinSkipped(const RunKind& kind, const QString& source, const QString& target) {
    const QString verb = QString::fromLatin1(kind.verb);
    plat::MsgBox(source + QStringLiteral(" was not ") + verb + QStringLiteral(": ") + target +
                     QStringLiteral(" has just been ") + verb +
                     QStringLiteral(" there from a file of the same name."),
                 48);
}

// One selected file is already in the destination under another name (a hard link): it is left
// as it is, and the others go on.
void showSameFileSkipped(const RunKind& kind, const QString& source, const QString& target) {
    plat::MsgBox(source + QStringLiteral(" was not ") + QString::fromLatin1(kind.verb) +
                     QStringLiteral(": it is the same file as ") + target + QStringLiteral("."),
                 64);
}

// The host names of the selected entries, in list order.
std::vector<QString> selectedNames(Form12* fm) {
    std::vector<QString> names;
    for (int i = 0; i < fm->File1->listCount(); ++i)
        if (fm->File1->isSelected(i)) names.push_back(fm->File1->hostName(i));
    return names;
}

// Stopped: ended by a file's own message (a write-protected destination), no run message after.
enum class RunEnd { Finished, Ended, Stopped, NotStarted };

// One copy or move run from the file manager's directory into the dialog's; returns the count.
RunEnd transfer(const RunKind& kind, DestinationDialog* d, Form12* fm, int* count) {
    const QString source = core::WithBackslash(fm->File1->path());
    // The label is the only source of the destination here; its trailing backslash lets file names
    // be appended directly.
    const QString dest = d->Label3->caption();
    plat::TransferRun run;
    // Collected once before the run, because events are handled while it goes on and the loop
    // needs a list that stays fixed.
    const std::vector<QString> names = selectedNames(fm);
    // No file has been tried yet, so the count told is 0. finishRun sees Ended and closes the
    // dialog without a closing message.
    if (run.open(controls::nameBytes(source), controls::nameBytes(dest)) != plat::DosError::None) {
        showRunEnded(kind, 0);
        return RunEnd::Ended;
    }
    // One directory, or every file already there under another spelling: nothing is touched.
    // Where only some are, only those are left as they are.
    bool allSame = !names.empty();
    // After the first file that is not the same, the && stops asking: with three names and a miss
    // on the second, the third is not looked at. An empty list starts out false and so never
    // passes as all the same.
    for (const QString& n : names) allSame = allSame && run.targetIsSameFile(controls::nameBytes(n));
    if (run.sameDirectory() || allSame) {
        plat::MsgBox(QString::fromLatin1(kind.sameDirectory), 64);
        // Returned before the progress window opens; the dialog stays up, so another directory can
        // be picked.
        return RunEnd::NotStarted;
    }

    Form25* p = controls::instance<Form25>();
    // Only a move sets its wording here. OpenCopyDialog puts the copy wording back, as both kinds
    // share this one window.
    if (kind.move) {
        p->setCaption(QStringLiteral("Moving files"));
        p->Label3->setCaption(QStringLiteral("Moving:"));
    }
    // Only a copy between file systems takes long enough for a bar.
    const bool renames = kind.move && run.sameFileSystem();
    p->Panel3D1->setVisible(!renames);
    // Has to come before the first showProgress, which relies on the clock and the paint time; it
    // also clears a cancel left from an earlier run.
    p->startRun();
    // The destination dialog stays disabled while this window is up. That matters because
    // showProgress handles events in mid-run: a second press of the start button would otherwise
    // begin a run inside this one.
    p->showFrom(d);
    auto progress = [p](std::int64_t done, std::int64_t total) { p->showProgress(done, total); };
    RunEnd end = RunEnd::Finished;
    for (const QString& n : names) {
        // Reset for each file, so after the run the flag tells about the last file tried, not
        // about the run as a whole.
        core::G().copyFailed = 0;
        p->Label1->setCaption(source + n);
        p->Label2->setCaption(dest + n);
        // Zero of 1 starts the file at 0 percent; a total of 0 would count as 100.
        p->showProgress(0, 1);
        const std::string name = controls::nameBytes(n);
        const plat::FileResult r =
            kind.move ? run.move(name, progress, askOverwrite) : run.copy(name, progress, askOverwrite);
        // A file whose source could not be deleted has still arrived, so it is no failure. A
        // declined or skipped file does set the flag.
        if (r.outcome != plat::Outcome::Done && r.outcome != plat::Outcome::SourceKept)
            core::G().copyFailed = 1;
        switch (r.outcome) {
        case plat::Outcome::Done:
            ++*count;
            break;
        case plat::Outcome::SourceKept:
            plat::MsgBox(QStringLiteral("Could not delete ") + source + n +
                             QStringLiteral(" from its original location. File might be read-only"),
                         0);
            // The target is in place, so the file counts although its source remains.
            ++*count;
            break;
        case plat::Outcome::Failed:
            showFileFailed(kind, renames, source + n);
            break;
        case plat::Outcome::RunEnded:
            // A write-protected destination has its own message; the others end the run with
            // the count so far.
            if (r.error == plat::DosError::WriteProtected) {
                showFileFailed(kind, renames, source + n);
                end = RunEnd::Stopped;
            } else {
                end = RunEnd::Ended;
            }
            // Leaves only the switch; `end` carries the decision to the check behind it, which
            // leaves the loop.
            break;
        case plat::Outcome::WrittenThisRun:
            // The file in the destination may be spelled differently from the source, so its own
            // name is shown where existingTarget finds one, else the source's.
            showTwinSkipped(kind, source + n,
                            dest + controls::nameText(run.existingTarget(name).value_or(name)));
            break;
        case plat::Outcome::SameFile:
            showSameFileSkipped(kind, source + n,
                                dest + controls::nameText(run.existingTarget(name).value_or(name)));
            break;
        // The user kept the old file: no message and no count, and the run goes on.
        case plat::Outcome::Declined:
            break;
        }
        // A cancel is looked at between files, so the current file is dealt with first. It leaves
        // `end` at Finished, and the user still hears what arrived: cancelled during the second of
        // five files, with both done, the run reports 2.
        if (end != RunEnd::Finished || p->cancelRequested()) break;
    }
    // The window is only hidden and comes back for the next run, so the bar is emptied here.
    p->Panel3D1->setFloodPercent(0);
    p->hide();   // the destination dialog is enabled again
    if (end == RunEnd::Ended) showRunEnded(kind, *count);
    return end;
}

// Runs transfer and closes up after it. Finished gets the closing message, also after a cancel or
// with files skipped; Ended and Stopped have had theirs in transfer.
void finishRun(const RunKind& kind, DestinationDialog* d, Form12* fm) {
    int count = 0;
    const RunEnd end = transfer(kind, d, fm, &count);
    if (end == RunEnd::NotStarted) return;   // the dialog stays open
    if (end == RunEnd::Finished) {
        d->activateWindow();
        const QString dest = d->Label3->caption();
        const QString lb = core::G().lineBreak;
        // One file takes the singular in text and title; 0 takes the plural, as in "0 files have
        // been copied to".
        plat::MsgBox(QString::number(count) + QLatin1String(count == 1 ? kind.one : kind.many) + lb +
                         lb + dest,
                     64, QLatin1String(count == 1 ? kind.oneTitle : kind.manyTitle));
    }
    d->hide();   // the file manager is enabled again and has the focus
    // Done after a run that broke off as well, since files moved before that have left the source
    // directory. The refresh comes first, so that selection and totals apply to the new list. A
    // copy changes nothing in the list and leaves the selection alone.
    if (kind.move) {
        fm->File1->refresh();
        fm->File1->setAllSelected(false);
        fm->updateTotals();
    }
}

}  // namespace

// ---- the destination dialogs --------------------------------------------------------------

DestinationDialog::DestinationDialog(const QString& caption, const QString& cancelCaption) {
    // Common to both dialogs; the derived constructor adds the start button. `fm_` is null until
    // openFor, so a run must not be started before that.
    setCaption(caption);
    QWidget* b = body();
    Label2 = placed(new Label(QString(), b), "Label2", 8, 8, 300, 18);
    Drive1 = placed(new controls::DriveListBox(b), "Drive1", 8, 30, 200, 24);
    Dir1 = placed(new controls::DirListBox(b), "Dir1", 8, 58, 200, 160);
    Label1 = placed(new Label(QStringLiteral("Til:"), b), "Label1", 8, 226, 30, 18);
    Label3 = placed(new Label(QString(), b), "Label3", 40, 226, 268, 18);
    Label4 = placed(new Label(QString(), b), "Label4", 8, 248, 300, 18);
    Command2 = placed(new CommandButton(cancelCaption, b), "Command2", 216, 64, 92, 26);
    Command2->setCancel(true);
    // Ties the two lists together. Its signals keep Label3, which transfer reads, and the free
    // space line in step with what is chosen.
    browser_ = new controls::PathBrowser(Drive1, Dir1);
    connect(browser_, &controls::PathBrowser::changed, this, [this] { showDestination(); });
    connect(browser_, &controls::PathBrowser::driveChanged, this, [this] { showFreeSpace(); });
    connect(Dir1, &controls::ListBase::enterPressed, this, [this] { Dir1->openHighlighted(); });
    connect(Command2, &QPushButton::clicked, this, &DestinationDialog::cancelClicked);
    // Read again at each activation, as the free space may have changed while another window was
    // in front.
    connect(this, &controls::Form::activated, this, [this] { showFreeSpace(); });
    setTwipsSize(controls::pixelsToTwips(316), controls::pixelsToTwips(274));
    trimSystemMenu();
    centerForm();
    showDestination();
    showFreeSpace();
}

// Places the button above Cancel and makes it the default. Connecting its click is left to the
// caller.
CommandButton* DestinationDialog::addStartButton(const char* name, const QString& caption) {
    auto* c = placed(new CommandButton(caption, body()), name, 216, 30, 92, 26);
    c->setDefault(true);
    return c;
}

void DestinationDialog::showDestination() { Label3->setCaption(core::WithBackslash(Dir1->path())); }

void DestinationDialog::showFreeSpace() { Label4->setCaption(core::DriveFreeText(Drive1->drive())); }

// `fm_` is what the start button later passes to finishRun. The lists are reread before the two
// lines are filled from them, because the dialog is kept and the disk may have changed since it
// was last open.
void DestinationDialog::openFor(Form12* fm, const QString& verb) {
    fm_ = fm;
    browser_->refresh();
    showDestination();
    showFreeSpace();
    Label2->setCaption(countLine(verb, fm->selectedCount()));
    showFrom(fm);
}

// Hiding keeps the dialog and its lists, so the copy dialog can come up again where it was left.
void DestinationDialog::cancelClicked() { hide(); }


Form14::Form14() : DestinationDialog(QStringLiteral("Copy files"), QStringLiteral("Cancel")) {
    Command1 = addStartButton("Command1", QStringLiteral("&Copy"));
    connect(Command1, &QPushButton::clicked, this, &Form14::copyClicked);
}

void Form14::copyClicked() { finishRun(kCopy, this, fm_); }

Form16::Form16() : DestinationDialog(QStringLiteral("Move files"), QStringLiteral("&Cancel")) {
    Command3 = addStartButton("Command3", QStringLiteral("&Move"));
    connect(Command3, &QPushButton::clicked, this, &Form16::moveClicked);
}

void Form16::moveClicked() { finishRun(kMove, this, fm_); }

// ---- the progress window ------------------------------------------------------------------

Form25::Form25() {
    setCaption(QStringLiteral("Copy files:"));
    QWidget* b = body();
    Label3 = placed(new Label(QStringLiteral("Copying:"), b), "Label3", 8, 8, 360, 18);
    Label1 = placed(new Label(QString(), b), "Label1", 8, 28, 360, 18);
    Label4 = placed(new Label(QStringLiteral("To:"), b), "Label4", 8, 50, 360, 18);
    Label2 = placed(new Label(QString(), b), "Label2", 8, 70, 360, 18);
    Panel3D1 = placed(new controls::Panel3D(b), "Panel3D1", 8, 96, 360, 22);
    Panel3D1->setBevelInner(controls::Panel3D::Bevel::Inset);
    Panel3D1->setFloodType(controls::Panel3D::Flood::LeftToRight);
    Command1 = placed(new CommandButton(QStringLiteral("&Cancel"), b), "Command1", 140, 128, 96, 26);
    // The click arrives through processEvents in showProgress and only sets the flag that transfer
    // reads.
    connect(Command1, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
    setTwipsSize(controls::pixelsToTwips(376), controls::pixelsToTwips(162));
    trimSystemMenu();
    centerForm();
}

void Form25::startRun() {
    cancelRequested_ = false;
    highest_ = 0;
    clock_.start();
    lastPaint_ = -1000;   // the first file shows at once
}

void Form25::showProgress(std::int64_t done, std::int64_t total) {
    // Rounded down: 50 of 200 gives 25, 199 of 200 gives 99. An empty file has a total of 0 and
    // counts as 100, which also avoids dividing by zero; the cap holds if `done` runs past
    // `total`.
    const int percent = total > 0 ? int(std::min<std::int64_t>(100, done * 100 / total)) : 100;
    // Noted ahead of the time check, so a value counts even when its repaint is skipped.
    highest_ = std::max(highest_, percent);
    const qint64 now = clock_.elapsed();
    // Right after startRun the difference is about 0 - (-1000) = 1000 ms, so the first call
    // passes. The last call for a file may be skipped, so the bar need not reach 100.
    if (now - lastPaint_ < 40) return;
    lastPaint_ = now;
    Panel3D1->setFloodPercent(percent);
    QCoreApplication::processEvents();
}

void Form25::closeEvent(QCloseEvent* e) {
    if (refuseClose(e)) return;   // the overwrite question is open
    // transfer still uses the window and hides it itself, so closing it is turned into a cancel.
    e->ignore();
    cancelRequested_ = true;
}

// ---- opening from the file manager -------------------------------------------------------

void OpenCopyDialog(Form12* fm) {
    // Undoes the wording a move run has left in the shared progress window.
    Form25* p = controls::instance<Form25>();
    p->setCaption(QStringLiteral("Copy files:"));
    p->Label3->setCaption(QStringLiteral("Copying:"));
    if (fm->selectedCount() == 0) {
        plat::MsgBox(QStringLiteral("No file selected."), 48, QStringLiteral(""));
        return;
    }
    // Has to be asked before instance, which loads the form. On later openings the dialog keeps
    // the directory used last.
    const bool first = !controls::isLoaded<Form14>();
    Form14* d = controls::instance<Form14>();
    if (first) {   // the first time at the root of the file manager's drive
        d->Drive1->setDrive(fm->Drive1->drive());
        // The first two characters are the drive letter and colon, so a drive text beginning with
        // "C:" gives "C:\".
        d->browser()->setPath(fm->Drive1->drive().left(2) + QStringLiteral("\\"));
    }
    d->openFor(fm, QStringLiteral("Copy"));
}

void OpenMoveDialog(Form12* fm) {
    if (fm->selectedCount() == 0) {
        plat::MsgBox(QStringLiteral("No files selected."), 48, QStringLiteral(""));
        return;
    }
    Form16* d = controls::instance<Form16>();
    // Set at each opening, unlike in the copy dialog, so a move starts from the file manager's
    // current directory. Left unchanged, it ends in the same-directory message.
    d->Drive1->setDrive(fm->Drive1->drive());
    d->browser()->setPath(fm->Dir1->path());
    d->openFor(fm, QStringLiteral("Move"));
}

}  // namespace filemgr
