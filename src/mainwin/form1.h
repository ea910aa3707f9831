#pragma once
// The main window "Tolvane v3.0": the mode options (Backup / Restore and the archiver), the
// four panels that share one rectangle (backup "Pkzip:", ZIP restore "Pkunzip:", ARJ restore
// "ARJ:", LHA restore "LHA:"), the help line and the menu bar.
//
// Where the behaviour lives:
//   form1.cpp                 controls and layout, start-up (load steps 1-9), activation and
//                             the start-up picture, shut-down
//   form1_panels.cpp          keeping the lists in step, remembered drives and directories,
//                             mode and archiver switching, "Transfer path", re-reading
//   form1_helpline.cpp        the help-line texts
//   form1_menu.cpp            the menu bar and the programs it starts
//   form1_panelroutines.cpp   UpdateFreeSpaceCaptions, RefreshPanelLists, Show/HideHelpLine
//   form1_backup.cpp          the backup panel's own rules and its "&Execute" (backup job)
//   form1_restore_zip.cpp     the ZIP restore panel's buttons
//   form1_restore_arjlha.cpp  the ARJ and LHA restore panels' buttons
#include <QString>
#include <array>

#include "controls/controls.h"

class QAction;
class QMenu;

namespace mainwin {

// Property set on every control of the window (what the help line looks for).
inline constexpr const char* kControlProperty = "tvnControl";

// The four panels, in the order their options and menu entries name them.
enum class Panel { Backup = 0, Zip = 1, Lha = 2, Arj = 3 };
inline constexpr int kPanelCount = 4;

// The lists of one panel's two sides and its free-space caption.
struct PanelLists {
    controls::Frame3D* frame;
    controls::DriveListBox* sourceDrive;
    controls::DirListBox* sourceDir;
    controls::FileListBox* sourceFile;
    controls::DriveListBox* destDrive;
    controls::DirListBox* destDir;
    controls::FileListBox* destFile;
    controls::Label* freeSpace;
};

// Values the main window keeps for the whole run. (The remembered destination drive is the
// program-wide one, core::G().destinationDrive, which ResetDestinationDrive sets to "d:".)
struct Remembered {
    QString sourceDrive;       // drive of the source side last changed in any panel
    QString sourceDir;         // directory of the source side last changed in any panel
    QString destinationDir;    // directory of the destination side last changed in any panel
    int lastRestoreArchiver = 0;   // 0 none yet, 1 ZIP, 2 LZH, 3 ARJ
    int menuSelection = 0;         // 1 while a menu command chooses mode and archiver
    int splashShown = 0;           // 1 once the start-up picture has been closed
};

class Form1 : public controls::Form {
    Q_OBJECT
public:
    // Builds the window and runs its start-up steps (settings file, first-run questions).
    Form1();
    ~Form1() override;

    // ---- operations other windows use ----------------------------------------------------
    PanelLists lists(Panel p) const;
    bool panelShown(Panel p) const;          // the panel is the one showing (not hidden)
    // The panel showing, Backup when (momentarily) none is.
    Panel visiblePanel() const;

    // ---- mode and archiver (form1_panels.cpp) ----------------------------------------------
    void backupSelected();                    // option "Backup" clicked
    void restoreSelected();                   // option "Restore" clicked
    void archiverClicked(int archiver);       // 1 "ZIP", 2 "LZH", 3 "ARJ"
    void menuBackup();                        // "&Backup       "
    void menuRestore(int archiver);           // "&ZIP", "&LZH", "&ARJ"
    void transferPath(Panel p);               // "Tran&sfer path ->>>>"
    void rereadCurrentDrives();               // "Re-read current drives"

    // ---- activation, shut-down (form1.cpp) -------------------------------------------------
    void onActivated();
    void closeStartupPicture();
    void shutDown();                          // "E&xit" / closing the window

