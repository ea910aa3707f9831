#pragma once
// Restoring whole archives: the PKUNZIP, ARJ and LHA jobs of the three restore panels, their
// switches, their exit-code tables and the questions asked before and after a restore.
//
// The composers and tables are pure: the panels read their controls into the option records,
// turn them into a JobSpec, run it with core::RunJob and show the outcome with
// core::PresentOutcome; the tables are data. The questions at the end show message boxes.
//
// Names (directories, archive names, passwords) are placed with core::dosArg, so a name holding
// blanks reaches the archiver as one argument: " -s" + dosArg("my pass") gives -s\"my pass\".
#include <QString>

#include "core/exittables.h"
#include "core/jobs.h"
#include "core/settings.h"
#include "core/shared.h"

namespace core {

// What a restore panel and its option dialogs choose, for every archiver (each takes the
// fields it knows: LHA neither "newer" nor a password, only PKUNZIP sorts and overwrites).
struct RestoreOptions {
    QString sourceDir;          // directory holding the archive
    QString archiveName;        // as typed in the name field
    QString destinationDir;     // directory receiving the files
    bool onlyNewer = false;     // "Only &newer files"
    bool toSubdirs = true;      // "&To original subdirectories"
    bool overwrite = false;     // "O&verwrite existing files"
    QString password;           // empty = none
    ZipSort sort = ZipSort::None;
};

// ---- ZIP (PKUNZIP) ------------------------------------------------------------------------

QString ZipSortSwitch(ZipSort sort);                       // " -ep" ... " -ec"; "" for none
QString ZipNewerSwitch(bool onlyNewer);                    // " -n" or ""
QString ZipDirectorySwitch(bool toSubdirs, bool overwrite);   // " -d", " -do", " -o", ""
QString ZipPasswordSwitch(const QString& password);        // " -s" + password, or ""
// The switches of every PKUNZIP extraction: <dir><newer><password><sort>.
QString ZipRestoreSwitches(const RestoreOptions& o);

// <dir><newer><password><sort> <source><archive> <destination>
QString ZipRestoreArguments(const RestoreOptions& o);
// pkunzip.exe "<ZipRestoreArguments> " c:\tolvane.res (the ZIP descriptor's RestoreJob)
JobSpec ZipRestoreJob(const RestoreOptions& o);

// PKUNZIP's table for a whole restore; every row goes on (the lists are re-read afterwards).
const ExitTable& ZipRestoreTable();

// ---- ARJ ----------------------------------------------------------------------------------

QString ArjCommandLetter(bool toSubdirs);                  // "x" or "e"
QString ArjNewerSwitch(bool onlyNewer);                    // " -u" or ""
QString ArjPasswordSwitch(const QString& password);        // " -g" + password, or ""

// <letter><password><newer> <source><archive> <destination>
QString ArjRestoreArguments(const RestoreOptions& o);
// arj.exe "<ArjRestoreArguments> " c:\tolvane.res
JobSpec ArjRestoreJob(const RestoreOptions& o);

// ARJ's table. The row of code 6 names the archive ("%1").
const ExitTable& ArjRestoreTable();
// Starting TVNDEXIN for ARJ failed: "Can not find ARJ.EXE!" + line break + "Configure program.",
// style 48.
void ShowArjMissing();

// ---- LHA ----------------------------------------------------------------------------------

QString LhaCommandLetter(bool toSubdirs);                  // "x" or "e"
// <letter> <source><archive> <destination>
QString LhaRestoreArguments(const RestoreOptions& o);
// lha.exe "<LhaRestoreArguments> " c:\tolvane.res
JobSpec LhaRestoreJob(const RestoreOptions& o);
const ExitTable& LhaRestoreTable();

// ---- questions ----------------------------------------------------------------------------

// The archive name stands for every archive of the directory: it equals, in lower case,
// "*.zip" / "*.a*" / "*.lzh".
bool IsAllZipName(const QString& archiveName);
bool IsAllArjName(const QString& archiveName);
bool IsAllLzhName(const QString& archiveName);

inline constexpr const char* kAllZipQuestion = "All ZIP files will be restored!";
inline constexpr const char* kAllArjQuestion = "All ARJ files will be restored!";
inline constexpr const char* kAllLzhQuestion = "All LZH files will be restored!";
inline constexpr int kAllFilesStyle = 65;                  // OK/Cancel, information

inline constexpr const char* kClearPasswordQuestion = "Clear password?";
inline constexpr int kClearPasswordStyle = 36;             // Yes/No, question mark

// Asks the wildcard question for `question` (style 65); true when the answer is not Cancel.
bool ConfirmAllArchives(const char* question);
// Asks "Clear password?" (style 36); true on Yes.
bool AskClearPassword();

}  // namespace core
