/*
 * Runs one backup or restore unattended and turns the outcome into an exit status. A backup is
 * mapped to the panel's BackupInputs and goes through backupPreflight and runBackupJob; a restore
 * picks its archiver by extension, then locks the archive and runs the job here. BatchSession
 * swaps program-wide settings (message handler, error beep, job window), so it has to be alive
 * around either run. In both runs a noted signal takes precedence over the job's own status.
 */
#include "core/batchrun.h"

#include <signal.h>

#include <QRegularExpression>
#include <cstdio>

#include "core/runlock.h"
#include "core/shared.h"
#include "core/state.h"
#include "platform/msgbox.h"

namespace core {

int BatchExitStatus(const ExitTable& table, const JobOutcome& outcome) {
    if (!outcome.done()) return kBatchNotRun;
    const ExitRow& row = LookupExit(table, outcome.code);
    // The table, not the number, decides what success is: a status whose row shows nothing counts
    // as success. With the backup table 0 gives 0, 12 gives 12 and 255 gives kBatchOtherCode.
    if (!row.text && !row.show) return kBatchSuccess;
    if (outcome.code >= 1 && outcome.code <= 99) return outcome.code;
    return kBatchOtherCode;
}

// "c:\docs\*.txt" has its last backslash at index 7 and splits into "c:\docs" and "*.txt".
DosPathParts SplitDosPath(const QString& dosPath) {
    const qsizetype cut = dosPath.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0) {
        // "c:name": the name in the current directory of that drive.
        if (dosPath.size() >= 2 && dosPath.at(1) == QLatin1Char(':'))
            return {dosPath.left(2), dosPath.mid(2)};
        return {QString(), dosPath};
    }
    // The root keeps its backslash ("c:\"); any other directory goes without it.
    const QString dir = cut == 2 ? dosPath.left(3) : dosPath.left(cut);
    return {dir, dosPath.mid(cut + 1)};
}

BackupInputs BatchBackupInputs(const BatchBackup& b) {
    BackupInputs in;
    if (b.fromList) {
        in.multipleFiles = true;
        // The default "*.*" has to go: backupListLines would otherwise add "c:\*.*" to the list
        // and back up files nobody asked for.
        in.fileSpec.clear();
        in.moreFiles = b.listEntries;
    } else {
        const DosPathParts spec = SplitDosPath(b.fileSpec);
        in.sourceDrive = spec.dir.left(2).toLower();
        in.sourceDir = spec.dir;
        // runBackupJob makes this the current directory, and PKZIP is given only drive and name.
        // For "c:\docs\*.txt" it gets "c:*.txt", which finds the right files only from "c:\docs".
        in.fileListDir = spec.dir;
        in.fileSpec = spec.name;
    }
    const DosPathParts archive = SplitDosPath(b.archive);
    in.archiveDrive = archive.dir.left(2).toLower();
    in.archiveDir = archive.dir;
    in.archiveName = archive.name;
    // Fields not set here keep their defaults: no multiple disks, the default temporary drive, and
    // updateEnabled true, so that b.update alone decides about the "u" switch.
    in.recurseChecked = b.recurse;
    in.storePathsChecked = b.storePaths;
    in.updateChecked = b.update;
    in.deleteAfterChecked = b.deleteAfter;
    in.compression = b.compression;
    in.commentChecked = !b.commentFile.isEmpty();
    in.commentFile = b.commentFile;
    in.password = b.password;
    in.passwordRepeat = b.password;
    in.zip20Encryption = b.zip20Encryption;
    return in;
}

const RestoreArchiver* BatchRestorer(const QString& archiveName) {
    const QString name = archiveName.toLower();
    if (name.endsWith(QLatin1String(".zip"))) return &ZipRestorer();
    if (name.endsWith(QLatin1String(".lzh"))) return &LhaRestorer();
    // Exactly two digits must follow the "a": ".a01" matches, ".a1" does not. The name is already
    // in lower case here.
    static const QRegularExpression arj(QStringLiteral("\\.(arj|a\\d\\d)$"));
    if (arj.match(name).hasMatch()) return &ArjRestorer();
    return nullptr;
}

RestoreOptions BatchRestoreOptions(const BatchRestore& r) {
    RestoreOptions o;
    const DosPathParts archive = SplitDosPath(r.archive);
    o.sourceDir = archive.dir;
    o.archiveName = archive.name;
    o.destinationDir = r.destination;
    o.onlyNewer = r.onlyNewer;
    o.toSubdirs = r.toSubdirs;
    o.overwrite = r.overwrite;
    o.password = r.password;
    return o;
}

// --- the unattended session ------------------------------------------------------------------

