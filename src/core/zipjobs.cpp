/*
 * Builds the command lines for the PKZIP, PKUNZIP, ZIP2EXE and PKZIPFIX jobs and holds the tables
 * that give an exit code its message and next step. Each builder takes the program directory from
 * the current settings and returns a JobSpec; nothing is started here, and the caller pairs the
 * job with its table. Listing jobs write member names to one list file, while partial restore and
 * deletion read the chosen names from a second one, which has to be filled before they run.
 */
#include "core/zipjobs.h"

#include "core/shared.h"
#include "core/state.h"

namespace core {

JobSpec restoreListingJob(const QString& sourceDir, const QString& archiveName) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
    // "-@" with a file name makes PKUNZIP write the member list there, whereas the plain "@" of
    // the extraction reads names from a file. With "c:\zips" and "a.zip" the arguments are
    // "c:\zips\a.zip -@c:\tvn.tmp".
    spec.arguments = dosArg(WithBackslash(sourceDir) + archiveName) +
                     QStringLiteral(" -@") + QLatin1String(kListFile);
    return spec;
}

JobSpec restoreExtractJob(const RestoreOptions& o) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
    // The parts follow a fixed order: switches, archive, destination, member list. WithBackslash
    // turns an empty directory into "\", so an empty source or destination would mean the root of
    // the current drive.
    spec.arguments = ZipRestoreSwitches(o) + QLatin1Char(' ') +
                     dosArg(WithBackslash(o.sourceDir) + o.archiveName) + QLatin1Char(' ') +
                     dosArg(WithBackslash(o.destinationDir)) + QStringLiteral(" @") +
                     QLatin1String(kListFile2) + QLatin1Char(' ');
    return spec;
}

JobSpec deleteListingJob(const QString& archiveDir, const QString& archiveName) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip  ");
    spec.arguments = dosArg(WithBackslash(archiveDir) + archiveName) +
                     QStringLiteral(" -@") + QLatin1String(kListFile) + QLatin1Char(' ');
    return spec;
}

JobSpec deleteMembersJob(const QString& archiveDir, const QString& archiveName,
                         const QString& password) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkzipDir;
    spec.programFile = QStringLiteral("pkzip.exe");
    // This job changes the archive, so it runs PKZIP, while the listing before it runs PKUNZIP.
    // The names come from the second list file, which keeps the selection apart from the full
    // listing in the first.
    spec.arguments = ZipPasswordSwitch(password) + QStringLiteral(" -d ") +
                     dosArg(WithBackslash(archiveDir) + archiveName) +
                     QStringLiteral(" @") + QLatin1String(kListFile2);
    return spec;
}

// --- exit tables ---------------------------------------------------------------------------------

namespace {

// The three tables share PKUNZIP's rows and differ in one text and in the step that follows it.
constexpr auto kRestoreListingRows = PkunzipRows("No files restored.", Then::Stop);
constexpr auto kRestoreExtractRows = PkunzipRows(kTextNoFilesRestored, Then::GoOn);
constexpr auto kDeleteListingRows = PkunzipRows(kTextNoFilesInArchive, Then::Close);

constexpr ExitTable kRestoreListing{kRestoreListingRows, kAnyOtherError};
constexpr ExitTable kRestoreExtract{kRestoreExtractRows, kAnyOtherError};
constexpr ExitTable kDeleteListing{kDeleteListingRows, kAnyOtherError};

}  // namespace

const ExitTable& restoreListingTable() { return kRestoreListing; }
const ExitTable& restoreExtractTable() { return kRestoreExtract; }
const ExitTable& deleteListingTable() { return kDeleteListing; }

// --- viewing an archive -------------------------------------------------------------------------

JobSpec viewListingJob(const QString& archiveDir, const QString& archiveName, ListedBy by) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip ");
    // The two names differ in letter case only and are written out here, so a change to kListFile
    // has to be repeated in both.
    spec.arguments = dosArg(WithBackslash(archiveDir) + archiveName) +
                     (by == ListedBy::FileManager ? QStringLiteral(" -@c:\\TvN.tmp")
                                                  : QStringLiteral(" -@c:\\tvn.tmp"));
    spec.deleteResult = false;   // a row that stops leaves it in place
    return spec;
}

