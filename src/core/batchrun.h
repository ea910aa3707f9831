#pragma once
// Unattended backups and restores (tolvane --backup / --restore): the same jobs the panels run,
// composed by the same functions from the same records, run through TVNDEXIN without a DOS box
// window, their message written to standard error instead of a message box, and an exit status
// a script can test.
//
// Exit statuses:
//   0        the archiver's exit word has no message in its table (success)
//   1..99    the archiver's exit word, when its table shows a message for it
//            (PKZIP 12 "Nothing to do!", PKUNZIP 9 "File not found!", ...)
//   100      a message for an exit word outside 1..99 (255 interrupted, 345 program missing)
//   120      the command line cannot be run: a bad option, a missing or unreadable list,
//            password or comment file, an unusable archive name; no archive was touched
//   121      TVNDEXIN could not be started, or the result of the job could not be read
//   122      another run (or a window's backup) works on the archive, or the drives cannot
//            be prepared
//   128+n    ended by signal n: 129 SIGHUP, 130 SIGINT, 143 SIGTERM. A running job got the
//            signal as from its DOS box and was waited for (its message, if its table shows
//            one, is out); a second signal killed it at once. No result file is left.
#include <QString>
#include <QStringList>

#include "core/archivers.h"
#include "core/backupjob.h"
#include "core/exittables.h"
#include "core/jobs.h"

namespace core {

inline constexpr int kBatchSuccess = 0;
inline constexpr int kBatchOtherCode = 100;
inline constexpr int kBatchUsage = 120;
inline constexpr int kBatchNotRun = 121;
inline constexpr int kBatchNoDrives = 122;
inline constexpr int kBatchSignalBase = 128;

// The status of a run ended by `signal` (see above), after its line on standard error.
int BatchInterrupted(int signal);

// The exit status of a job that ran through TVNDEXIN (see above), by the job's table.
int BatchExitStatus(const ExitTable& table, const JobOutcome& outcome);

// A backup as the command line asks for it. Every path is a DOS path.
struct BatchBackup {
    QStringList listEntries{};    // the entries of a saved list, for "More files"
    bool fromList = false;        // listEntries (true) or fileSpec (false)
    QString fileSpec{};           // one file specification, "c:\docs\*.txt"
    QString archive{};            // "d:\backup\evening.zip"
    bool recurse = false;         // "&Recurse subdirectories"
    bool storePaths = true;       // "&Store pathnames"
    bool update = false;          // "&Update archive"
    bool deleteAfter = false;     // "&Delete files after backup"
    int compression = 3;          // as the compression dialog: 0 none .. 4 extra
    QString commentFile{};        // "Add ZIP &comment" with this file; empty = no comment
    QString password{};           // empty = none
    bool zip20Encryption = false;  // "Old ZIP 2.0 encryption (for old unzip programs)"
};

// A whole restore as the command line asks for it. Every path is a DOS path.
struct BatchRestore {
    QString archive{};            // "d:\backup\evening.zip"
    QString destination{};        // "c:\restored"
    bool onlyNewer = false;       // "Only &newer files"
    bool toSubdirs = true;        // "&To original subdirectories"
    bool overwrite = false;       // "O&verwrite existing files"
    QString password{};           // empty = none
};

// A DOS path split into its directory ("c:\docs", "c:\" for the root) and its last piece.
struct DosPathParts {
    QString dir;
    QString name;
};
DosPathParts SplitDosPath(const QString& dosPath);

// The backup panel's inputs for a batch backup: a list goes in as the "More files" entries (the
// file list and the specification left empty), one specification as the panel's drive,
// directory and specification; the archive as the archive side's drive, directory and name.
BackupInputs BatchBackupInputs(const BatchBackup& b);

// The archiver of a restore by the archive's extension: ".zip" ZIP, ".lzh" LHA, ".arj" and
// ".a01".. ARJ (ARJ's volumes), any case; nullptr for any other name.
const RestoreArchiver* BatchRestorer(const QString& archiveName);
// The restore panel's options for a batch restore.
RestoreOptions BatchRestoreOptions(const BatchRestore& r);

// While it lives, the program runs unattended: every message goes to standard error (a line per
// "\r"; a question gets the answer Escape would give), the error beep is silent and DOS jobs run
// without a window.
class BatchSession {
public:
    BatchSession();
    ~BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

private:
    struct Impl;
    Impl* impl_;
};

// The runs. The program-wide state must be ready (drives, program directories, settings) and a
// BatchSession alive. Each writes its message to standard error and returns the exit status.
int RunBatchBackup(const BatchBackup& b);
int RunBatchRestore(const BatchRestore& r);

// The message of a status of ours (120..122 are said where they arise).
void BatchMessage(const QString& text);

}  // namespace core
