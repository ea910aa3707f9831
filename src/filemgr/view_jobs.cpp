/*
 * Builds the PKUNZIP job descriptions for listing an archive and extracting one member, and holds
 * the tables for presenting their exit codes. Nothing runs here: ViewZipFile and
 * Form36::viewClicked pass the spec to core::RunJob and the table to core::PresentOutcome. The
 * program directory is taken from the settings at each call.
 */
#include "filemgr/view_jobs.h"

#include "core/restorejob.h"
#include "core/shared.h"
#include "core/state.h"

namespace filemgr {

// DOS file names ignore case, so both spellings name the same list file, and ViewZipFile reads it
// back under one constant name.
core::JobSpec viewListingJob(const QString& archiveDir, const QString& archiveName, ListedBy by) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip ");
    spec.arguments = core::dosArg(core::WithBackslash(archiveDir) + archiveName) +
                     (by == ListedBy::FileManager ? QStringLiteral(" -@c:\\TvN.tmp")
                                                  : QStringLiteral(" -@c:\\tvn.tmp"));
    spec.deleteResult = false;   // a row that stops leaves it in place
    return spec;
}

// The blank at the end separates the switch from the archive path; viewExtractJob adds none of its
// own there.
QString ViewPasswordSwitch(const QString& password) {
    return password.isEmpty() ? QString() : core::ZipPasswordSwitch(password) + QLatin1Char(' ');
}

core::JobSpec viewExtractJob(const QString& archiveDir, const QString& archiveName,
                             const QString& member, const QString& password) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip ");
    spec.arguments = ViewPasswordSwitch(password) +
                     core::dosArg(core::WithBackslash(archiveDir) + archiveName) +
                     QLatin1Char(' ') + core::dosArg(member) + QLatin1Char(' ') +
                     QString::fromUtf8(core::kViewTempDir);
    spec.blankBeforeResult = false;
    return spec;
}

namespace {

constexpr auto kListingRows = core::PkunzipRows(core::kTextNoFilesInArchive, core::Then::Stop);
// The caller of the extraction ignores the returned Then and looks for the extracted copy instead.
constexpr auto kExtractRows = core::PkunzipRows(
    "File not found. The archive might be password protected!", core::Then::GoOn);

constexpr core::ExitTable kListing{kListingRows, core::kAnyOtherError};
constexpr core::ExitTable kExtract{kExtractRows, core::kAnyOtherError};

}  // namespace

const core::ExitTable& viewListingTable() { return kListing; }
const core::ExitTable& viewExtractTable() { return kExtract; }

}  // namespace filemgr
