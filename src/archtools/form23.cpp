/*
 * Restores chosen members of one archive in two steps. listArchive runs a job that writes the
 * member names to a list file, reads that file and fills the list box; restoreClicked writes the
 * selected names to a second list file and runs the extraction from it. raw_ holds the names as
 * the bytes that were read and runs parallel to the rows of the box, so a row number finds the
 * name to write back. The host remembered by the first step supplies the options for the second.
 */
#include "form23.h"

#include "core/exittables.h"
#include "core/jobs.h"
#include "core/shared.h"
#include "core/state.h"
#include "memberlist.h"
#include "memberlistbox.h"
#include "patterndialog.h"
#include "platform/msgbox.h"

namespace archtools {

namespace {

// The empty test must stay first, because front() needs at least one character. "*.zip" and a name
// with a leading space count as no archive.
bool noArchiveNamed(const QString& name) {
    return name.isEmpty() || name.front() == QLatin1Char('*') || name.front() == QLatin1Char(' ');
}

}  // namespace

Form23::Form23() {
    setCaption(QStringLiteral("Restore"));
    setTwipsSize(6390, 5235);
    QWidget* b = body();
    Label2 = new controls::Label(b);
    controls::setTwipsGeometry(Label2, 120, 120, 6150, 255);
    List1 = new MemberListBox(b);
    controls::setTwipsGeometry(List1, 120, 480, 4455, 4215);
    Label1 = new controls::Label(QStringLiteral("0 files selected"), b);
    controls::setTwipsGeometry(Label1, 120, 4800, 4455, 255);
    Command2 = new controls::CommandButton(QStringLiteral("&Restore"), b);
    controls::setTwipsGeometry(Command2, 4800, 480, 1455, 375);
    Command1 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    controls::setTwipsGeometry(Command1, 4800, 960, 1455, 375);
    Command1->setCancel(true);
    Command3 = new controls::CommandButton(QStringLiteral("+"), b);
    controls::setTwipsGeometry(Command3, 4800, 1680, 615, 375);
    Command4 = new controls::CommandButton(QStringLiteral("-"), b);
    controls::setTwipsGeometry(Command4, 5640, 1680, 615, 375);

    connect(Command2, &QPushButton::clicked, this, &Form23::restoreClicked);
    connect(Command1, &QPushButton::clicked, this, &Form23::cancelClicked);
    connect(Command3, &QPushButton::clicked, this, &Form23::plusClicked);
    connect(Command4, &QPushButton::clicked, this, &Form23::minusClicked);
    connect(List1, &controls::ListBase::clicked, this, &Form23::listClicked);

    core::TrimSystemMenu(this);
    core::CenterForm(this);
}

// Only 1 takes the singular; 0 gives "0 files selected."
QString Form23::counterText(int selected) {
    if (selected == 1) return QStringLiteral("1 file selected.");
    return QString::number(selected) + QStringLiteral(" files selected.");
}

bool Form23::listArchive(PartialRestoreHost& host) {
    const RestoreOptions o = host.restoreOptions();
    if (noArchiveNamed(o.archiveName)) {
        plat::MsgBox(QStringLiteral("No file selected."), 48);
        return false;
    }
    // Tested before DeleteListFile, since a running job may still need the list file that would be
    // deleted.
    if (core::G().jobBusy) {
        core::ShowJobBusy();
        return false;
    }
    // Only the address is kept, and restoreClicked goes through it later, so the host must outlive
    // the use of this dialog.
    host_ = &host;
    Label1->setCaption(QStringLiteral("0 files selected"));
    core::DeleteListFile();

    core::JobSpec spec = restoreListingJob(o.sourceDir, o.archiveName);
    spec.checkBusy = false;        // tested above, before the list file is touched
    spec.deleteResult = false;     // a row that stops leaves it in place
    spec.onFailure = core::JobSpec::OnFailure::MessageOnly;
    const core::JobResult r = core::RunDosJob(spec);
    if (!r.done()) return false;
    // A row that goes on can still have shown a message: code 2 reports the ZIP error and the list
    // is read all the same, while code 9 ends here with the dialog unopened.
    if (core::ShowExitMessage(restoreListingTable(), r.code) != core::Then::GoOn) return false;
    // With deleteResult off the job does not remove this file, so the path that goes on does it
    // here.
    core::DeleteResultFile();

    List1->clear();
    // Emptied together with the box, so that rows and names stay in step even when the reading
    // below fails.
    raw_.clear();
    std::optional<MemberList> list = readMemberList(kMemberListFile);
    // No list comes back when the file is missing, unreadable or empty; all three give this
    // message.
    if (!list) {
        plat::MsgBox(o.archiveName + QStringLiteral(" does not exist."), 48);
        return false;
    }
    // Moving raw out leaves list->shown untouched for the next line. Both have one entry for each
    // line, in the same order.
    raw_ = std::move(list->raw);
    List1->setEntries(list->shown);
    Label2->setCaption(o.archiveName + QStringLiteral(" contains ") +
                       QString::number(List1->listCount()) + QStringLiteral(" file(s)."));
    showFrom(host.mainWindow());
    return true;
}

void Form23::listClicked() { Label1->setCaption(counterText(List1->selCount())); }

void Form23::restoreClicked() {
    if (core::G().jobBusy) {
        core::ShowJobBusy();
        return;
    }
    const std::vector<int> rows = List1->selectedRows();
    // Runs before the test for an empty selection, so with nothing picked an empty file is
    // written, and a failure to write is reported ahead of "No file selected."
    if (!writeSelectionList(kSelectionListFile, raw_, rows)) {
        core::ErrorBeep();
        plat::MsgBox(QStringLiteral("Can not write c:\\tvn2.tmp!"), 48);
        return;
    }
    if (rows.empty()) {
        plat::MsgBox(QStringLiteral("No file selected."), 64);
        return;
    }
    if (!host_) return;
    // Asked for again, so the password and destination are those of this moment. The archive must
    // still be the listed one, as the names in raw_ came from it.
    const RestoreOptions o = host_->restoreOptions();
    core::JobSpec spec = restoreExtractJob(o);
    spec.checkBusy = false;        // tested above
    const core::JobResult r = core::RunDosJob(spec);
    if (!r.done()) return;         // beep and message given; the dialog stays open
    // The answer is not needed: each row of the extraction table goes on. The password question
    // and the refresh therefore also follow an error code, after which some files may already be
    // on the disk.
    core::ShowExitMessage(restoreExtractTable(), r.code);
    if (!o.password.isEmpty() &&
        plat::MsgBox(QStringLiteral("Clear password?"), 36) == plat::IDYES)
        host_->clearPassword();
    host_->refreshAfterRestore();
    hide();                        // the form base enables and focuses the main window
}

void Form23::cancelClicked() { hide(); }

void Form23::plusClicked() { controls::instance<Form29>()->openFor(this, List1); }

void Form23::minusClicked() { controls::instance<Form28>()->openFor(this, List1); }

bool RestorePartsOfFile(PartialRestoreHost& host) {
    return controls::instance<Form23>()->listArchive(host);
}

}  // namespace archtools
