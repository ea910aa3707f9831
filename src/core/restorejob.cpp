/*
 * Builds the argument strings with which PKUNZIP, ARJ and LHA unpack a whole archive, and holds
 * the exit-code tables for those jobs. Small functions turn one option each into a switch or into
 * nothing, and the argument composers join these and end with the archive and its destination.
 * Switches bring their own leading blank, so they can be added together without separators. The
 * message boxes only ask or inform.
 */
#include "core/restorejob.h"

#include "core/archivers.h"
#include "core/state.h"
#include "platform/msgbox.h"

namespace core {

namespace {

// "<source><archive> <destination> ": the two names of every restore, each one argument.
QString archiveAndDestination(const QString& sourceDir, const QString& archiveName,
                              const QString& destinationDir) {
    // A directory without a final backslash gets one first: "c:\zip" and "a.zip" give
    // c:\zip\a.zip. The closing blank keeps the destination's backslash away from the quote that
    // ends the argument string, where \" would be read as a literal quote.
    return dosArg(WithBackslash(sourceDir) + archiveName) + QLatin1Char(' ') +
           dosArg(WithBackslash(destinationDir)) + QLatin1Char(' ');
}

}  // namespace

// ---- ZIP ----------------------------------------------------------------------------------

QString ZipSortSwitch(ZipSort sort) {
    switch (sort) {
    case ZipSort::Checksum: return QStringLiteral(" -ec");
    case ZipSort::Date: return QStringLiteral(" -ed");
    case ZipSort::Extension: return QStringLiteral(" -ee");
    case ZipSort::Name: return QStringLiteral(" -en");
    case ZipSort::Size: return QStringLiteral(" -es");
    case ZipSort::Percentage: return QStringLiteral(" -ep");
    // None leaves the switch and yields an empty string, which adds nothing to the command.
    case ZipSort::None: break;
    }
    return QString();
}

QString ZipNewerSwitch(bool onlyNewer) { return onlyNewer ? QStringLiteral(" -n") : QString(); }

QString ZipDirectorySwitch(bool toSubdirs, bool overwrite) {
    QString s = toSubdirs ? QStringLiteral(" -d") : QString();
    // Both options share one switch, so " -d" grows to " -do"; overwrite alone needs its own blank
    // and dash.
    if (overwrite) s = s.isEmpty() ? QStringLiteral(" -o") : s + QLatin1Char('o');
    return s;
}

QString ZipPasswordSwitch(const QString& password) {
    // An empty password must give no switch at all, or a bare -s would stand in the command.
    return password.isEmpty() ? QString() : QStringLiteral(" -s") + dosArg(password);
}

QString ZipRestoreSwitches(const RestoreOptions& o) {
    // Subdirectories, newer files, password abc and sorting by date give " -d -n -sabc -ed".
    return ZipDirectorySwitch(o.toSubdirs, o.overwrite) + ZipNewerSwitch(o.onlyNewer) +
           ZipPasswordSwitch(o.password) + ZipSortSwitch(o.sort);
}

QString ZipRestoreArguments(const RestoreOptions& o) {
    return ZipRestoreSwitches(o) + QLatin1Char(' ') +
           archiveAndDestination(o.sourceDir, o.archiveName, o.destinationDir);
}

JobSpec ZipRestoreJob(const RestoreOptions& o) { return RestoreJob(ZipRestorer(), o); }

namespace {

constexpr auto kZipRestoreRows = PkunzipRows(kTextNoFilesRestored, Then::GoOn);
constexpr ExitTable kZipRestoreTable{kZipRestoreRows, kAnyOtherError};

}  // namespace

// The table has static storage, so the pointer kept in a JobPresentation stays valid.
const ExitTable& ZipRestoreTable() { return kZipRestoreTable; }

// ---- ARJ ----------------------------------------------------------------------------------

QString ArjCommandLetter(bool toSubdirs) {
    return toSubdirs ? QStringLiteral("x") : QStringLiteral("e");
}

QString ArjNewerSwitch(bool onlyNewer) { return onlyNewer ? QStringLiteral(" -u") : QString(); }

QString ArjPasswordSwitch(const QString& password) {
    return password.isEmpty() ? QString() : QStringLiteral(" -g") + dosArg(password);
}

QString ArjRestoreArguments(const RestoreOptions& o) {
    return ArjCommandLetter(o.toSubdirs) + ArjPasswordSwitch(o.password) +
           ArjNewerSwitch(o.onlyNewer) + QLatin1Char(' ') +
           archiveAndDestination(o.sourceDir, o.archiveName, o.destinationDir);
}

JobSpec ArjRestoreJob(const RestoreOptions& o) { return RestoreJob(ArjRestorer(), o); }

namespace {

// The result file holds a 16-bit value, so codes above 255 can have rows too. Code 6 needs
// JobPresentation::archiveName filled in by the caller, as it replaces %1.
constexpr ExitRow kArjRestoreRows[] = {
    {.low = 0, .high = 0},
    {.low = 256, .high = 256, .text = "Interrupded by user.", .style = 64},
    {.low = 1, .high = 1, .text = "No files restored.", .style = 48},
    {.low = 6, .high = 6, .text = "Can not find %1", .style = 64},
    {.low = 3, .high = 3, .text = "CRC error in ARJ file", .style = 48},
    {.low = 345, .high = 345, .text = "ARJ.EXE not found. Configure program.", .style = 0},
    {.low = 5, .high = 5, .text = "Disk full.", .style = 48},
    {.low = 512, .high = 512, .text = "Disk write protected", .style = 64},
};
constexpr ExitTable kArjRestoreTable{kArjRestoreRows, kAnyOtherError};

}  // namespace

const ExitTable& ArjRestoreTable() { return kArjRestoreTable; }

// Its signature fits JobPresentation::startFailed, so it can stand in for the general message
// there.
void ShowArjMissing() {
    plat::MsgBox(QStringLiteral("Can not find ARJ.EXE!") + G().lineBreak +
                     QStringLiteral("Configure program."),
                 48);
}

// ---- LHA ----------------------------------------------------------------------------------

QString LhaCommandLetter(bool toSubdirs) {
    return toSubdirs ? QStringLiteral("x") : QStringLiteral("e");
}

QString LhaRestoreArguments(const RestoreOptions& o) {
    return LhaCommandLetter(o.toSubdirs) + QLatin1Char(' ') +
           archiveAndDestination(o.sourceDir, o.archiveName, o.destinationDir);
}

JobSpec LhaRestoreJob(const RestoreOptions& o) { return RestoreJob(LhaRestorer(), o); }

namespace {

constexpr ExitRow kLhaRestoreRows[] = {
    {.low = 0, .high = 0},
    {.low = 2, .high = 2, .text = "Error in LZH file!", .style = 48},
    {.low = 1, .high = 1, .text = "Disk full, or CRC error in LZH file!", .style = 48},
    {.low = 345, .high = 345, .text = "Can not find LHA.EXE! Configure program.", .style = 64},
    {.low = 512, .high = 512, .text = "Disk write protected.", .style = 64},
};
constexpr ExitTable kLhaRestoreTable{kLhaRestoreRows, kAnyOtherError};

}  // namespace

const ExitTable& LhaRestoreTable() { return kLhaRestoreTable; }

// ---- questions ----------------------------------------------------------------------------

bool IsAllZipName(const QString& archiveName) {
    // The whole text is compared and no pattern is matched: "*.ZIP" counts, "b*.zip" does not.
    return archiveName.toLower() == QLatin1String("*.zip");
}
bool IsAllArjName(const QString& archiveName) {
    return archiveName.toLower() == QLatin1String("*.a*");
}
bool IsAllLzhName(const QString& archiveName) {
    return archiveName.toLower() == QLatin1String("*.lzh");
}

bool ConfirmAllArchives(const char* question) {
    return plat::MsgBox(QString::fromUtf8(question), kAllFilesStyle) != plat::IDCANCEL;
}

// Only reports the answer; clearing the stored password is left to the caller.
bool AskClearPassword() {
    return plat::MsgBox(QString::fromUtf8(kClearPasswordQuestion), kClearPasswordStyle) ==
           plat::IDYES;
}

}  // namespace core
