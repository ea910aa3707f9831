#pragma once
// The program-wide state: one record for the whole run. The settings and the options of the
// run are values in it (core/settings.h); no window holds them in its controls.
//
// Texts are QString, the 16-bit integers of the DOS world are int. Directories of the outside
// programs are stored exactly as the settings file gives them; every command line puts the
// program file name directly behind them, so they end with "\".
#include <QString>

#include "core/settings.h"
#include "platform/launcher.h"

namespace core {

// Fixed file names, all in the root of drive C:.
inline constexpr const char* kResultFile = "c:\\tolvane.res";   // exit word of the last DOS job
inline constexpr const char* kListFile = "c:\\tvn.tmp";         // list file (PKZIP "@" list, listings)
inline constexpr const char* kListFile2 = "c:\\tvn2.tmp";       // second list file (deleting members)
// Temporary directory for members extracted for viewing; "£#" belong to the name (UTF-8).
inline constexpr const char* kViewTempDir = "c:\\tvntmp\xC2\xA3#";

// The program's name (default message-box title) and its title with the version.
inline constexpr const char* kProgramName = "Tolvane";
inline constexpr const char* kProgramTitle = "Tolvane v3.0";

struct ProgramState {
    // --- DOS jobs ---------------------------------------------------------------------------
    int jobBusy = 0;            // 1 while the program waits for a DOS job
    int jobInstance = 0;        // instance handle of the last started TVNDEXIN (kept after the job)
    plat::Job job;              // the started instance itself (what WaitForJob waits for)
    // How TVNDEXIN is started: in a normal window, or hidden (no DOS box) for unattended runs.
    plat::ShowState jobWindow = plat::ShowState::Normal;
    // The result file and the backup's list file of this run: the fixed names for the window;
    // an unattended run, which may run beside a window, names its own (see core/runlock.h).
    QString resultFile = QString::fromLatin1(kResultFile);
    QString backupListFile = QString::fromLatin1(kListFile);

    // --- set at start by the main window (see InitStartupState) -------------------------------
    QString programDir;         // ends with "\"; TVNDEXIN.EXE is expected there
    QString windowsDir;         // ends with "\"; tolvane.ini, tvndexin.pif
    QString programTitle;       // "Tolvane v3.0", used in captions
    QString lineBreak = QStringLiteral("\r");   // joins the lines of multi-line messages

    // --- the settings of tolvane.ini and the options of this run (core/settings.h) ------------
    Settings settings;
    SessionOptions session;

    // --- set by the program while it runs -----------------------------------------------------
    QString listFileName;       // empty until the backup job sets it to "c:\tvn.tmp"
    int copyFailed = 0;         // 1 after a copy failed or was declined
    QString destinationDrive;   // drive of the destination side last chosen ("d:")
};

// The one instance for the run.
ProgramState& G();

// Puts the record back to its initial values (tests).
void ResetProgramState();

// What the main window sets when it loads: program directory "c:\tolvane\", Windows directory
// "c:\windows\" (from the prefix), the program title, the line break, busy flag 0.
void InitStartupState();

}  // namespace core
