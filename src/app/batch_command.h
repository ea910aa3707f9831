#pragma once
// The command line of the unattended runs: tolvane --backup, tolvane --restore, tolvane --help.
// Options are named after the panels' check boxes; see BatchHelpText() for every one of them.
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct BatchCommand {
    enum class Mode { Help, Backup, Restore };
    Mode mode = Mode::Help;
    // The paths as typed: DOS ("c:\docs\*.txt") or Linux ("/home/ann/docs/*.txt").
    QString archive;
    QString listFile;              // --list: a saved list, by name in the program directory or by path
    QString fileSpec;              // --files: one file specification
    QString destination;           // the restore's destination directory
    QString commentFile;           // --comment
    QString passwordFile;          // --password-file
    bool askPassword = false;      // --password: asked on standard input
    bool quiet = false;            // --quiet: no status line on a terminal
    // backup
    bool recurse = false;
    bool storePaths = true;
    bool update = false;
    bool deleteAfter = false;
    bool zip20Encryption = false;  // --zip20-encryption
    std::optional<int> compression;   // none given: the configured level
    // restore
    bool onlyNewer = false;
    bool toSubdirs = true;
    bool overwrite = false;
};

// True when the arguments ask for a run without windows: the first one is a long option
// (--backup, --restore, --help, or a mistyped one, which ParseBatchCommand refuses) or -h.
bool IsBatchCommand(const QStringList& args);

// The arguments after the program name. Nothing, with the reason in *error, for an unknown or
// misplaced option, a missing value or a missing or surplus name. Pure: no file is looked at.
std::optional<BatchCommand> ParseBatchCommand(const QStringList& args, QString* error);

// What --help prints: the three forms and every option.
QString BatchHelpText();

// The whole unattended run (a QCoreApplication exists): parse, prepare the drives and the
// settings, resolve the paths, read the list and the password, run. Returns the exit status
// (core/batchrun.h lists them).
int RunBatchCommand(const QStringList& args);

}  // namespace app
