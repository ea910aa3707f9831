#pragma once
// The backup job: the backup panel's state turned into one PKZIP run.
//
// The pieces here are pure (switch word, password part, temporary-drive part, archive-name rule
// and proposal, list-file lines, the command line) so they can be checked one by one; the run
// itself (list file on disk, current drive, the DOS job, the status message, the clean-up
// questions) follows below them. The main window gathers its controls into BackupInputs and
// calls these; `BackupZip` itself lives with the backup panel.
#include <QString>
#include <QStringList>
#include <vector>

#include "core/exittables.h"
#include "core/jobs.h"

namespace core {

// Everything the job reads, taken from the controls at the moment the job runs.
struct BackupInputs {
    // "&Update archive"
    bool updateChecked = false;
    bool updateEnabled = true;
    // source side: drive list ("c:"), directory list path, file list path and entries
    QString sourceDrive = QStringLiteral("c:");
    QString sourceDir = QStringLiteral("c:\\");
    QString fileListDir = QStringLiteral("c:\\");
    QStringList fileEntries;               // every entry of the source file list, in list order
    std::vector<bool> fileSelected;        // selection of each entry (shorter = not selected)
    QString fileSpec = QStringLiteral("*.*");
    bool multipleFiles = false;            // "&Multiple files"
    // archive side
    QString archiveDrive = QStringLiteral("c:");
    QString archiveDir = QStringLiteral("c:\\");
    QString archiveName = QStringLiteral("*.ZIP");
    // "&To multiple disks", "Format d&isks", "&Verify backup"
    bool multiDiskChecked = false;
    bool multiDiskEnabled = false;
    bool formatChecked = false;
    bool verifyChecked = false;
    bool recurseChecked = false;           // "&Recurse subdirectories"
    bool storePathsChecked = true;         // "&Store pathnames"
    bool deleteAfterChecked = false;       // "&Delete files after backup"
    int compression = 3;                   // 0 none, 1 super fast, 2 fast, 3 normal, 4 extra; -1 none chosen
    // temporary-file dialog
    bool tempDefaultDrive = true;          // "Use &default drive"
    QString tempDrive = QStringLiteral("c:");
    // password dialog
    QString password;                      // first field
    QString passwordRepeat;                // second field
    bool zip20Encryption = false;          // "Old ZIP 2.0 encryption (for old unzip programs)"
    // "Add ZIP &comment" and the comment file of the program-wide state
    bool commentChecked = false;
    QString commentFile;
    QString selectionCounter = QStringLiteral("0 files selected");
    QStringList moreFiles;                 // the file-specification list ("More files")
};

// --- pure pieces -------------------------------------------------------------------------------

// "-" + u + &[f][v] + r + P + m + compression, each part only when its condition holds; then
// "2" (ZIP 2.0 encryption instead of AES-256) when a password is given and the password
// dialog's "Old ZIP 2.0 encryption" is checked.
QString backupSwitchWord(const BackupInputs& in);

// "-s" + password when the password field is not empty. A password holding blanks, tabs or
// double quotes is wrapped like a name (-s\"my pass\"), so PKZIP reads one switch whose value is
// the whole password.
QString backupPasswordPart(const BackupInputs& in);

// "&To multiple disks" ticked and enabled. A tick left on a disabled box (the archive moved off
// the floppy) does not count: such a backup goes to one archive on one disk.
bool multiDiskInEffect(const BackupInputs& in);

// " -b" + temporary drive letter + ":\" when "Use &default drive" is clear and "&To multiple
// disks" is clear or disabled; else empty.
QString backupTempDrivePart(const BackupInputs& in);

// "Add ZIP &comment" checked and "&To multiple disks" clear or disabled.
bool backupCommentWanted(const BackupInputs& in);

// The archive directory ("\" appended when missing) followed by the archive name.
QString backupArchivePath(const BackupInputs& in);

// The archive-name rule: unusable when empty, longer than 12 characters, holding a blank or "*",
// starting with "*", " " or ".", or not ending in ".zip" (any case).
bool archiveNameUsable(const QString& name);

// Proposal of the archive-name dialog: "unnamed.zip" for a root ("C:\"), else the last piece of
// the source directory + ".zip".
QString proposeArchiveName(const QString& sourceDir);

enum class ListFileMode { NamesOnly, FullPath };
ListFileMode backupListFileMode(const BackupInputs& in);

// The lines of the list file (without line ends): the selected entries (bare names or full
// paths), the specification in the source directory when there is one, the "More files" entries.
QStringList backupListLines(const BackupInputs& in);

// The list file's bytes: every line in UTF-8 followed by CR LF.
QByteArray backupListFileContents(const QStringList& lines);

// The part between the two double quotes of the TVNDEXIN line.
QString backupArgumentString(const BackupInputs& in, const QString& listFileName);

// The whole TVNDEXIN command line, one of the four forms (list file / one specification, with /
// without comment).
QString backupCommandLine(const BackupInputs& in, const QString& programDir,
                          const QString& pkzipDir, const QString& listFileName);

// --- checks before the job (steps 1, 3 to 5) ---------------------------------------------------

enum class BackupCheck { Ok, NoFileSpec, NoCommentFile, BadArchiveName };
BackupCheck checkBackupInputs(const BackupInputs& in);

// The busy test and the checks with their messages. AskArchiveName: the archive name is
// unusable, the caller opens the archive-name dialog.
enum class BackupStart { Go, Stopped, AskArchiveName };
BackupStart backupPreflight(const BackupInputs& in);

// Nothing to back up in list-file mode: the counter starts with "0", no specification and an
// empty "More files" list.
bool backupSelectionEmpty(const BackupInputs& in);

// --- the status table --------------------------------------------------------------------------

// PKZIP's status table of the backup, rows in the order they are tested. The text of status 1
// holds "%1" where the archive name goes.
const ExitTable& backupExitTable();

// How the outcome of the backup job is shown: the status table, the archive name in it.
JobPresentation backupPresentation(const QString& archiveName);

// --- the run -----------------------------------------------------------------------------------

// Writes the list file "c:\tvn.tmp" (deleting the old one first, errors ignored) and sets the
// list file name of the program-wide state. False when it could not be written.
bool writeBackupListFile(const QStringList& lines);

// The source directories the backup relies on that do not exist (in the order found): the file
// list's directory when the job takes names from it (one specification, a list of bare names),
// the source directory in front of the specification, and the directory of each "More files"
// entry. PKZIP gets drive-relative names, resolved against the current directory; with that
// directory gone, they would name other files (the drive's current directory instead), which
// "&Delete files after backup" would then delete.
QStringList missingSourceDirectories(const BackupInputs& in);

// PKUNZIP's status for a missing file, the one a backup whose source directory is missing
// ends with ("File not found!"); nothing is archived or deleted then.
inline constexpr int kBackupSourceMissing = 9;

// ArchiveInUse: another job (an unattended run) works on the archive; that was said, nothing ran.
enum class BackupRunResult { Ran, NothingSelected, StartFailed, SourceMissing, ArchiveInUse };

// Steps 6 to 10 for inputs that passed backupPreflight: list file, current drive and directory,
// the DOS job, the status message. `status` receives PKZIP's status when the job ran.
BackupRunResult runBackupJob(const BackupInputs& in, int* status = nullptr);

// Step 12: the current directory in a box; on drive A: the current drive becomes C: and the
// current directory is shown again.
void showBackupCurrentDirectory();

// Steps 14 to 16: the clean-up questions, asked only where they apply.
struct BackupCleanup {
    bool clearMoreFiles = false;
    bool clearPassword = false;
    bool clearDeleteAfter = false;
};
BackupCleanup askBackupCleanup(const BackupInputs& in);

}  // namespace core
