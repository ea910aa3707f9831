#pragma once
// One descriptor per archiver a restore panel runs: where its program lives, the job it builds
// from the panel's options, the name that stands for every archive of a directory with its
// question, its exit table, how it reacts when the job fails, and (ZIP) the archive tools' jobs. The restore panels are one
// class configured by these; nothing about an archiver is written a second time elsewhere.
#include <QString>

#include "core/exittables.h"
#include "core/jobs.h"
#include "core/restorejob.h"
#include "core/settings.h"
#include "core/zipjobs.h"

namespace core {

struct RestoreArchiver {
    const char* name;                        // "ZIP", "ARJ", "LHA"
    QString Settings::*programDir;           // the setting naming the program's directory
    const char* programFile;                 // as its command line spells it, "pkunzip.exe "
    // The argument string of a restore: switches, archive, destination.
    QString (*restoreArguments)(const RestoreOptions& o);
    const char* archivePattern;              // the archive list's pattern, "*.zip"
    bool (*isAllArchivesName)(const QString& archiveName);   // "*.zip" typed as the name
    const char* allArchivesQuestion;         // asked before restoring every archive
    const ExitTable& (*table)();
    void (*startFailed)();                   // a failed start; nullptr = ShowJobStartFailed
    // ARJ may have written files before its result went missing: its lists are re-read then.
    bool rereadAfterUnreadableResult;
    // The password of the run this archiver uses (nullptr: none), and whether the user is asked
    // to clear it after a restore.
    QString SessionOptions::*password;
    bool asksToClearPassword;
    // The archive tools' jobs on one archive (ZIP only; nullptr for the others): listing for the
    // partial restore, extracting the listed selection, listing for the deletion, deleting the
    // selection.
    JobSpec (*listJob)(const QString& dir, const QString& archiveName);
    JobSpec (*extractJob)(const RestoreOptions& o);
    JobSpec (*deleteListJob)(const QString& dir, const QString& archiveName);
    JobSpec (*deleteJob)(const QString& dir, const QString& archiveName, const QString& password);
};

const RestoreArchiver& ZipRestorer();
const RestoreArchiver& ArjRestorer();
const RestoreArchiver& LhaRestorer();

// The restore job: the program in its configured directory with restoreArguments.
JobSpec RestoreJob(const RestoreArchiver& a, const RestoreOptions& o);

// How the outcome of a restore by `a` is shown for the archive `archiveName`.
JobPresentation RestorePresentation(const RestoreArchiver& a, const QString& archiveName);

// The whole restore of one archive (or every archive of the directory): the busy test, the
// question for the all-archives name, the job, its message, and the password question. Returns
// true when the panel's lists are to be re-read (the job ran, or ARJ's result went missing).
bool RunRestore(const RestoreArchiver& a, const RestoreOptions& o,
                void (*clearPassword)() = nullptr);

}  // namespace core
