#pragma once
// The main window "Tolvane v3.0": the mode options (Backup / Restore and the archiver), the
// four panels that share one rectangle (backup "Pkzip:", ZIP restore "Pkunzip:", ARJ restore
// "ARJ:", LHA restore "LHA:"), the help line and the menu bar. The window keeps the mode
// switching, the menu and the help line; each panel is a class of its own with its controls.
//
// Where the behaviour lives:
//   main_window.cpp           the top controls, start-up (load steps 1-9), activation and the
//                             start-up picture, shut-down
//   main_window_panels.cpp    the panels' sides kept in step with the remembered drives and
//                             directories, mode and archiver switching, "Transfer path", re-reading
//   help_line.cpp             the help line
//   main_menu.cpp             the menu bar and the programs it starts
//   panel_routines.cpp        UpdateFreeSpaceCaptions, RefreshPanelLists, Show/HideHelpLine
//   backup_panel.cpp          the backup panel (BackupPanel) and its "&Execute" (backup job)
//   restore_panel.cpp         the three restore panels (RestorePanel, one layout each)
//   archive_tool_hosts.cpp    what the panels hand to the archive tools, the restore panels'
//                             "&Advanced"
//   file_manager_entry.cpp    opening the file manager and "&View ZIP file"
#include <QHash>
#include <QString>
#include <array>

#include "controls/controls.h"
#include "mainwin/panel_layout.h"

class QAction;
class QMenu;

namespace mainwin {

class BackupPanel;
class RestorePanel;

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

    // ---- the panels ------------------------------------------------------------------------
    BackupPanel* backupPanel() const { return backup_; }
    RestorePanel* restorePanel(Panel p) const;   // Zip, Lha or Arj
    PanelLists lists(Panel p) const;
    bool panelShown(Panel p) const;          // the panel is the one showing (not hidden)
    // The panel showing, Backup when (momentarily) none is.
    Panel visiblePanel() const;

    // ---- mode and archiver (main_window_panels.cpp) ----------------------------------------------
    void backupSelected();                    // option "Backup" clicked
    void restoreSelected();                   // option "Restore" clicked
    void archiverClicked(int archiver);       // 1 "ZIP", 2 "LZH", 3 "ARJ"
    void menuBackup();                        // "&Backup       "
    void menuRestore(int archiver);           // "&ZIP", "&LZH", "&ARJ"
    void transferPath(Panel p);               // "Tran&sfer path ->>>>"
    void rereadCurrentDrives();               // "Re-read current drives"

    // ---- activation, shut-down (main_window.cpp) -------------------------------------------------
    void onActivated();
    void closeStartupPicture();
    void shutDown();                          // "E&xit" / closing the window

    // ---- programs started from the menu (main_menu.cpp) -----------------------------------
    void startHelp();                         // "&Help [F1]", F1
    void startDosShell();                     // "&DosShell"
    void startEditor();                       // "&Editor"
    void openConfiguration();                 // "&Configuration"
    void updateMenuStates();                  // the entries that follow the settings

    // ---- the file manager and the archive viewer (file_manager_entry.cpp) ------------------
    void openFileManager();                   // "T&olvane FileManager", "Tolvane &File Manager"
    void viewZipFile();                       // "&View ZIP file"
    void openFileSearch();                    // "File&Search" (Ctrl+S)

    // ---- help line (help_line.cpp) ----------------------------------------------------
    // The text the help line shows for the mouse over `w`; false when `w` leaves it unchanged.
    bool helpTextFor(QWidget* w, QString* text) const;
    void mouseOver(QWidget* w);
    // The help line itself (shown and hidden by Show/HideHelpLine).
    controls::Panel3D* helpLine() const { return hl; }

    Remembered remembered;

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
    // main_window.cpp
    void buildTopControls();
    void buildPanels();
    void runStartupSteps();
    void readSettingsAtStartup();
    void showStartupPicture();
    void placeHelpLine();
    // main_menu.cpp
    void buildMenu();
    // main_window_panels.cpp
    void connectPanelEvents();
    void sideDriveChanged(Panel p, bool source, bool chosen);
    const PanelSide& side(Panel p, bool source) const;
    bool applyRemembered(Panel p);
    bool rereadPanelLists(Panel p);
    void showOnly(Panel p);
    // help_line.cpp
    void installHelpLine();
    // archive_tool_hosts.cpp
    void connectRestorePanels();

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

    BackupPanel* backup_;                // "Pkzip:"
    RestorePanel* zip_;                  // "Pkunzip:"
    RestorePanel* lha_;                  // "LHA:"
    RestorePanel* arj_;                  // "ARJ:"

    // The help-line text of each control, keyed by the control itself.
    QHash<const QWidget*, HelpText> helpTexts_;

    bool shutDown_ = false;
};

// The main window of the run: made on first use, the same window afterwards.
Form1& form1();

// ---- routines the rest of the program calls (panel_routines.cpp) ----------------------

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
