#pragma once
// The backup panel "Pkzip:" of the main window: source side (all files, several selectable),
// archive side ("*.zip"), the file specification and the archive name, the options column with
// its rules, and "&Execute" (BackupZip).
#include <QObject>
#include <array>
#include <utility>
#include <vector>

#include "controls/controls.h"
#include "core/backupjob.h"
#include "mainwin/panel_layout.h"

namespace mainwin {

class Form1;

class BackupPanel : public controls::Frame3D {
    Q_OBJECT
public:
    explicit BackupPanel(QWidget* parent);

    // What the backup job reads: this panel, the options of the run, the comment file and the
    // "More files" list at this moment.
    core::BackupInputs inputs() const;
    // Drive2's change steps end here: "&To multiple disks" only for an archive on A: or B:.
    void archiveDriveChanged();
    // "0 files selected" again.
    void resetSelectionCounter();

    // Each control with its help-line text.
    std::vector<std::pair<const QWidget*, HelpText>> helpTexts() const;

    PanelSide source;
    PanelSide archive;
    controls::DriveListBox* Drive1;      // source.drive
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;        // all files, several can be selected
    controls::DriveListBox* Drive2;      // archive.drive
    controls::DirListBox* Dir2;
    controls::FileListBox* File2;        // "*.zip"
    controls::TextBox* Text1;            // file specification "*.*"
    controls::TextBox* Text2;            // archive name "*.ZIP"
    controls::Label* Label1;             // free space of the archive drive
    controls::Label* Label11;            // "0 files selected" (hidden)
    std::array<controls::Label*, 2> Label10{};   // "+" marks (hidden)
    controls::CommandButton* Command11;  // "*.*"
    controls::Check3D* Check3D12;        // "&Multiple files"
    controls::CommandButton* Command19;  // "+"
    controls::CommandButton* Command17;  // "-"
    controls::CommandButton* Command18;  // "More fi&les..."
    controls::Check3D* Check3D2;         // "&Delete files after backup"
    controls::Check3D* Check3D14;        // "Add ZIP &comment"
    controls::Check3D* Check3D13;        // "&Update archive"
    controls::Check3D* Check3D11;        // "&Store pathnames"
    controls::Check3D* Check3D3;         // "&Recurse subdirectories"
    controls::Check3D* Check3D1;         // "&To multiple disks"
    controls::Check3D* Check3D4;         // "Format d&isks"
    controls::Check3D* Check3D5;         // "&Verify backup"
    controls::CommandButton* Command4;   // "&Execute"
    controls::CommandButton* Command2;   // "&Advanced"
    controls::CommandButton* Command5;   // "Tra&nsfer path ->>>>"
    controls::Panel3D* Panel3D1;         // background of the options
    controls::Panel3D* Panel3D6;         // background of the buttons
    controls::Panel3D* Panel3D7;         // background of "+", "-", "More fi&les..."

private:
    void buildControls();
    void connectRules();
    void multipleFilesClicked();
    void recurseClicked();
    void setMultiDiskDependents(bool multiDisk);
    void commentClicked();
    void sourceFileClicked();
    template <class Dialog>
    void openSelectDialog();
};

// What the backup job reads, taken from the main window's backup panel.
core::BackupInputs GatherBackupInputs(Form1& f);

// The backup job: checks, the archive-name dialog when the name cannot be used, the PKZIP run,
// its status, the refreshed lists, the current-directory message and the clean-up questions.
void BackupZip();

}  // namespace mainwin
