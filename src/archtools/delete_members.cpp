#include "delete_members.h"

#include "archtools/jobs.h"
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

void focusWindow(QWidget* w) {
    if (!w) return;
    w->setEnabled(true);
    w->activateWindow();
    w->setFocus();
}

}  // namespace

Form30::Form30() : MemberListDialog(QStringLiteral("Delete files"), QStringLiteral("&Delete")) {
    connect(Command2, &QPushButton::clicked, this, &Form30::deleteClicked);
    connect(Command1, &QPushButton::clicked, this, &Form30::cancelClicked);
    connect(Command3, &QPushButton::clicked, this, &Form30::plusClicked);
    connect(Command4, &QPushButton::clicked, this, &Form30::minusClicked);
    connect(List1, &controls::ListBase::clicked, this, &Form30::listClicked);
}

QString Form30::counterText(int selected) {
    return QString::number(selected) + QStringLiteral(" file(s) selected.");
}

bool Form30::listArchive(DeleteMembersHost& host) {
    const QString name = host.archiveName();
    if (name.isEmpty() || name.front() == QLatin1Char('*') || name.front() == QLatin1Char(' ')) {
        plat::MsgBox(QStringLiteral("No files selected."), 48);
        return false;
    }
    // Before the list files are touched.
    if (core::RefuseIfBusy()) return false;
    host_ = &host;
    core::DeleteListFile2();
    // A list left from an earlier run must never stand for this archive.
    core::DeleteListFile();

    core::JobSpec spec = core::ZipRestorer().deleteListJob(host.archiveDir(), name);
    spec.deleteResult = false;     // a row that closes leaves it in place
    const core::JobOutcome r = core::RunJob(spec);
    core::JobPresentation how;
    how.table = &deleteListingTable();
    const core::Then then = core::PresentOutcome(r, how);
    if (!r.done()) return false;   // beep and message given; the dialogs stay as they are
    if (then == core::Then::Close) {
        if (QWidget* adv = host.advancedDialog()) adv->hide();
        focusWindow(host.mainWindow());
        return false;
    }
    core::DeleteResultFile();

    List1->clear();
    raw_.clear();
    Label1->setCaption(QStringLiteral("0 files selected"));
    std::optional<MemberList> list = readMemberList(kMemberListFile);
    if (!list) {
        plat::MsgBox(name + QStringLiteral(" does not exist."), 48);
        return false;
    }
    raw_ = std::move(list->raw);
    List1->setEntries(list->shown);
    Label2->setCaption(QStringLiteral("The file ") + name + QStringLiteral(" contains ") +
                       QString::number(List1->listCount()) + QStringLiteral(" files."));
    showFrom(host.advancedDialog() ? host.advancedDialog() : host.mainWindow());
    if (QWidget* main = host.mainWindow()) main->setEnabled(false);
    Command1->setFocus();
    return true;
}

void Form30::listClicked() { Label1->setCaption(counterText(List1->selCount())); }

void Form30::deleteClicked() {
    // This dialog stays live while PKZIP works: a second press must not rewrite "c:\tvn2.tmp"
    // under the running job nor start another job on the archive, and "&Cancel" followed by a
    // backup of the same archive must meet the busy flag. The flag guards this job as it
    // guards every other one.
    if (core::RefuseIfBusy()) return;
    // Entries selected by "+" or "*.*" count although none of them became the current one.
    const std::vector<int> rows = List1->selectedRows();
    if (rows.empty()) {
        plat::MsgBox(QStringLiteral("No files selected."), 64);
        return;
    }
    if (!writeSelectedMembers(rows)) return;
    if (!host_) return;
    const core::JobOutcome r = core::RunJob(
        core::ZipRestorer().deleteJob(host_->archiveDir(), host_->archiveName(), host_->password()));
    core::JobPresentation how;
    how.table = &core::ZipResultTable();
    how.title = QString::fromUtf8(kDeletedTitle);
    core::PresentOutcome(r, how);
    // An unreadable result has been reported (beep and start message); the dialogs stay.
    if (!r.done()) return;
    backToMainWindow();
}

void Form30::cancelClicked() { backToMainWindow(); }

void Form30::reject() { backToMainWindow(); }

void Form30::backToMainWindow() {
    hide();
    if (host_) {
        if (QWidget* adv = host_->advancedDialog()) adv->hide();
        focusWindow(host_->mainWindow());
    }
}

void Form30::plusClicked() { controls::instance<Form32>()->openFor(this, List1); }

void Form30::minusClicked() { controls::instance<Form31>()->openFor(this, List1); }

bool DeleteFilesInArchive(DeleteMembersHost& host) {
    return controls::instance<Form30>()->listArchive(host);
}

}  // namespace archtools
