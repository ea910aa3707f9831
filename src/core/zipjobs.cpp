#include "core/zipjobs.h"

#include "core/state.h"

namespace core {


JobSpec restoreListingJob(const QString& sourceDir, const QString& archiveName) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
    spec.arguments = dosArg(WithBackslash(sourceDir) + archiveName) +
                     QStringLiteral(" -@") + QLatin1String(kListFile);
    return spec;
}

JobSpec restoreExtractJob(const RestoreOptions& o) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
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
    spec.arguments = ZipPasswordSwitch(password) + QStringLiteral(" -d ") +
                     dosArg(WithBackslash(archiveDir) + archiveName) +
                     QStringLiteral(" @") + QLatin1String(kListFile2);
    return spec;
}

// --- exit tables ---------------------------------------------------------------------------------

namespace {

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

}  // namespace core
