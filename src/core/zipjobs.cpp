/*
 * Builds the command lines of the PKUNZIP and PKZIP jobs and holds the tables that map their
 * status words to a message and a next step. The builders only fill a JobSpec and start nothing;
 * they read the program directory from the current settings at each call. Both listing jobs name
 * kListFile as their output, while extraction and deletion take their member names from
 * kListFile2, so that file must be written before either of them runs.
 */
#include "core/zipjobs.h"

#include "core/state.h"

namespace core {


JobSpec restoreListingJob(const QString& sourceDir, const QString& archiveName) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
    // For "a:" and "x.zip" the path handed to dosArg is "a:\x.zip"; the switch and the list file
    // follow it as " -@c:\tvn.tmp".
    spec.arguments = dosArg(WithBackslash(sourceDir) + archiveName) +
                     QStringLiteral(" -@") + QLatin1String(kListFile);
    return spec;
}

JobSpec restoreExtractJob(const RestoreOptions& o) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    spec.programFile = QStringLiteral("pkunzip.exe ");
    // The blank after the switches is added in every case, so if ZipRestoreSwitches returns an
    // empty text the arguments begin with a blank.
    spec.arguments = ZipRestoreSwitches(o) + QLatin1Char(' ') +
                     dosArg(WithBackslash(o.sourceDir) + o.archiveName) + QLatin1Char(' ') +
                     dosArg(WithBackslash(o.destinationDir)) + QStringLiteral(" @") +
                     QLatin1String(kListFile2) + QLatin1Char(' ');
    return spec;
}

JobSpec deleteListingJob(const QString& archiveDir, const QString& archiveName) {
    JobSpec spec;
    spec.dosProgramDir = G().settings.pkunzipDir;
    // Unlike the restore listing, this line has no extension, two blanks after the name and one
    // after the list file.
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
    // The blank in front of "-d" belongs to the literal, so it separates the password switch from
    // "-d" and leads the arguments if that switch is empty.
    spec.arguments = ZipPasswordSwitch(password) + QStringLiteral(" -d ") +
                     dosArg(WithBackslash(archiveDir) + archiveName) +
                     QStringLiteral(" @") + QLatin1String(kListFile2);
    return spec;
}

// --- exit tables ---------------------------------------------------------------------------------

namespace {

constexpr const char* kZipError = "Error in ZIP file. Use Zelkora!";
// Goes with status 345, the word TVNDEXIN writes when it cannot start the program.
constexpr const char* kNoPkunzip = "Can not find PKUNZIP.EXE! Configure program.";
// Shared by all three tables beside their rows. The rows cover 0 to 9, 11, 50, 51, 255 and 345, so
// words such as 10, 256 (ended by Ctrl-C) or 512 and above (critical error) match none of them.
constexpr ExitRow kOther{0, 0, "An error occured!", 48};

constexpr auto GoOn = Then::GoOn;
constexpr auto Stop = Then::Stop;
constexpr auto Close = Then::Close;
// Used by the rows for status 1, which carry no text of their own.
constexpr void (*kWarning)() = &ShowUnzipWarning;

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

// The three row sets cover the same status words but differ in the next step: a full disk (50)
// gives Stop for the restore listing, GoOn for extraction and Close for the deletion listing.
// Words 1, 2, 3 and 51 go on in all three.
constexpr ExitTable kRestoreListing{kRestoreListingRows, kOther};
constexpr ExitTable kRestoreExtract{kRestoreExtractRows, kOther};
constexpr ExitTable kDeleteListing{kDeleteListingRows, kOther};

}  // namespace

// The tables are constants with static storage, so the returned references stay valid for the
// whole run.
const ExitTable& restoreListingTable() { return kRestoreListing; }
const ExitTable& restoreExtractTable() { return kRestoreExtract; }
const ExitTable& deleteListingTable() { return kDeleteListing; }

}  // namespace core
