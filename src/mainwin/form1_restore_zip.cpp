// The ZIP restore panel "Pkunzip:": "&Restore whole file" (PKUNZIP through TVNDEXIN and its
// exit-code table), "Restore &parts of file" (the archive tools' "Restore" dialog), "&Advanced"
// with the password and sort dialogs, and the rule that "Only &newer files" and "O&verwrite
// existing files" exclude each other.
#include "core/jobs.h"
#include "core/state.h"
#include "mainwin/backup_advanced.h"
#include "mainwin/form1.h"
#include "mainwin/restore_panels.h"
#include "mainwin/restore_zip_advanced.h"
#include "mainwin/password_dialog.h"
#include "mainwin/restore_zip_sort.h"

namespace mainwin {

namespace {

// After a restore: the archive side and the destination side from disk, the free space.
void rereadZipPanel(Form1& f) {
    f.Dir4->refresh();
    f.File4->refresh();
    f.Dir3->refresh();
    f.File3->refresh();
    UpdateFreeSpaceCaptions(f);
}

archtools::SortOrder toArchtools(core::ZipSort s) {
    using core::ZipSort;
    using archtools::SortOrder;
    switch (s) {
    case ZipSort::Percentage: return SortOrder::Percentage;
    case ZipSort::Size: return SortOrder::Size;
    case ZipSort::Name: return SortOrder::Name;
    case ZipSort::Extension: return SortOrder::Extension;
    case ZipSort::Date: return SortOrder::Date;
    case ZipSort::Checksum: return SortOrder::Checksum;
    case ZipSort::None: break;
    }
    return SortOrder::None;
}

class ZipPanelHost : public archtools::PartialRestoreHost {
public:
    QWidget* mainWindow() override { return f_; }
    archtools::RestoreOptions restoreOptions() override {
        const core::ZipRestoreOptions z = ZipRestoreOptionsOf(*f_);
        archtools::RestoreOptions o;
        o.sourceDir = z.sourceDir;
        o.archiveName = z.archiveName;
        o.destinationDir = z.destinationDir;
        o.onlyNewer = z.onlyNewer;
        o.toSubdirs = z.toSubdirs;
        o.overwrite = z.overwrite;
        o.password = z.password;
        o.sort = toArchtools(z.sort);
        return o;
    }
    void clearPassword() override { ClearZipPassword(); }
    void refreshAfterRestore() override { rereadZipPanel(*f_); }

    Form1* f_ = nullptr;   // the main window of the run
};

class BackupPanelHost : public archtools::DeleteMembersHost {
public:
    QWidget* mainWindow() override { return f_; }
    QWidget* advancedDialog() override { return controls::instance<Form4>(); }
    QString archiveName() override { return f_->Text2->text(); }
    QString archiveDir() override { return f_->Dir2->path(); }
    QString password() override { return core::session().zipPassword; }

    Form1* f_ = nullptr;   // the main window of the run
};

}  // namespace

core::ZipRestoreOptions ZipRestoreOptionsOf(Form1& f) {
    core::ZipRestoreOptions o;
    o.sourceDir = f.Dir4->path();
    o.archiveName = f.Text4->text();
    o.destinationDir = f.Dir3->path();
    o.onlyNewer = f.Check3D7->value() == 1;
    o.toSubdirs = f.Check3D6->value() == 1;
    o.overwrite = f.Check3D15->value() == 1;
    o.password = core::session().zipPassword;
    o.sort = core::session().zipSort;
    return o;
}

void RestoreWholeFile(Form1& f) {
    // 1. A job already runs: said before the question.
    if (core::RefuseIfBusy()) return;
    // 2. Every archive of the directory.
    if (core::IsAllZipName(f.Text4->text()) && !core::ConfirmAllArchives(core::kAllZipQuestion))
        return;
    // 3.-11. The switches, the command line, the job and its result.
    const core::JobOutcome r = core::RunJob(core::ZipRestoreJob(ZipRestoreOptionsOf(f)));
    // 12.-13., or 15.: a beep and the start message, the lists stay.
    core::JobPresentation how;
    how.table = &core::ZipRestoreTable();
    core::PresentOutcome(r, how);
    if (!r.done()) return;
    // 14.
    if (!core::session().zipPassword.isEmpty() && core::AskClearPassword()) ClearZipPassword();
    rereadZipPanel(f);
}

archtools::PartialRestoreHost& PartialRestoreHostOf(Form1& f) {
    static ZipPanelHost host;
    host.f_ = &f;
    return host;
}

archtools::DeleteMembersHost& DeleteMembersHostOf(Form1& f) {
    static BackupPanelHost host;
    host.f_ = &f;
    return host;
}

void Form1::connectZipPanel() {
    // "Only &newer files" and "O&verwrite existing files": a checked one disables the other,
    // which keeps its checked state.
    connect(Check3D7, &controls::Check3D::clicked, this,
            [this] { Check3D15->setEnabled(Check3D7->value() == 0); });
    connect(Check3D15, &controls::Check3D::clicked, this,
            [this] { Check3D7->setEnabled(Check3D15->value() == 0); });

    connect(Command6, &QPushButton::clicked, this, [this] { RestoreWholeFile(*this); });
    connect(Command1, &QPushButton::clicked, this,
            [this] { archtools::RestorePartsOfFile(PartialRestoreHostOf(*this)); });
    connect(Command8, &QPushButton::clicked, this,
            [this] { controls::instance<Form6>()->showFrom(this); });
}

}  // namespace mainwin
