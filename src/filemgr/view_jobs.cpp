/*
 * Builds the command lines of the two PKUNZIP jobs behind viewing an archive, and the tables that
 * turn an exit code into a message and a decision to go on or stop. The listing job leaves a list
 * file for ViewZipFile to read; the extraction job puts one member into the view directory for
 * Form36 to open. Nothing runs here: the callers pass a spec to core::RunJob and then its table to
 * core::PresentOutcome, so a change to a row changes what those callers do next.
 */
#include "filemgr/view_jobs.h"

#include "core/restorejob.h"
#include "core/shared.h"
#include "core/state.h"

namespace filemgr {

core::JobSpec viewListingJob(const QString& archiveDir, const QString& archiveName, ListedBy by) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip ");
    // The list switch brings its own leading blank, since nothing else separates it from the
    // archive path.
    spec.arguments = core::dosArg(core::WithBackslash(archiveDir) + archiveName) +
                     (by == ListedBy::FileManager ? QStringLiteral(" -@c:\\TvN.tmp")
                                                  : QStringLiteral(" -@c:\\tvn.tmp"));
    spec.deleteResult = false;   // a row that stops leaves it in place
    return spec;
}

// An empty password adds nothing, so the arguments then begin with the archive path. Otherwise the
// closing blank keeps the switch from running into that path.
QString ViewPasswordSwitch(const QString& password) {
    return password.isEmpty() ? QString() : core::ZipPasswordSwitch(password) + QLatin1Char(' ');
}

core::JobSpec viewExtractJob(const QString& archiveDir, const QString& archiveName,
                             const QString& member, const QString& password) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip ");
    // The order is switch, archive, member, target directory. Archive and member each pass through
    // dosArg separately, so a blank inside one cannot split it or join it to the other.
    spec.arguments = ViewPasswordSwitch(password) +
                     core::dosArg(core::WithBackslash(archiveDir) + archiveName) +
                     QLatin1Char(' ') + core::dosArg(member) + QLatin1Char(' ') +
                     QString::fromUtf8(core::kViewTempDir);
    spec.blankBeforeResult = false;
    return spec;
}

namespace {

using core::ExitRow;
using core::ExitTable;
constexpr auto GoOn = core::Then::GoOn;
constexpr auto Stop = core::Then::Stop;
constexpr const char* kZipError = "Error in ZIP file. Use Zelkora!";
constexpr const char* kNoPkunzip = "Can not find PKUNZIP.EXE! Configure program.";
constexpr ExitRow kOther{0, 0, "An error occured!", 48};
constexpr void (*kWarning)() = &core::ShowUnzipWarning;

// The ranges do not overlap, so their order is free. Code 2 reports the ZIP error and goes on, so
// a partly written list can still be shown; code 11 stops, and ViewZipFile returns false.
constexpr ExitRow kListingRows[] = {
    {0, 0},
    {1, 1, nullptr, 0, nullptr, GoOn, kWarning},
    {2, 3, kZipError, 48, nullptr, GoOn},
    {50, 50, "Disk full!", 48, nullptr, Stop},
    {9, 9, "File not found!", 48, nullptr, Stop},
    {11, 11, "No files found in archive.", 48, nullptr, Stop},
    {345, 345, kNoPkunzip, 64, nullptr, Stop},
    {51, 51, "Unexpected EOF in ZIP file!", 48, nullptr, GoOn},
    {255, 255, "Interrupted by user!", 64, nullptr, Stop},
    {4, 8, "Insufficient memory!", 48, nullptr, Stop},
};

// Same codes as for the listing, but a failure need not stop here: viewClicked ignores the
// returned Then and looks for the extracted copy instead.
constexpr ExitRow kExtractRows[] = {
    {0, 0},
    {1, 1, nullptr, 0, nullptr, GoOn, kWarning},
    {2, 3, kZipError, 48, nullptr, GoOn},
    {50, 50, "Disk full!", 48, nullptr, GoOn},
    {9, 9, "File not found!", 48, nullptr, GoOn},
    {11, 11, "File not found. The archive might be password protected!", 48, nullptr, GoOn},
    {345, 345, kNoPkunzip, 64, nullptr, GoOn},
    {51, 51, "Unexpected EOF in ZIP file!", 48, nullptr, GoOn},
    {255, 255, "Interrupted by user!", 64, nullptr, GoOn},
    {4, 8, "Insufficient memory!", 48, nullptr, GoOn},
};

constexpr ExitTable kListing{kListingRows, kOther};
constexpr ExitTable kExtract{kExtractRows, kOther};

}  // namespace

// Both tables are namespace constants, so the pointer a caller stores in JobPresentation::table
// stays valid for the whole run.
const core::ExitTable& viewListingTable() { return kListing; }
const core::ExitTable& viewExtractTable() { return kExtract; }

}  // namespace filemgr
