#pragma once
// A restore panel of the main window ("Pkunzip:", "ARJ:", "LHA:"): archive side, destination
// side, the archive name, the free space of the destination drive and the options column. One
// class for the three, configured by a RestorePanelLayout: the names and captions of its
// controls, which options it has, and the archiver descriptor (core/archivers.h) that runs the
// restore.
#include <QObject>
#include <utility>
#include <vector>

#include "controls/controls.h"
#include "core/archivers.h"
#include "mainwin/panel_layout.h"

namespace mainwin {

// A control of the panel: its name and its help-line text.
struct PanelControl {
    const char* name = nullptr;   // nullptr: the panel has no such control
    HelpText help;
};

struct RestorePanelLayout {
    const core::RestoreArchiver* archiver;
    const char* frame;                // "Frame3D2"
    const char* caption;              // "Pkunzip:"
    const char* drives[2];            // archive side, destination side
    PanelControl dirs[2];
    PanelControl files[2];
    PanelControl nameField;           // the archive name, its initial text the archiver's pattern
    const char* freeSpace;            // free space of the destination drive
    const char* options;              // the background of the options column
    PanelControl onlyNewer;           // "Only &newer files"
    PanelControl toSubdirs;           // "&To original subdirectories" (checked at start)
    PanelControl overwrite;           // "O&verwrite existing files"
    PanelControl execute;             // the button that restores the whole archive
    const char* executeCaption;
    PanelControl parts;               // "Restore &parts of file"
    PanelControl advanced;            // "&Advanced"
    bool advancedInUse;               // false: hidden and disabled
    PanelControl transfer;            // "Tran&sfer path ->>>>"
    bool patternFromName;             // Enter in the name field sets the archive list's pattern
};

// The three layouts, as the main window builds them.
const RestorePanelLayout& ZipPanelLayout();
const RestorePanelLayout& ArjPanelLayout();
const RestorePanelLayout& LhaPanelLayout();

class RestorePanel : public controls::Frame3D {
    Q_OBJECT
public:
    RestorePanel(const RestorePanelLayout& layout, QWidget* parent);

    const RestorePanelLayout& layout() const { return layout_; }

    // What the panel and the run's options choose: the restore's options.
    core::RestoreOptions restoreOptions() const;
    // The execute button: the whole restore by the panel's archiver; afterwards the lists of
    // both sides are re-read and `restored` emitted (the free-space captions follow it).
    void restore();
    // Both directory lists and both file lists from disk.
    void rereadLists();

    // Each control with its help-line text.
    std::vector<std::pair<const QWidget*, HelpText>> helpTexts() const;

    PanelSide source;
    PanelSide destination;
    controls::TextBox* nameField;
    controls::Label* freeSpace;
    controls::Panel3D* options;
    controls::Check3D* onlyNewer = nullptr;     // ZIP and ARJ
    controls::Check3D* toSubdirs;
    controls::Check3D* overwrite = nullptr;     // ZIP
    controls::CommandButton* execute;
    controls::CommandButton* parts = nullptr;   // ZIP
    controls::CommandButton* advanced;
    controls::CommandButton* transfer;

signals:
    void restored();

private:
    void buildOptions();
    void connectRules();

    const RestorePanelLayout& layout_;
};

}  // namespace mainwin
