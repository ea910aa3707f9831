// The restore panels' doors to other windows: "&Advanced" of the ZIP and ARJ panels, and what
// the archive tools read from the main window.
#include "mainwin/archive_tool_hosts.h"

#include "core/settings.h"
#include "mainwin/backup_advanced.h"
#include "mainwin/backup_panel.h"
#include "mainwin/main_window.h"
#include "mainwin/password_dialog.h"
#include "mainwin/restore_arj_advanced.h"
#include "mainwin/restore_panel.h"
#include "mainwin/restore_zip_advanced.h"

namespace mainwin {

namespace {

// Lets the archive tools reach the ZIP restore panel without knowing the main window's classes.
// Options are fetched from the panel at each call, so they reflect its current state.
class ZipPanelHost : public archtools::PartialRestoreHost {
public:
    QWidget* mainWindow() override { return f_; }
    archtools::RestoreOptions restoreOptions() override {
        return f_->restorePanel(Panel::Zip)->restoreOptions();
    }
    void clearPassword() override { ClearZipPassword(); }
    void refreshAfterRestore() override {
        f_->restorePanel(Panel::Zip)->rereadLists();
        UpdateFreeSpaceCaptions(*f_);
    }

    // Set by PartialRestoreHostOf before the host is handed out; the methods use it without a null
    // test.
    Form1* f_ = nullptr;   // the main window of the run
};

// Name and directory come from the backup panel at the time of the call, the password from the
// session.
class BackupPanelHost : public archtools::DeleteMembersHost {
public:
    QWidget* mainWindow() override { return f_; }
    QWidget* advancedDialog() override { return controls::instance<Form4>(); }
    QString archiveName() override { return f_->backupPanel()->Text2->text(); }
    QString archiveDir() override { return f_->backupPanel()->Dir2->path(); }
    QString password() override { return core::session().zipPassword; }

    Form1* f_ = nullptr;   // the main window of the run
};

}  // namespace

// The host is static, so the reference outlives the click that asked for it. There is one host for
// all callers: each call points it at the window given last.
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

// With this as context object, the connections end when the window is destroyed. The dialogs are
// fetched inside the lambdas, at the click and not while the panels are being connected.
void Form1::connectRestorePanels() {
    connect(zip_->parts, &QPushButton::clicked, this,
            [this] { archtools::RestorePartsOfFile(PartialRestoreHostOf(*this)); });
    connect(zip_->advanced, &QPushButton::clicked, this,
            [this] { controls::instance<Form6>()->showFrom(this); });
    connect(arj_->advanced, &QPushButton::clicked, this,
            [this] { controls::instance<Form10>()->showFrom(this); });
}

}  // namespace mainwin
