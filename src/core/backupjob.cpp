/*
 * Turns a BackupInputs record into PKZIP arguments and runs them as one DOS job. The text-building
 * functions need nothing but their parameters, and backupJobSpec joins their results both for the
 * printed command line and for the real run. Callers go through backupPreflight first and then
 * runBackupJob, which writes the list file, sets the DOS drive and directory, checks the source
 * directories, locks the archive, runs the job and shows its outcome. The list file's name is
 * shared through the program-wide state G().
 */
#include "core/backupjob.h"

#include <QFile>

#include <algorithm>
#include <filesystem>

#include "core/jobs.h"
#include "core/shared.h"
#include "core/runlock.h"
#include "core/state.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"

namespace core {

namespace {

QChar firstLower(const QString& s) { return s.isEmpty() ? QChar() : s.at(0).toLower(); }

bool isFloppy(const QString& drive) {
    QChar c = firstLower(drive);
    return c == u'a' || c == u'b';
}

// The selection vector may be shorter than the entry list: with five entries and three flags,
// entries 3 and 4 count as not selected instead of being read past the end.
bool entrySelected(const BackupInputs& in, qsizetype i) {
    return i < qsizetype(in.fileSelected.size()) && in.fileSelected[std::size_t(i)];
}

// Compression switch by the compression dialog's choice; normal (and no choice) gives nothing.
QString compressionSwitch(int level) {
    switch (level) {
    case 0: return QStringLiteral("e0");
    case 1: return QStringLiteral("es");
    case 2: return QStringLiteral("ef");
    case 4: return QStringLiteral("ex");
    default: return QString();
    }
}

// No two ranges overlap, so a status fits at most one row; 13, for example, fits none. Keep that
// when adding rows, or the order of the rows starts to matter. The row for 21 and 22 has no text
// but a ShowTooManyFiles entry instead, so an absent text alone does not make a status silent.
constexpr ExitRow kBackupRows[] = {
    {0, 0},                                                                  // no message
    {1, 1, kTextCannotCreate, 0},
    {21, 22, nullptr, 0, nullptr, Then::GoOn, ShowTooManyFiles},
    {2, 3, kTextZipError, 48},
    {14, 14, kTextDiskFull, 48},
    {15, 15, kTextZipReadOnly, 48},
    {18, 18, kTextCannotOpenZip, 48},
    {345, 345, kTextNoPkzip, 64},
    {255, 255, kTextInterrupted, 64},
    {17, 17, kTextTooManyInZip, 64},
    {12, 12, kTextNothingToDo, 64},
    {4, 11, kTextNoMemory, 64},
};
constexpr ExitTable kBackupTable{kBackupRows, kAnyOtherError};

}  // namespace

// --- pure pieces -------------------------------------------------------------------------------

QString backupSwitchWord(const BackupInputs& in) {
    // The order of the letters is fixed by the order of these tests. One specification with
    // update, recursion, stored paths and compression 4 gives "-urPex".
    QString w = QStringLiteral("-");
    if (in.updateEnabled && in.updateChecked) w += u'u';
    // Depends on the archive drive being a: or b:, not on multiDiskEnabled. Format and verify are
    // looked at only in here, so ticks left on them do nothing for an archive on c:.
    if (isFloppy(in.archiveDrive) && in.multiDiskChecked) {
        w += u'&';
        if (in.formatChecked) w += u'f';
        if (in.verifyChecked) w += u'v';
    }
    if (in.recurseChecked) w += u'r';
    // In list mode the tick is enough, but one specification also needs recursion. The default
    // inputs have paths ticked and recursion clear, so their switch word is just "-".
    bool paths = in.multipleFiles ? in.storePathsChecked
                                  : (in.storePathsChecked && in.recurseChecked);
    if (paths) w += u'P';
    if (in.deleteAfterChecked) w += u'm';
    w += compressionSwitch(in.compression);
    if (in.zip20Encryption && !in.password.isEmpty()) w += u'2';
    return w;
}

bool multiDiskInEffect(const BackupInputs& in) { return in.multiDiskChecked && in.multiDiskEnabled; }

QString backupPasswordPart(const BackupInputs& in) {
    if (in.password.isEmpty()) return QString();
    return QStringLiteral("-s") + dosArg(in.password);
}

QString backupTempDrivePart(const BackupInputs& in) {
    // The test for an empty drive must stay ahead of at(0) below. The result starts with its own
    // blank because it is appended directly: "d:" gives " -bd:\".
    if (multiDiskInEffect(in) || in.tempDefaultDrive || in.tempDrive.isEmpty()) return QString();
    return QStringLiteral(" -b") + in.tempDrive.at(0) + QStringLiteral(":\\");
}

bool backupCommentWanted(const BackupInputs& in) {
    return in.commentChecked && !multiDiskInEffect(in);
}

// Used for PKZIP's argument and for the ArchiveLock alike, so that the lock is taken on the same
// path the job writes.
QString backupArchivePath(const BackupInputs& in) {
    return WithBackslash(in.archiveDir) + in.archiveName;
}

bool archiveNameUsable(const QString& name) {
    // Twelve characters is the length of a full 8.3 name. The default archive name "*.ZIP" fails
    // on its "*", so inputs nobody has filled in lead to AskArchiveName.
    if (name.isEmpty() || name.size() > 12) return false;
    if (name.contains(u' ') || name.contains(u'*')) return false;
    if (name.startsWith(u'.')) return false;   // "*" and " " are caught above
    return name.right(4).toLower() == QStringLiteral(".zip");
}

QString proposeArchiveName(const QString& sourceDir) {
    // A length of 3 stands for a root such as "c:\". Otherwise "c:\docs\work" gives "work.zip",
    // and a name without a backslash is taken whole, since lastIndexOf then returns -1 and mid
    // starts at 0. The proposal is not checked: "c:\longdirname" gives 15 characters, which
    // archiveNameUsable refuses.
    if (sourceDir.size() == 3) return QStringLiteral("unnamed.zip");
    return sourceDir.mid(sourceDir.lastIndexOf(u'\\') + 1) + QStringLiteral(".zip");
}

// One "More files" entry switches the whole list to full paths. Bare names mean something only
// while fileListDir is the current directory, which runBackupJob arranges.
ListFileMode backupListFileMode(const BackupInputs& in) {
    return in.moreFiles.isEmpty() ? ListFileMode::NamesOnly : ListFileMode::FullPath;
}

QStringList backupListLines(const BackupInputs& in) {
    QStringList lines;
    const bool fullPath = backupListFileMode(in) == ListFileMode::FullPath;
    for (qsizetype i = 0; i < in.fileEntries.size(); ++i) {
        if (!entrySelected(in, i)) continue;
        // With "a.txt" selected in "c:\docs" the line is "a.txt", or "c:\docs\a.txt" once there
        // are "More files" entries. The specification below carries its directory in both modes.
        lines << (fullPath ? WithBackslash(in.fileListDir) + in.fileEntries[i] : in.fileEntries[i]);
    }
    if (!in.fileSpec.isEmpty()) lines << WithBackslash(in.sourceDir) + in.fileSpec;
    lines << in.moreFiles;
    return lines;
}

QByteArray backupListFileContents(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    return out;
}

QString backupArgumentString(const BackupInputs& in, const QString& listFileName) {
    const bool comment = backupCommentWanted(in);
    QString a = backupSwitchWord(in) + backupPasswordPart(in);
    // A comment or a list leaves the temporary-drive part out, even when a drive was chosen in the
    // dialog.
    if (comment) a += QStringLiteral(" -z");
    else if (!in.multipleFiles) a += backupTempDrivePart(in);
    a += QStringLiteral(" ") + dosArg(backupArchivePath(in));
    // One specification is passed relative to its drive: "c:" and "*.txt" give "c:*.txt", without
    // a directory. It therefore matches files in whatever directory is current on that drive when
    // PKZIP starts.
    if (in.multipleFiles)
        a += QStringLiteral(" @") + dosArg(listFileName);
    else
        a += QStringLiteral(" ") + dosArg(QString(in.sourceDrive.left(1)) + u':' + in.fileSpec);
    return a;
}

namespace {

JobSpec backupJobSpec(const BackupInputs& in, const QString& pkzipDir, const QString& listFileName) {
    JobSpec spec;
    spec.dosProgramDir = pkzipDir;
    spec.programFile = QStringLiteral("pkzip.exe");
    spec.arguments = backupArgumentString(in, listFileName);
    if (backupCommentWanted(in)) {
        // The comment file is TVNDEXIN's own argument (its standard-input file), so it is quoted
        // by TVNDEXIN's rule when its name holds blanks.
        spec.inputFile = QString::fromStdString(
            plat::quoteTvndexinArgument(in.commentFile.toStdString()));
        spec.blankBeforeResult = true;
    } else {
        spec.blankBeforeResult = false;
    }
    return spec;
}

}  // namespace

QString backupCommandLine(const BackupInputs& in, const QString& programDir,
                          const QString& pkzipDir, const QString& listFileName) {
    return TvndexinCommandLine(programDir, backupJobSpec(in, pkzipDir, listFileName));
}

// --- checks ------------------------------------------------------------------------------------

BackupCheck checkBackupInputs(const BackupInputs& in) {
    // The first failing test decides what the user is told. List mode may have an empty
    // specification, because its names can come from the selection or from "More files";
    // backupSelectionEmpty catches the case where nothing came from anywhere.
    if (!in.multipleFiles && in.fileSpec.isEmpty()) return BackupCheck::NoFileSpec;
    if (in.commentChecked && in.commentFile.isEmpty()) return BackupCheck::NoCommentFile;
    if (!archiveNameUsable(in.archiveName)) return BackupCheck::BadArchiveName;
    return BackupCheck::Ok;
}

bool backupSelectionEmpty(const BackupInputs& in) {
    // The counter is display text: "0 files selected" matches, while "10 files selected" starts
    // with "1" and does not.
    return in.selectionCounter.startsWith(u'0') && in.fileSpec.isEmpty() && in.moreFiles.isEmpty();
}

BackupStart backupPreflight(const BackupInputs& in) {
    if (RefuseIfBusy()) return BackupStart::Stopped;
    switch (checkBackupInputs(in)) {
    case BackupCheck::Ok: return BackupStart::Go;
    case BackupCheck::NoFileSpec:
        plat::MsgBox(QStringLiteral("No files selected for backup."), 48);
        return BackupStart::Stopped;
    case BackupCheck::NoCommentFile:
        plat::MsgBox(QStringLiteral("No ZIP-comment file selected."), 48, QStringLiteral(" "));
        return BackupStart::Stopped;
    case BackupCheck::BadArchiveName: return BackupStart::AskArchiveName;
    }
    return BackupStart::Stopped;
}

// --- status ------------------------------------------------------------------------------------

const ExitTable& backupExitTable() { return kBackupTable; }

JobPresentation backupPresentation(const QString& archiveName) {
    JobPresentation how;
    // The table has static storage, so this pointer stays valid however long the presentation is
    // kept.
    how.table = &kBackupTable;
    how.archiveName = archiveName;
    return how;
}

// --- the run -----------------------------------------------------------------------------------

bool writeBackupListFile(const QStringList& lines) {
    DeleteListFile();
    // Set before anything can fail, so the state names the list file even when this function
    // returns false.
    G().listFileName = G().backupListFile;
    plat::Resolved r = plat::DosWorld::instance().resolve(G().backupListFile.toStdString());
    if (r.host.empty()) return false;
    QFile f(QString::fromStdString(r.host.string()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = backupListFileContents(lines);
    bool ok = f.write(bytes) == bytes.size();
    f.close();
    // QFile buffers its writes, so a full disk may show up only when close() flushes; error() is
    // therefore read after it.
    return ok && f.error() == QFileDevice::NoError;
}

namespace {

bool isDosDirectory(const QString& dosPath) {
    const plat::Resolved r = plat::DosWorld::instance().resolve(dosPath.toStdString());
    std::error_code ec;
    return r.ok() && std::filesystem::is_directory(r.host, ec);
}

// The directory part of a specification ("c:\docs" of "c:\docs\*.txt", "c:\" of "c:\x.txt");
// empty when it has none ("*.txt", "c:*.txt": the current directory's).
QString specDirectory(const QString& spec) {
    const qsizetype cut = spec.lastIndexOf(u'\\');
    if (cut < 0) return QString();
    // The root keeps its backslash, since "c:" alone would mean the drive's current directory.
    if (cut == 0 || (cut == 2 && spec.at(1) == u':')) return spec.left(cut + 1);
    return spec.left(cut);
}

// True when PKZIP will look names up in the current directory, which makes fileListDir essential
// to the run.
bool namesFromListDirectory(const BackupInputs& in) {
    return !in.multipleFiles || backupListFileMode(in) == ListFileMode::NamesOnly;
}

}  // namespace

QStringList missingSourceDirectories(const BackupInputs& in) {
    QStringList missing;
    // Empty directories are skipped because they stand for the current one, which the fileListDir
    // test covers where it matters. A directory used by several entries is reported once.
    auto need = [&](const QString& dir) {
        if (!dir.isEmpty() && !missing.contains(dir) && !isDosDirectory(dir)) missing << dir;
    };
    const bool anySelected =
        std::find(in.fileSelected.begin(), in.fileSelected.end(), true) != in.fileSelected.end();
    // A list of bare names depends on the list directory only if an entry is really selected; one
    // specification depends on it regardless.
    if (!in.multipleFiles || (namesFromListDirectory(in) && anySelected)) need(in.fileListDir);
    if (in.multipleFiles && !in.fileSpec.isEmpty()) need(in.sourceDir);
    if (!in.multipleFiles) need(specDirectory(in.fileSpec));
    for (const QString& entry : in.moreFiles) need(specDirectory(entry.trimmed()));
    return missing;
}

BackupRunResult runBackupJob(const BackupInputs& in, int* status) {
    if (in.multipleFiles) {
        writeBackupListFile(backupListLines(in));   // errors ignored, as for the old file
        if (backupSelectionEmpty(in)) {
            plat::MsgBox(QStringLiteral("No files selected for backup."), 64);
            return BackupRunResult::NothingSelected;
        }
    }
    auto& dos = plat::DosWorld::instance();
    if (!in.sourceDrive.isEmpty()) dos.setCurrentDrive(in.sourceDrive.at(0).toLower().toLatin1());
    // A failure is kept, not acted on yet: a list of full paths can still run from another
    // directory, and the test below stops the job only where names depend on this one.
    const bool inListDir = dos.changeDirectory(in.fileListDir.toStdString()) == plat::DosError::None;
    // A source directory that is not there (mistyped, in a saved list, removed meanwhile):
    // nothing runs, so nothing else is archived or deleted in its place.
    if (!missingSourceDirectories(in).isEmpty() || (!inListDir && namesFromListDirectory(in))) {
        plat::MsgBox(QStringLiteral("File not found!"), 48);
        if (status) *status = kBackupSourceMissing;
        return BackupRunResult::SourceMissing;
    }

    // In list mode writeBackupListFile has just set the name. With one specification the value
    // does not matter, as backupArgumentString then ignores it.
    QString listFile = G().listFileName.isEmpty() ? G().backupListFile : G().listFileName;
    JobSpec spec = backupJobSpec(in, G().settings.pkzipDir, listFile);
    // Declared at function level so that it outlives RunJob and the outcome message.
    ArchiveLock lock(backupArchivePath(in));
    if (!LockArchiveOrSaySo(lock, backupArchivePath(in))) return BackupRunResult::ArchiveInUse;
    const JobOutcome r = RunJob(spec);
    PresentOutcome(r, backupPresentation(in.archiveName));
    // Tested after PresentOutcome, so a job that did not finish is shown to the user too. `status`
    // is left untouched here, as it is for NothingSelected and ArchiveInUse; callers must look at
    // the result first.
    if (!r.done()) return BackupRunResult::StartFailed;
    if (status) *status = r.code;
    return BackupRunResult::Ran;
}

void showBackupCurrentDirectory() {
    auto& dos = plat::DosWorld::instance();
    plat::MsgBox(QString::fromStdString(dos.currentDirectory()), 0);
    if (dos.currentDrive() == 'a') {
        dos.setCurrentDrive('c');
        plat::MsgBox(QString::fromStdString(dos.currentDirectory()), 0);
    }
}

// Clears nothing itself. A flag stays false when its question was not asked, so false covers both
// "no" and "not applicable".
BackupCleanup askBackupCleanup(const BackupInputs& in) {
    BackupCleanup c;
    if (!in.moreFiles.isEmpty())
        c.clearMoreFiles = plat::MsgBox(QStringLiteral("Clear \"More files\" filelist?"), 36) ==
                           plat::IDYES;
    if (!in.passwordRepeat.isEmpty())
        c.clearPassword = plat::MsgBox(QStringLiteral("Clear password?"), 36) == plat::IDYES;
    if (in.deleteAfterChecked)
        c.clearDeleteAfter =
            plat::MsgBox(QStringLiteral("Reset option: \u00A8Delete files after backup\u00A8 "), 36) ==
            plat::IDYES;
    return c;
}

}  // namespace core
