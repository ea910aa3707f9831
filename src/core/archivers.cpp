/*
 * Describes the ZIP, ARJ and LHA restore programs as constant tables and runs a restore from
 * whichever one it is given. RunRestore() asks and locks first, then has RestoreJob() build the
 * command and RestorePresentation() say how its outcome is shown. Differences between archivers
 * are read from the descriptor's fields, so the steps themselves are shared.
 */
#include "core/archivers.h"

#include "core/runlock.h"
#include "core/shared.h"

namespace core {

namespace {

// Designated initialisers must follow the order in which RestoreArchiver declares its fields. The
// directory and password are pointers to members, naming a field without holding its value.
const RestoreArchiver kZip{
    .name = "ZIP",
    .programDir = &Settings::pkunzipDir,
    .programFile = "pkunzip.exe ",
    .restoreArguments = ZipRestoreArguments,
    .archivePattern = "*.zip",
    .isAllArchivesName = IsAllZipName,
    .allArchivesQuestion = kAllZipQuestion,
    .table = ZipRestoreTable,
    .startFailed = nullptr,
    .rereadAfterUnreadableResult = false,
    .password = &SessionOptions::zipPassword,
    .asksToClearPassword = true,
    .listJob = restoreListingJob,
    .extractJob = restoreExtractJob,
    .deleteListJob = deleteListingJob,
    .deleteJob = deleteMembersJob,
};

const RestoreArchiver kArj{
    .name = "ARJ",
    .programDir = &Settings::arjDir,
    .programFile = "arj.exe ",
    .restoreArguments = ArjRestoreArguments,
    .archivePattern = "*.a*",
    .isAllArchivesName = IsAllArjName,
    .allArchivesQuestion = kAllArjQuestion,
    .table = ArjRestoreTable,
    .startFailed = ShowArjMissing,
    .rereadAfterUnreadableResult = true,
    .password = &SessionOptions::arjPassword,
    .asksToClearPassword = false,
    .listJob = nullptr,
    .extractJob = nullptr,
    .deleteListJob = nullptr,
    .deleteJob = nullptr,
};

const RestoreArchiver kLha{
    .name = "LHA",
    .programDir = &Settings::lhaDir,
    .programFile = "lha.exe ",
    .restoreArguments = LhaRestoreArguments,
    .archivePattern = "*.lzh",
    .isAllArchivesName = IsAllLzhName,
    .allArchivesQuestion = kAllLzhQuestion,
    .table = LhaRestoreTable,
    .startFailed = nullptr,
    .rereadAfterUnreadableResult = false,
    .password = nullptr,
    .asksToClearPassword = false,
    .listJob = nullptr,
    .extractJob = nullptr,
    .deleteListJob = nullptr,
    .deleteJob = nullptr,
};

}  // namespace

const RestoreArchiver& ZipRestorer() { return kZip; }
const RestoreArchiver& ArjRestorer() { return kArj; }
const RestoreArchiver& LhaRestorer() { return kLha; }

JobSpec RestoreJob(const RestoreArchiver& a, const RestoreOptions& o) {
    JobSpec spec;
    // Read from the settings on each call, so a changed program directory applies to the next job.
    spec.dosProgramDir = settings().*a.programDir;
    spec.programFile = QString::fromLatin1(a.programFile);
    spec.arguments = a.restoreArguments(o);
    return spec;
}

JobPresentation RestorePresentation(const RestoreArchiver& a, const QString& archiveName) {
    JobPresentation how;
    // Only the address is kept, so a table function must return an object that outlives the
    // presentation.
    how.table = &a.table();
    how.archiveName = archiveName;
    how.startFailed = a.startFailed;
    return how;
}

bool RunRestore(const RestoreArchiver& a, const RestoreOptions& o, void (*clearPassword)()) {
    // A job already runs: said before the question.
    if (RefuseIfBusy()) return false;
    if (a.isAllArchivesName(o.archiveName) && !ConfirmAllArchives(a.allArchivesQuestion))
        return false;
    // An unattended run working on the archive holds it: said, nothing started.
    const QString archive = WithBackslash(o.sourceDir) + o.archiveName;
    // Taken after the question, so declining never touches the lock. As a local it lasts until the
    // function returns, through the job, its message and the password question.
    ArchiveLock lock(archive);
    if (!LockArchiveOrSaySo(lock, archive)) return false;
    const JobOutcome r = RunJob(RestoreJob(a, o));
    PresentOutcome(r, RestorePresentation(a, o.archiveName));
    if (!r.done())
        return r.kind == JobOutcome::Kind::ResultUnreadable && a.rereadAfterUnreadableResult;
    // Tested left to right: the question appears only for an archiver that asks and a restore that
    // used a password.
    if (a.asksToClearPassword && !o.password.isEmpty() && AskClearPassword() && clearPassword)
        clearPassword();
    return true;
}

}  // namespace core
