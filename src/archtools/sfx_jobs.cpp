/*
 * Builds the command lines for ZIP2EXE, PKZIPFIX and the PKUNZIP test, and holds the tables that
 * turn their exit codes into messages. Each builder takes the program's directory from the
 * settings, joins source directory and name, and has job() fill a core::JobSpec. Nothing is run
 * here: the caller runs the job and looks its exit code up in the table of the same program.
 */
#include "archtools/sfx_jobs.h"

#include "core/shared.h"
#include "core/state.h"

namespace archtools {

QString Zip2exeDestination(const QString& destDir) {
    QString d = destDir;
    if (d.endsWith(QLatin1Char('\\'))) d.chop(1);
    if (d.size() == 2) d += QStringLiteral("\\ ");
    return d;
}

namespace {

// Every job of these dialogs writes the result file's name right behind the closing quote.
core::JobSpec job(const QString& dir, const char* file, const QString& arguments) {
    core::JobSpec spec;
    spec.dosProgramDir = dir;
    spec.programFile = QString::fromLatin1(file);
    spec.arguments = arguments;
    spec.blankBeforeResult = false;
    return spec;
}

}  // namespace

core::JobSpec zip2exeJob(bool toZip, const QString& sourceDir, const QString& sourceName,
                         const QString& destDir) {
    const QString dest = Zip2exeDestination(destDir);
    // A root ends in "\ ": that blank stays outside the quoting of a path with blanks.
    const QString destPiece = dest.endsWith(QStringLiteral("\\ "))
                                  ? core::dosArg(dest.left(dest.size() - 1)) + QLatin1Char(' ')
                                  : core::dosArg(dest);
    return job(core::G().settings.zip2exeDir, "zip2exe.exe",
               (toZip ? QStringLiteral(" -e ") : QString()) +
                   core::dosArg(core::WithBackslash(sourceDir) + sourceName) + QLatin1Char(' ') +
                   destPiece);
}

core::JobSpec zipfixJob(const QString& sourceDir, const QString& sourceName) {
    return job(core::G().settings.pkzipfixDir, "pkzipfix.exe",
               core::dosArg(core::WithBackslash(sourceDir) + sourceName));
}

core::JobSpec zipTestJob(const QString& sourceDir, const QString& sourceName) {
    return job(core::G().settings.pkunzipDir, "pkunzip.exe",
               QStringLiteral(" -t ") + core::dosArg(core::WithBackslash(sourceDir) + sourceName));
}

namespace {

using core::ExitRow;

// Codes 9 and 11 share this text in two rows, because one row from 9 to 11 would also claim code
// 10.
constexpr const char* kDiskFullTarget = "Disk full writing target file.";

constexpr ExitRow kZip2exeRows[] = {
    {.low = 0, .high = 0},
    {.low = 1, .high = 1, .text = "Error in .ZIP file.", .style = 48},
    {.low = 8, .high = 8, .text = "Error in .ZIP file.", .style = 48},
    {.low = 2, .high = 2, .text = "Error in .ZIP file, use Zelkora!\rMaybe not a ZIP file.", .style = 48},
    {.low = 3, .high = 4, .text = "Insufficient memory to process file!", .style = 64},
    {.low = 7, .high = 7, .text = "Can't open Source file!", .style = 48},
    {.low = 15, .high = 15, .text = core::kTextZipReadOnly, .style = 48},
    {.low = 9, .high = 9, .text = kDiskFullTarget, .style = 64},
    {.low = 11, .high = 11, .text = kDiskFullTarget, .style = 64},
    {.low = 12, .high = 12,
     .text = ".ZIP file being converted contains a file compressed with a method not supported by "
             "the version of PKSFX being attached by ZIP2EXE.",
     .style = 64},
    {.low = 345, .high = 345, .text = "Can not find ZIP2EXE.EXE. Configure program.", .style = 64},
};
// The empty second member means no fallback: a code without a row, such as 5, shows nothing, while
// the other two tables have kAnyOtherError there.
constexpr core::ExitTable kZip2exeTable{kZip2exeRows, {}};

// A plain 0 is reported as nothing fixed, so it has to be replaced with kFixDone before the lookup
// when the run made its output. Code 7 also falls into the last row's range of 4 to 11; its own
// row has to stay ahead of that one for a lookup from the top. 345 is above 255, the highest exit
// code a DOS program can return, so it cannot come from PKZIPFIX itself.
constexpr ExitRow kZipfixRows[] = {
    {.low = 0, .high = 0,
     .text = "%1:\rNo files found to fix.\rFile is most likely not a ZIP file", .style = 64},
    {.low = kFixDone, .high = kFixDone, .text = "Done!", .style = 64},
    {.low = 1, .high = 1, .text = core::kTextCannotCreate, .style = 0},
    {.low = 2, .high = 3, .text = core::kTextZipError, .style = 48},
    {.low = 7, .high = 7, .text = core::kTextDiskFull, .style = 48},
    {.low = 15, .high = 15, .text = core::kTextZipReadOnly, .style = 48},
    {.low = 18, .high = 18, .text = core::kTextCannotOpenZip, .style = 48},
    {.low = 345, .high = 345, .text = "Could not find PKZIPFIX.EXE. Configure program.", .style = 64},
    {.low = 255, .high = 255, .text = core::kTextInterrupted, .style = 64},
    {.low = 17, .high = 17, .text = core::kTextTooManyInZip, .style = 64},
    {.low = 12, .high = 12, .text = core::kTextNothingToDo, .style = 64},
    {.low = 4, .high = 11, .text = core::kTextNoMemory, .style = 64},
};
constexpr core::ExitTable kZipfixTable{kZipfixRows, core::kAnyOtherError};

constexpr const char* kTestError = "Error in %1. Use Zelkora!";
// PKUNZIP -t: the ten rows of PKUNZIP, with its own texts for 0 to 3.
constexpr auto kZipTestRows = [] {
    // The rows come by value, so the changes below stay in this copy. They go by index: rows 0, 1
    // and 2 have to be the ones for codes 0, 1 and 2 to 3, or another message would be
    // overwritten.
    auto rows = core::PkunzipRows("Not a ZIP file, or ZIP-file may be password-protected.",
                                  core::Then::GoOn);
    rows[0] = {.low = 0, .high = 0, .text = "%1 is OK!", .style = 64};
    rows[1] = {.low = 1, .high = 1, .text = kTestError, .style = 48};
    rows[2] = {.low = 2, .high = 3, .text = kTestError, .style = 48};
    return rows;
}();
constexpr core::ExitTable kZipTestTable{kZipTestRows, core::kAnyOtherError};

}  // namespace

const core::ExitTable& zip2exeTable() { return kZip2exeTable; }
const core::ExitTable& zipfixTable() { return kZipfixTable; }
const core::ExitTable& zipTestTable() { return kZipTestTable; }

}  // namespace archtools
