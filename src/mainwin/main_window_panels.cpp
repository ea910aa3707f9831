// Keeping the four panels' lists in step, the remembered drives and directories, mode and
// archiver switching, "Transfer path" and re-reading the lists.
//
// Every list reports a change before the statement that made it returns, so the steps below
// chain exactly as written: setting a drive list moves its directory list, which moves its
// file list and stores the remembered directory, before the next assignment runs.
#include "core/driveinfo.h"
#include "core/shared.h"
#include "core/state.h"
#include "mainwin/backup_panel.h"
#include "mainwin/main_window.h"
#include "mainwin/restore_panel.h"

namespace mainwin {

using namespace controls;

namespace {

constexpr Panel kPanels[] = {Panel::Backup, Panel::Zip, Panel::Lha, Panel::Arj};

Panel panelOfArchiver(int archiver) {
    switch (archiver) {
    case 2: return Panel::Lha;
    case 3: return Panel::Arj;
    default: return Panel::Zip;
    }
}

}  // namespace

void Form1::connectPanelEvents() {
    for (Panel p : kPanels) {
        for (bool source : {true, false}) {
            PathBrowser* b = side(p, source).browser;
            connect(b, &PathBrowser::driveChanged, this,
                    [this, p, source](const QString&, bool chosen) { sideDriveChanged(p, source, chosen); });
            connect(b, &PathBrowser::changed, this,
                    [this, source](const QString& path) {
                        (source ? remembered.sourceDir : remembered.destinationDir) = path;
                    });
        }
        // (Enter in a directory list opens its highlighted entry: the list does that itself.)
    }

    connect(backup_->Command5, &CommandButton::clicked, this, [this] { transferPath(Panel::Backup); });
    for (Panel p : {Panel::Zip, Panel::Lha, Panel::Arj}) {
        RestorePanel* r = restorePanel(p);
        connect(r->transfer, &CommandButton::clicked, this, [this, p] { transferPath(p); });
        // After a restore the free-space captions follow the re-read lists.
        connect(r, &RestorePanel::restored, this, [this] { UpdateFreeSpaceCaptions(*this); });
    }

    connect(Option3D4, &Option3D::clicked, this, &Form1::backupSelected);
    connect(Option3D5, &Option3D::clicked, this, &Form1::restoreSelected);
    connect(Option3D1, &Option3D::clicked, this, [this] { archiverClicked(1); });
    connect(Option3D2, &Option3D::clicked, this, [this] { archiverClicked(2); });
    connect(Option3D3, &Option3D::clicked, this, [this] { archiverClicked(3); });
}

// ---- change steps ----------------------------------------------------------------------------

// A drive list of a side shows a new drive: chosen, or set back after a drive that was not
// ready (the side's browser did that without a word).
void Form1::sideDriveChanged(Panel p, bool source, bool chosen) {
    const PanelLists l = lists(p);
    const QString drive = (source ? l.sourceDrive : l.destDrive)->drive();
    if (!source) l.freeSpace->setText(core::DriveFreeText(drive));
    if (chosen) (source ? remembered.sourceDrive : core::G().destinationDrive) = drive;
    if (p == Panel::Backup && !source) backup_->archiveDriveChanged();
}

const PanelSide& Form1::side(Panel p, bool source) const {
    if (p == Panel::Backup) return source ? backup_->source : backup_->archive;
    const RestorePanel* r = restorePanel(p);
    return source ? r->source : r->destination;
}

// The remembered values in the order source drive, source directory, destination drive,
// destination directory; each is read only when its turn comes, after the changes the earlier
// ones caused. Stops at the first that fails (a drive that is not ready, a directory gone).
bool Form1::applyRemembered(Panel p) {
    const PanelLists l = lists(p);
    if (!l.sourceDrive->setDrive(remembered.sourceDrive)) return false;
    if (!l.sourceDir->setPath(remembered.sourceDir)) return false;
    if (!l.destDrive->setDrive(core::G().destinationDrive)) return false;
    if (!l.destDir->setPath(remembered.destinationDir)) return false;
    return true;
}

// The panel's two directory lists and two file lists from disk.
bool Form1::rereadPanelLists(Panel p) {
    const PanelLists l = lists(p);
    l.sourceDir->refresh();
    l.destDir->refresh();
    const bool sourceOk = l.sourceFile->refresh();
    const bool destOk = l.destFile->refresh();
    return sourceOk && destOk;
}

void Form1::showOnly(Panel shown) {
    // Show first, then hide the others, so that one panel is always showing.
    lists(shown).frame->show();
    for (Panel p : kPanels)
        if (p != shown) lists(p).frame->hide();
}

// ---- mode and archiver -----------------------------------------------------------------------

void Form1::backupSelected() {
    // 1.
    for (Option3D* o : {Option3D1, Option3D2, Option3D3}) o->setValue(false);
    showOnly(Panel::Backup);
    for (Option3D* o : {Option3D1, Option3D2, Option3D3}) o->setEnabled(false);
    // 2.
    if (!applyRemembered(Panel::Backup)) core::ResetDestinationDrive();
    // 3.
    const bool reread = rereadPanelLists(Panel::Backup);
    UpdateFreeSpaceCaptions(*this);
    backup_->resetSelectionCounter();
    if (!reread) core::ResetDestinationDrive();
}

void Form1::restoreSelected() {
    // 1.
    for (Option3D* o : {Option3D1, Option3D2, Option3D3}) o->setEnabled(true);
    // 2. The panel of the archiver already chosen, if any.
    const std::pair<Option3D*, Panel> archivers[] = {
        {Option3D1, Panel::Zip}, {Option3D2, Panel::Lha}, {Option3D3, Panel::Arj}};
    for (auto [option, panel] : archivers) {
        if (!option->value()) continue;
        showOnly(panel);
        if (!applyRemembered(panel) || !rereadPanelLists(panel)) core::ResetDestinationDrive();
    }
    // 3.
    UpdateFreeSpaceCaptions(*this);
    // 4. Chosen from the option: the archiver used last (ZIP the first time).
    if (remembered.menuSelection == 0) {
        switch (remembered.lastRestoreArchiver) {
        case 2: Option3D2->setValue(true); break;
        case 3: Option3D3->setValue(true); break;
        default: Option3D1->setValue(true); break;
        }
    }
    // 5.
    remembered.menuSelection = 0;
}

void Form1::archiverClicked(int archiver) {
    const Panel panel = panelOfArchiver(archiver);
    showOnly(panel);
    if (!applyRemembered(panel)) core::ResetDestinationDrive();
    if (!rereadPanelLists(panel)) core::ResetDestinationDrive();
    UpdateFreeSpaceCaptions(*this);
    remembered.lastRestoreArchiver = archiver;
}

void Form1::menuRestore(int archiver) {
    remembered.menuSelection = 1;
    if (!Option3D5->value()) Option3D5->setValue(true);   // the Restore steps, no automatic choice
    Option3D* wanted = archiver == 2 ? Option3D2 : archiver == 3 ? Option3D3 : Option3D1;
    if (!wanted->value()) wanted->setValue(true);           // its click steps
    remembered.menuSelection = 0;
}

void Form1::menuBackup() { Option3D4->setValue(true); }

// ---- transfer path, re-reading ---------------------------------------------------------------

void Form1::transferPath(Panel p) {
    const PanelLists l = lists(p);
    // Each step that fails (a drive not ready) is skipped.
    l.destDrive->setDrive(l.sourceDrive->drive());
    l.destDir->setPath(l.sourceDir->path());
}

void Form1::rereadCurrentDrives() {
    const Panel p = visiblePanel();
    rereadPanelLists(p);
    const PanelLists l = lists(p);
    l.freeSpace->setText(core::DriveFreeText(l.destDrive->drive()));
    if (p == Panel::Backup) backup_->resetSelectionCounter();
}

}  // namespace mainwin