    // ---- programs started from the menu (form1_menu.cpp) -----------------------------------
    void startHelp();                         // "&Help [F1]", F1
    void startDosShell();                     // "&DosShell"
    void startEditor();                       // "&Editor"
    void openConfiguration();                 // "&Configuration"
    void updateMenuStates();                  // greys "&Editor" while the editor is internal

    // ---- help line (form1_helpline.cpp) ----------------------------------------------------
    // The text the help line shows for the mouse over `w`; false when `w` leaves it unchanged.
    bool helpTextFor(QWidget* w, QString* text) const;
    void mouseOver(QWidget* w);

    // ---- backup panel (form1_backup.cpp) ---------------------------------------------------
    void archiveDriveChanged();               // Drive2: the multi-disk options

    Remembered remembered;

    // ---- controls outside the panels -------------------------------------------------------
    controls::Option3D* Option3D4;       // "Backup"
    controls::Option3D* Option3D5;       // "Restore"
    controls::Frame3D* Frame3D4;         // "Restore:"
    controls::Option3D* Option3D1;       // "ZIP"
    controls::Option3D* Option3D2;       // "LZH"
    controls::Option3D* Option3D3;       // "ARJ"
    controls::CommandButton* Command9;   // "T&olvane FileManager"
    controls::Panel3D* hl;               // the help line
    controls::Picture* Image2;           // decoration
    controls::CommandButton* Command10;  // hidden, disabled, no action

    // "Source:" and "Destination:" of each panel (index: Panel).
    std::array<controls::Label*, kPanelCount> SourceCaption{};
    std::array<controls::Label*, kPanelCount> DestinationCaption{};

    // ---- backup panel "Pkzip:" -------------------------------------------------------------
    controls::Frame3D* Frame3D1;
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;        // all files, several can be selected
    controls::DriveListBox* Drive2;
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

    // ---- ZIP restore panel "Pkunzip:" ------------------------------------------------------
    controls::Frame3D* Frame3D2;
    controls::DriveListBox* Drive4;
    controls::DirListBox* Dir4;
    controls::FileListBox* File4;        // "*.zip"
    controls::DriveListBox* Drive3;
    controls::DirListBox* Dir3;
    controls::FileListBox* File3;
    controls::TextBox* Text4;            // archive name "*.zip"
    controls::Label* Label4;             // free space of the destination drive
    controls::Check3D* Check3D7;         // "Only &newer files"
    controls::Check3D* Check3D6;         // "&To original subdirectories"
    controls::Check3D* Check3D15;        // "O&verwrite existing files"
    controls::CommandButton* Command6;   // "&Restore whole file"
    controls::CommandButton* Command1;   // "Restore &parts of file"
    controls::CommandButton* Command8;   // "&Advanced"
    controls::CommandButton* Command16;  // "Tran&sfer path ->>>>"
    controls::Panel3D* Panel3D2;

    // ---- ARJ restore panel "ARJ:" ----------------------------------------------------------
    controls::Frame3D* Frame3D5;
    controls::DriveListBox* Drive8;
    controls::DirListBox* Dir8;
    controls::FileListBox* File8;        // "*.a*"
    controls::DriveListBox* Drive7;
    controls::DirListBox* Dir7;
    controls::FileListBox* File7;
    controls::TextBox* Text5;            // archive name "*.a*"
    controls::Label* Label5;
    controls::Check3D* Check3D10;        // "Only &newer files"
    controls::Check3D* Check3D8;         // "&To original subdirectories"
    controls::CommandButton* Command13;  // "&Execute"
    controls::CommandButton* Command14;  // "&Advanced"
    controls::CommandButton* Command12;  // "Tran&sfer path ->>>>"
    controls::Panel3D* Panel3D4;

