// Routines the rest of the program calls on the main window's panels and help line.
#include "core/driveinfo.h"
#include "mainwin/main_window.h"

namespace mainwin {

void UpdateFreeSpaceCaptions(Form1& f) {
    for (Panel p : {Panel::Backup, Panel::Zip, Panel::Lha, Panel::Arj}) {
        if (!f.panelShown(p)) continue;
        const PanelLists l = f.lists(p);
        l.freeSpace->setText(core::DriveFreeText(l.destDrive->drive()));
    }
}

void RefreshPanelLists(Form1& f) {
    for (Panel p : {Panel::Backup, Panel::Arj, Panel::Lha, Panel::Zip}) {
        if (!f.panelShown(p)) continue;
        const PanelLists l = f.lists(p);
        l.sourceDir->refresh();
        l.destDir->refresh();
        l.sourceFile->refresh();
        l.destFile->refresh();
        return;
    }
}

namespace {

// The height in twips, the width kept; the window keeps a fixed size.
void setFixedTwipsHeight(Form1& f, int twips) {
    f.setFixedSize(f.width(), controls::twipsToPixels(twips));
}

}  // namespace

void HideHelpLine(Form1& f) {
    setFixedTwipsHeight(f, kHeightWithoutHelpLine);
    f.helpLine()->hide();
}

void ShowHelpLine(Form1& f) {
    f.helpLine()->show();
    setFixedTwipsHeight(f, kHeightWithHelpLine);
}

}  // namespace mainwin
