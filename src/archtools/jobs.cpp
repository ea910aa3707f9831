/*
 * Builds the command lines of the PKUNZIP and PKZIP jobs and holds the tables that turn their exit
 * codes into a message and a next step. The builders only fill a JobSpec; running it and looking
 * up the code is the caller's part. Listing jobs write member names to kListFile, while extraction
 * and deletion take theirs from kListFile2, so the caller must write the selection there before it
 * runs either of them.
 */
#include "jobs.h"

#include "core/state.h"

namespace archtools {

using core::ExitRow;
using core::Then;

// The list file follows "-@" without a space, which makes it part of the switch: PKUNZIP then
// writes the names there instead of extracting. "C:\BAK" and "A.ZIP" make the first argument
// "C:\BAK\A.ZIP", as dosArg passes it on.
core::JobSpec restoreListingJob(const QString& sourceDir, const QString& archiveName) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
    spec.arguments = core::dosArg(core::WithBackslash(sourceDir) + archiveName) +
                     QStringLiteral(" -@") + QLatin1String(core::kListFile);
    return spec;
}

// The order is switches, archive, destination, list. The backslash after the destination marks it
// as a directory, so that it is not taken for a member to extract. A plain "@" reads names from
// the file, where "-@" in the listing job writes them.
core::JobSpec restoreExtractJob(const RestoreOptions& o) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
    spec.arguments = core::ZipRestoreSwitches(o) + QLatin1Char(' ') +
                     core::dosArg(core::WithBackslash(o.sourceDir) + o.archiveName) + QLatin1Char(' ') +
                     core::dosArg(core::WithBackslash(o.destinationDir)) + QStringLiteral(" @") +
                     QLatin1String(core::kListFile2) + QLatin1Char(' ');
    return spec;
}

// The same kind of listing as for the restore, but its exit codes are meant for
// deleteListingTable, which closes the dialogs where the restore's table merely stops.
core::JobSpec deleteListingJob(const QString& archiveDir, const QString& archiveName) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip  ");
    spec.arguments = core::dosArg(core::WithBackslash(archiveDir) + archiveName) +
                     QStringLiteral(" -@") + QLatin1String(core::kListFile) + QLatin1Char(' ');
    return spec;
}

// Deleting changes the archive, so this job needs PKZIP and its own directory setting, not
// PKUNZIP. "-d" takes the members from the list after "@".
core::JobSpec deleteMembersJob(const QString& archiveDir, const QString& archiveName,
                               const QString& password) {
    core::JobSpec spec;
    spec.dosProgramDir = core::G().settings.pkzipDir;
    spec.programFile = QStringLiteral("pkzip.exe");
    spec.arguments = core::ZipPasswordSwitch(password) + QStringLiteral(" -d ") +
                     core::dosArg(core::WithBackslash(archiveDir) + archiveName) +
                     QStringLiteral(" @") + QLatin1String(core::kListFile2);
    return spec;
}

// --- exit tables ---------------------------------------------------------------------------------

namespace {

// Shared by the three tables, so that the same code reads the same in each dialog.
constexpr const char* kZipError = "Error in ZIP file. Use Zelkora!";
constexpr const char* kNoPkunzip = "Can not find PKUNZIP.EXE! Configure program.";
// Stands beside the rows of each table, not among them, for codes such as 10 that no row covers.
constexpr ExitRow kOther{0, 0, "An error occured!", 48};

constexpr auto GoOn = Then::GoOn;
constexpr auto Stop = Then::Stop;
constexpr auto Close = Then::Close;
// The rows for code 1 have a null text and carry this function in its place.
constexpr void (*kWarning)() = &core::ShowUnzipWarning;

// Listing for the partial restore.
constexpr ExitRow kRestoreListingRows[] = {
    {0, 0},
    {1, 1, nullptr, 0, nullptr, GoOn, kWarning},
    {2, 3, kZipError, 48, nullptr, GoOn},
    {50, 50, "Disk full!", 48, nullptr, Stop},
    {9, 9, "File not found!", 48, nullptr, Stop},
    {11, 11, "No files restored.", 48, nullptr, Stop},
    {345, 345, kNoPkunzip, 64, nullptr, Stop},
    {51, 51, "Unexpected EOF in ZIP file!", 48, nullptr, GoOn},
    {255, 255, "Interrupted by user!", 64, nullptr, Stop},
    {4, 8, "Insufficient memory!", 48, nullptr, Stop},
};

// Extraction of the selected members.
constexpr ExitRow kRestoreExtractRows[] = {
    {0, 0},
    {1, 1, nullptr, 0, nullptr, GoOn, kWarning},
    {2, 3, kZipError, 48, nullptr, GoOn},
    {50, 50, "Disk full!", 48, nullptr, GoOn},
    {9, 9, "File not found!", 48, nullptr, GoOn},
    {11, 11, "No files restored. The archive might be password protected!", 48, nullptr, GoOn},
    {345, 345, kNoPkunzip, 64, nullptr, GoOn},
    {51, 51, "Unexpected EOF in ZIP file!", 48, nullptr, GoOn},
    {255, 255, "Interrupted by user!", 64, nullptr, GoOn},
    {4, 8, "Insufficient memory!", 48, nullptr, GoOn},
};

// Listing for the deletion dialog.
constexpr ExitRow kDeleteListingRows[] = {
    {0, 0},
    {1, 1, nullptr, 0, nullptr, GoOn, kWarning},
    {2, 3, kZipError, 48, nullptr, GoOn},
    {50, 50, "Disk full!", 48, nullptr, Close},
    {9, 9, "File not found!", 48, nullptr, Close},
    {11, 11, "No files found in archive.", 48, nullptr, Close},
    {345, 345, kNoPkunzip, 64, nullptr, Close},
    {51, 51, "Unexpected EOF in ZIP file!", 48, nullptr, GoOn},
    {255, 255, "Interrupted by user!", 64, nullptr, Close},
    {4, 8, "Insufficient memory!", 48, nullptr, Close},
};

// The tables cover the same codes and differ mainly in the step that follows. Code 9, for example,
// is Stop in the restore listing, so the dialog is not opened; GoOn in the extraction, whose
// dialog finishes as usual; and Close in the deletion listing, where "Advanced functions:" is
// hidden too. Codes 2, 3 and 51 go on in all three.
constexpr core::ExitTable kRestoreListing{kRestoreListingRows, kOther};
constexpr core::ExitTable kRestoreExtract{kRestoreExtractRows, kOther};
constexpr core::ExitTable kDeleteListing{kDeleteListingRows, kOther};

}  // namespace

// The tables have static storage, so a caller may keep the address, as Form30 does in its
// JobPresentation.
const core::ExitTable& restoreListingTable() { return kRestoreListing; }
const core::ExitTable& restoreExtractTable() { return kRestoreExtract; }
const core::ExitTable& deleteListingTable() { return kDeleteListing; }

}  // namespace archtools