QString ViewPasswordSwitch(const QString& password) {
    // Without a password nothing is added, not even the blank, so the archive path comes first;
    // "abc" gives " -sabc ".
    return password.isEmpty() ? QString() : ZipPasswordSwitch(password) + QLatin1Char(' ');
}

JobSpec viewExtractJob(const QString& archiveDir, const QString& archiveName,
                       const QString& member, const QString& password) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip ");
    // The view directory is read as UTF-8 because "£" takes two bytes in the constant; read as
    // Latin-1 it would become two characters and name another directory. The name holds no blank,
    // so it goes in without dosArg.
    spec.arguments = ViewPasswordSwitch(password) +
                     dosArg(WithBackslash(archiveDir) + archiveName) +
                     QLatin1Char(' ') + dosArg(member) + QLatin1Char(' ') +
                     QString::fromUtf8(kViewTempDir);
    spec.blankBeforeResult = false;
    return spec;
}

namespace {

constexpr auto kViewListingRows = PkunzipRows(kTextNoFilesInArchive, Then::Stop);
constexpr auto kViewExtractRows = PkunzipRows(
    "File not found. The archive might be password protected!", Then::GoOn);

constexpr ExitTable kViewListing{kViewListingRows, kAnyOtherError};
constexpr ExitTable kViewExtract{kViewExtractRows, kAnyOtherError};

}  // namespace

const ExitTable& viewListingTable() { return kViewListing; }
const ExitTable& viewExtractTable() { return kViewExtract; }

// --- "ZIP => EXE" and "Zelkora" ----------------------------------------------------------------

QString Zip2exeDestination(const QString& destDir) {
    QString d = destDir;
    if (d.endsWith(QLatin1Char('\\'))) d.chop(1);
    if (d.size() == 2) d += QStringLiteral("\\ ");
    return d;
}

namespace {

// Every job of these dialogs writes the result file's name right behind the closing quote.
JobSpec job(const QString& dir, const char* file, const QString& arguments) {
    JobSpec spec;
    spec.dosProgramDir = dir;
    spec.programFile = QString::fromLatin1(file);
    spec.arguments = arguments;
    spec.blankBeforeResult = false;
    return spec;
}

}  // namespace

JobSpec zip2exeJob(bool toZip, const QString& sourceDir, const QString& sourceName,
                   const QString& destDir) {
    const QString dest = Zip2exeDestination(destDir);
    // A root ends in "\ ": that blank stays outside the quoting of a path with blanks.
    const QString destPiece = dest.endsWith(QStringLiteral("\\ "))
                                  ? dosArg(dest.left(dest.size() - 1)) + QLatin1Char(' ')
                                  : dosArg(dest);
    return job(G().settings.zip2exeDir, "zip2exe.exe",
               (toZip ? QStringLiteral(" -e ") : QString()) +
                   dosArg(WithBackslash(sourceDir) + sourceName) + QLatin1Char(' ') +
                   destPiece);
}

JobSpec zipfixJob(const QString& sourceDir, const QString& sourceName) {
    return job(G().settings.pkzipfixDir, "pkzipfix.exe",
               dosArg(WithBackslash(sourceDir) + sourceName));
}

JobSpec zipTestJob(const QString& sourceDir, const QString& sourceName) {
    return job(G().settings.pkunzipDir, "pkunzip.exe",
               QStringLiteral(" -t ") + dosArg(WithBackslash(sourceDir) + sourceName));
}

