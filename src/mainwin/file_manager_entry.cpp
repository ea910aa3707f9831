// The main window's doors to the file manager ("T&olvane FileManager", F2) and to "&View ZIP
// file" (F3), and what those windows read from the main window.
#include "config/configdialog.h"
#include "core/settings.h"
#include "filemgr/file_manager.h"
#include "filemgr/zip_viewer.h"
#include "mainwin/backup_panel.h"
#include "mainwin/main_window.h"
#include "mainwin/restore_panel.h"

namespace mainwin {

namespace {

// The password of the panel showing: the ZIP restore's or the backup's; none elsewhere.
QString activePanelPassword(Form1& f) {
    if (f.panelShown(Panel::Zip)) return core::session().zipPassword;
    if (f.panelShown(Panel::Backup)) return core::session().backupPassword;
    return QString();
}

class FileManagerHostOf : public filemgr::FileManagerHost {
public:
    controls::Form* mainWindow() override { return f_; }
    void refreshPanelLists() override { RefreshPanelLists(*f_); }
    void resetSelectionCounter() override { f_->backupPanel()->resetSelectionCounter(); }
    QString viewPassword() override { return activePanelPassword(*f_); }

    Form1* f_ = nullptr;   // the main window of the run
};

}  // namespace

void Form1::openFileManager() {
    static FileManagerHostOf host;
    host.f_ = this;
    const PanelLists l = lists(visiblePanel());
    QString drive = l.destDrive->drive();
    QString dir = l.destDir->path();
    // A floppy is not where the file manager starts: the configuration dialog's place is.
    const QChar letter = drive.isEmpty() ? QChar() : drive.front().toLower();
    if (letter == QLatin1Char('a') || letter == QLatin1Char('b')) {
        config::ConfigDialog& c = config::configDialog();
        drive = c.Drive1->drive();
        dir = c.Dir1->path();
    }
    controls::instance<filemgr::Form12>()->openFrom(&host, drive, dir);
}

void Form1::viewZipFile() {
    filemgr::ViewZipRequest r;
    r.caller = this;
    r.viewCaller = 0;
    if (panelShown(Panel::Zip)) {
        RestorePanel* p = restorePanel(Panel::Zip);
        r.archiveName = p->nameField->text();
        r.archiveDir = p->source.dir->path();
    } else if (panelShown(Panel::Backup)) {
        r.archiveName = backupPanel()->Text2->text();
        r.archiveDir = backupPanel()->Dir2->path();
    } else {
        core::RefuseIfBusy();   // the ARJ and LHA panels: only the busy test
        return;
    }
    r.password = [this] { return activePanelPassword(*this); };
    filemgr::ViewZipFile(r);
}

}  // namespace mainwin
