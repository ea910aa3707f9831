/*
 * Runs a partial restore in two steps that share raw_, List1 and host_. The first lists the
 * archive, reads the listing into the window and shows it; the second writes the selected rows to
 * the selection list and runs the extraction. host_ is set in the listing step and must outlive
 * the open dialog, since the extraction asks it for the options again.
 */
#include "partial_restore.h"

#include "core/archivers.h"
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

// A pattern such as "*.zip" or a name starting with a blank counts as no archive. The empty test
// has to come first, because front() needs at least one character.
bool noArchiveNamed(const QString& name) {
    return name.isEmpty() || name.front() == QLatin1Char('*') || name.front() == QLatin1Char(' ');
}

}  // namespace

Form23::Form23() : MemberListDialog(QStringLiteral("Restore"), QStringLiteral("&Restore")) {
    connect(Command2, &QPushButton::clicked, this, &Form23::restoreClicked);
    connect(Command1, &QPushButton::clicked, this, &Form23::cancelClicked);
    connect(Command3, &QPushButton::clicked, this, &Form23::plusClicked);
    connect(Command4, &QPushButton::clicked, this, &Form23::minusClicked);
    connect(List1, &controls::ListBase::clicked, this, &Form23::listClicked);
}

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
    // Before the list file is touched.
    if (core::RefuseIfBusy()) return false;
    host_ = &host;
    Label1->setCaption(QStringLiteral("0 files selected"));
    // The earlier listing goes before the job starts, so a run that writes none cannot have old
    // names taken for this archive's members.
    core::DeleteListFile();

    core::JobSpec spec = core::ZipRestorer().listJob(o.sourceDir, o.archiveName);
    spec.deleteResult = false;     // a row that stops leaves it in place
    core::JobPresentation how;
    how.table = &restoreListingTable();
    how.onFailure = core::OnFailure::MessageOnly;
    if (core::PresentOutcome(core::RunJob(spec), how) != core::Then::GoOn) return false;
    // With deleteResult off, the job leaves the result file behind, so the path that goes on has
    // to remove it here.
    core::DeleteResultFile();

    List1->clear();
    raw_.clear();
    std::optional<MemberList> list = readMemberList(kMemberListFile);
    if (!list) {
        plat::MsgBox(o.archiveName + QStringLiteral(" does not exist."), 48);
        return false;
    }
    // Only the raw half is moved out; list->shown stays intact for the next line. Both halves come
    // from one MemberList, which keeps row i of List1 equal to raw_[i].
    raw_ = std::move(list->raw);
    List1->setEntries(list->shown);
    Label2->setCaption(o.archiveName + QStringLiteral(" contains ") +
                       QString::number(List1->listCount()) + QStringLiteral(" file(s)."));
    showFrom(host.mainWindow());
    return true;
}

void Form23::listClicked() { Label1->setCaption(counterText(List1->selCount())); }

void Form23::restoreClicked() {
    // Before the list file is touched.
    if (core::RefuseIfBusy()) return;
    const std::vector<int> rows = List1->selectedRows();
    if (!writeSelectedMembers(rows)) return;
    // Tested only after the write, so an empty selection still passes through
    // writeSelectedMembers; the return keeps the extraction from starting without a chosen member.
    if (rows.empty()) {
        plat::MsgBox(QStringLiteral("No file selected."), 64);
        return;
    }
    if (!host_) return;
    // One snapshot serves both the job and the password question below, so the question is put
    // only when this very run had a password.
    const RestoreOptions o = host_->restoreOptions();
    const core::JobOutcome r = core::RunJob(core::ZipRestorer().extractJob(o));
    core::JobPresentation how;
    how.table = &restoreExtractTable();
    core::PresentOutcome(r, how);
    if (!r.done()) return;         // beep and message given; the dialog stays open
    if (!o.password.isEmpty() &&
        plat::MsgBox(QStringLiteral("Clear password?"), 36) == plat::IDYES)
        host_->clearPassword();
    host_->refreshAfterRestore();
    hide();                        // the form base enables and focuses the main window
}

void Form23::cancelClicked() { hide(); }

// The pattern dialog works directly on List1's selection and returns nothing to this form.
void Form23::plusClicked() { controls::instance<Form29>()->openFor(this, List1); }

void Form23::minusClicked() { controls::instance<Form28>()->openFor(this, List1); }

bool RestorePartsOfFile(PartialRestoreHost& host) {
    return controls::instance<Form23>()->listArchive(host);
}

}  // namespace archtools