namespace {

constexpr const char* kDiskFullTarget = "Disk full writing target file.";

// No two rows cover the same code, so their order does not matter. 345 lies above the 0 to 255 an
// archiver can return, so it cannot be mistaken for one of ZIP2EXE's own codes.
constexpr ExitRow kZip2exeRows[] = {
    {.low = 0, .high = 0},
    {.low = 1, .high = 1, .text = "Error in .ZIP file.", .style = 48},
    {.low = 8, .high = 8, .text = "Error in .ZIP file.", .style = 48},
    {.low = 2, .high = 2, .text = "Error in .ZIP file, use Zelkora!\rMaybe not a ZIP file.", .style = 48},
    {.low = 3, .high = 4, .text = "Insufficient memory to process file!", .style = 64},
    {.low = 7, .high = 7, .text = "Can't open Source file!", .style = 48},
    {.low = 15, .high = 15, .text = kTextZipReadOnly, .style = 48},
    {.low = 9, .high = 9, .text = kDiskFullTarget, .style = 64},
    {.low = 11, .high = 11, .text = kDiskFullTarget, .style = 64},
    {.low = 12, .high = 12,
     .text = ".ZIP file being converted contains a file compressed with a method not supported by "
             "the version of PKSFX being attached by ZIP2EXE.",
     .style = 64},
    {.low = 345, .high = 345, .text = "Can not find ZIP2EXE.EXE. Configure program.", .style = 64},
};
// The empty second part keeps codes without a row silent; the other tables here name
// kAnyOtherError for them.
constexpr ExitTable kZip2exeTable{kZip2exeRows, {}};

// Code 7 falls in two rows, its own and the range 4 to 11. Its own stands first, so a search from
// the top gives 7 the disk-full text and leaves the memory text to 4 to 6 and 8 to 11. Keep the
// range behind it.
constexpr ExitRow kZipfixRows[] = {
    {.low = 0, .high = 0,
     .text = "%1:\rNo files found to fix.\rFile is most likely not a ZIP file", .style = 64},
    {.low = kFixDone, .high = kFixDone, .text = "Done!", .style = 64},
    {.low = 1, .high = 1, .text = kTextCannotCreate, .style = 0},
    {.low = 2, .high = 3, .text = kTextZipError, .style = 48},
    {.low = 7, .high = 7, .text = kTextDiskFull, .style = 48},
    {.low = 15, .high = 15, .text = kTextZipReadOnly, .style = 48},
    {.low = 18, .high = 18, .text = kTextCannotOpenZip, .style = 48},
    {.low = 345, .high = 345, .text = "Could not find PKZIPFIX.EXE. Configure program.", .style = 64},
    {.low = 255, .high = 255, .text = kTextInterrupted, .style = 64},
    {.low = 17, .high = 17, .text = kTextTooManyInZip, .style = 64},
    {.low = 12, .high = 12, .text = kTextNothingToDo, .style = 64},
    {.low = 4, .high = 11, .text = kTextNoMemory, .style = 64},
};
constexpr ExitTable kZipfixTable{kZipfixRows, kAnyOtherError};

constexpr const char* kTestError = "Error in %1. Use Zelkora!";
// PKUNZIP -t: the ten rows of PKUNZIP, with its own texts for 0 to 3.
constexpr auto kZipTestRows = [] {
    auto rows = PkunzipRows("Not a ZIP file, or ZIP-file may be password-protected.",
                                  Then::GoOn);
    // Replaced by position: this relies on PkunzipRows putting code 0 first, code 1 second and the
    // range 2 to 3 third. The array is a copy, so the other PKUNZIP tables keep their texts.
    rows[0] = {.low = 0, .high = 0, .text = "%1 is OK!", .style = 64};
    rows[1] = {.low = 1, .high = 1, .text = kTestError, .style = 48};
    rows[2] = {.low = 2, .high = 3, .text = kTestError, .style = 48};
    return rows;
}();
constexpr ExitTable kZipTestTable{kZipTestRows, kAnyOtherError};

}  // namespace

const ExitTable& zip2exeTable() { return kZip2exeTable; }
const ExitTable& zipfixTable() { return kZipfixTable; }
const ExitTable& zipTestTable() { return kZipTestTable; }

}  // namespace core