    // ---- LHA restore panel "LHA:" ----------------------------------------------------------
    controls::Frame3D* Frame3D3;
    controls::DriveListBox* Drive5;
    controls::DirListBox* Dir5;
    controls::FileListBox* File5;        // "*.lzh"
    controls::DriveListBox* Drive6;
    controls::DirListBox* Dir6;
    controls::FileListBox* File6;
    controls::TextBox* Text3;            // archive name "*.lzh"
    controls::Label* Label6;
    controls::Check3D* Check3D9;         // "&To original subdirectories"
    controls::CommandButton* Command7;   // "&Execute"
    controls::CommandButton* Command3;   // "&Advanced" (hidden, disabled, no action)
    controls::CommandButton* Command15;  // "Tran&sfer path ->>>>"
    controls::Panel3D* Panel3D5;

    // ---- menu bar --------------------------------------------------------------------------
    QMenu* mnufile;
    QAction* mnufilemanager;     // "Tolvane &File Manager"  F2
    QAction* mnusearch;          // "File&Search"            Ctrl+S
    QAction* mnudosshell;        // "&DosShell"              Ctrl+D
    QAction* mnueditor;          // "&Editor"                F4
    QAction* mnuconfiguration;   // "&Configuration"
    QAction* mnuexit;            // "E&xit"
    QMenu* mnuoperation;
    QAction* mnubackup;          // "&Backup       "         F5
    QMenu* mnurestore;           // "&Restore              "
    QAction* mnuzip;             // "&ZIP"                   F6
    QAction* mnulzh;             // "&LZH"                   F7
    QAction* mnuarj;             // "&ARJ"                   F8
    QAction* mnuviewzip;         // "&View ZIP file"         F3
    QAction* mnuzip2exe;         // "ZIP <=> &EXE"
    QAction* mnuzipfix;          // "&Zelkora"
    QAction* mnureread;          // "Re-read current drives" Ctrl+R
    QMenu* mnuhelpmenu;
    QAction* mnuhelp;            // "&Help [F1]"
    QAction* mnusysteminfo;      // "&Systeminfo"
    QAction* mnuabout;           // "&About..."

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // form1.cpp
    void buildTopControls();
    void buildBackupPanel();
    void buildZipPanel();
    void buildArjPanel();
    void buildLhaPanel();
    void buildSide(Panel p, bool source, controls::DriveListBox*& drive,
                   controls::DirListBox*& dir, controls::FileListBox*& file);
    void runStartupSteps();
    void readSettingsAtStartup();
    void showStartupPicture();
    void placeHelpLine();
    // form1_menu.cpp
    void buildMenu();
    // form1_panels.cpp
    void connectPanelEvents();
    void sideDriveChanged(Panel p, bool source);
    void sideDirChanged(Panel p, bool source);
    bool applyRemembered(Panel p);
    bool rereadPanelLists(Panel p);
    void showOnly(Panel p);
    // form1_helpline.cpp
    void installHelpLine();
    // form1_backup.cpp, form1_restore_zip.cpp, form1_restore_arjlha.cpp
    void connectBackupPanel();
    void connectZipPanel();
    void connectArjLhaPanels();

    bool fallingBack_ = false;   // a drive list is being set back to its directory's drive
    bool shutDown_ = false;
};

// The main window of the run: made on first use, the same window afterwards.
Form1& form1();

// ---- routines the rest of the program calls (form1_panelroutines.cpp) ----------------------

// Each panel that is showing gets the free-space text of its destination drive: backup Label1
// from Drive2, ZIP Label4 from Drive3, LHA Label6 from Drive6, ARJ Label5 from Drive7.
void UpdateFreeSpaceCaptions(Form1& f);
// The first panel showing, in the order backup, ARJ, LHA, ZIP, has its two directory lists and
// its two file lists re-read from disk.
void RefreshPanelLists(Form1& f);
// Help line shown and the window 7080 twips high; hidden and 6775 twips high.
void ShowHelpLine(Form1& f);
void HideHelpLine(Form1& f);

inline constexpr int kWidthTwips = 7785;
inline constexpr int kHeightWithHelpLine = 7080;
inline constexpr int kHeightWithoutHelpLine = 6775;

}  // namespace mainwin