void BatchMessage(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray bytes = lines.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

namespace {

class StderrMessages : public plat::MessageBoxHandler {
public:
    int show(const QString& text, int style, const QString&) override {
        BatchMessage(text);
        return plat::escapeAnswer(style);
    }
};

void silentBeep() {}

}  // namespace

struct BatchSession::Impl {
    // Held by value because the platform keeps a pointer to it for as long as the session lasts.
    StderrMessages messages;
    plat::MessageBoxHandler* previousMessages = nullptr;
    BeepHandler previousBeep = nullptr;
    plat::ShowState previousShow = plat::ShowState::Normal;
};

BatchSession::BatchSession() : impl_(new Impl) {
    impl_->previousMessages = plat::setMessageBoxHandler(&impl_->messages);
    impl_->previousBeep = SetErrorBeepHandler(silentBeep);
    impl_->previousShow = G().jobWindow;
    G().jobWindow = plat::ShowState::Hide;
}

BatchSession::~BatchSession() {
    // The earlier handlers go back before impl_ is deleted; until then the registered message
    // handler is an object inside it.
    G().jobWindow = impl_->previousShow;
    SetErrorBeepHandler(impl_->previousBeep);
    plat::setMessageBoxHandler(impl_->previousMessages);
    delete impl_;
}

int BatchInterrupted(int signal) {
    const char* name = signal == SIGTERM ? "SIGTERM"
                       : signal == SIGHUP ? "SIGHUP"
                       : signal == SIGINT ? "SIGINT"
                                          : "a signal";
    BatchMessage(QStringLiteral("Stopped by %1.").arg(QLatin1String(name)));
    return kBatchSignalBase + signal;
}

// --- the runs ----------------------------------------------------------------------------------

// Both runs note SIGTERM, SIGHUP and SIGINT only from here on: before, nothing of theirs needs
// ending, and a password prompt still ends at Ctrl-C.
int RunBatchBackup(const BatchBackup& b) {
    const JobInterrupts interrupts;
    const BackupInputs in = BatchBackupInputs(b);
    switch (backupPreflight(in)) {
    case BackupStart::Go: break;
    case BackupStart::Stopped: return kBatchUsage;   // its message is out
    case BackupStart::AskArchiveName:
        BatchMessage(QStringLiteral("\"%1\" cannot be the name of a backup: up to 12 characters, "
                                    "no blanks or \"*\", ending in .zip.")
                         .arg(in.archiveName));
        return kBatchUsage;
    }
    int status = 0;
    const BackupRunResult ran = runBackupJob(in, &status);
    // The list file goes with the run, as it goes when the window closes.
    DeleteListFile();
    // Comes before the result is examined, so an interrupted run is reported as such whatever
    // runBackupJob returned.
    if (InterruptSignal()) return BatchInterrupted(InterruptSignal());
    // Results other than Ran must return from this switch. After StartFailed or ArchiveInUse, for
    // example, status is still 0, and passing it on would report success.
    switch (ran) {
    case BackupRunResult::Ran: break;
    case BackupRunResult::NothingSelected: return kBatchUsage;
    case BackupRunResult::StartFailed: return kBatchNotRun;
    case BackupRunResult::ArchiveInUse: return kBatchNoDrives;
    case BackupRunResult::SourceMissing: return kBackupSourceMissing;   // its message is out
    }
    // runBackupJob hands back only the number, so a finished outcome is rebuilt around it for
    // BatchExitStatus.
    JobOutcome done;
    done.kind = JobOutcome::Kind::Done;
    done.code = status;
    return BatchExitStatus(backupExitTable(), done);
}

int RunBatchRestore(const BatchRestore& r) {
    const JobInterrupts interrupts;
    const RestoreOptions o = BatchRestoreOptions(r);
    const RestoreArchiver* a = BatchRestorer(o.archiveName);
    if (!a) {
        BatchMessage(QStringLiteral("\"%1\" is not a ZIP, ARJ or LHA archive (.zip, .arj, .lzh).")
                         .arg(o.archiveName));
        return kBatchUsage;
    }
    // Joins again what SplitDosPath took apart: "d:\backup" gets its backslash back, while a root
    // such as "d:\" already has one.
    const QString archive = WithBackslash(o.sourceDir) + o.archiveName;
    ArchiveLock lock(archive);
    if (!LockArchiveOrSaySo(lock, archive)) return kBatchNoDrives;
    // Nothing below RunBatchRestore takes the lock for it, unlike a backup, so it must be held
    // before this call.
    const JobOutcome outcome = RunJob(RestoreJob(*a, o));
    PresentOutcome(outcome, RestorePresentation(*a, o.archiveName));
    if (InterruptSignal()) return BatchInterrupted(InterruptSignal());
    return BatchExitStatus(a->table(), outcome);
}

}  // namespace core
