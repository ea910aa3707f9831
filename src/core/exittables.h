#pragma once
// Exit-code tables of the outside archivers, as data.
//
// A table is a list of rows tested in order, each an inclusive range of codes with what to show
// and what the caller does next, and one "any other" row for a code that no row holds:
//
//   constexpr core::ExitRow kRows[] = {
//       {0, 0, "OK!", 64, nullptr, core::Then::GoOn},
//       {2, 3, core::kTextZipError, 48},
//       {21, 22, nullptr, 0, nullptr, core::Then::GoOn, core::ShowTooManyFiles},
//       {1, 1},                                          // no message
//   };
//   constexpr core::ExitTable kTable{kRows, core::kAnyOtherError};
//   core::Then t = core::ShowExitMessage(kTable, code);
//
// Texts use "\r" as the line break (the program's line break).
#include <QString>
#include <array>
#include <span>

namespace core {

enum class Then { GoOn, Stop, Close };

struct ExitRow {
    int low = 0;                     // inclusive range
    int high = 0;
    const char* text = nullptr;      // UTF-8; nullptr = no message box (unless `show` is set)
    int style = 0;                   // message-box style
    const char* title = nullptr;     // nullptr = the default title ("Tolvane")
    Then then = Then::GoOn;
    void (*show)() = nullptr;        // a shared routine that shows the message instead of `text`
    bool callerTitle = false;        // the title is the one the caller passes to ShowExitMessage
};

struct ExitTable {
    std::span<const ExitRow> rows;
    ExitRow other;                   // the "any other" row (its range is not used)
};

// The texts that several tables show, each defined once (the tables of every window use these).
inline constexpr char kTextErrorOccured[] = "An error occured!";
inline constexpr char kTextZipError[] = "Error in ZIP file. Use Zelkora!";
inline constexpr char kTextNoPkunzip[] = "Can not find PKUNZIP.EXE! Configure program.";
inline constexpr char kTextNoPkzip[] = "Could not find PKZIP.EXE. Configure program.";
inline constexpr char kTextCannotCreate[] = "Can not create %1\rThe disk might be write protected.";
inline constexpr char kTextDiskFull[] = "Disk full!";
inline constexpr char kTextFileNotFound[] = "File not found!";
inline constexpr char kTextUnexpectedEof[] = "Unexpected EOF in ZIP file!";
inline constexpr char kTextInterrupted[] = "Interrupted by user!";
inline constexpr char kTextNoMemory[] = "Insufficient memory!";
inline constexpr char kTextZipReadOnly[] = "ZIP file is read-only!";
inline constexpr char kTextCannotOpenZip[] = "Could not open ZIP file!";
inline constexpr char kTextTooManyInZip[] = "To many files in ZIP file!";
inline constexpr char kTextNothingToDo[] = "Nothing to do!";
inline constexpr char kTextNoFilesInArchive[] = "No files found in archive.";
inline constexpr char kTextNoFilesRestored[] =
    "No files restored. The archive might be password protected!";

// The "any other" row of the archivers' tables.
inline constexpr ExitRow kAnyOtherError{.text = kTextErrorOccured, .style = 48};

// The first row whose range holds `code`, else the table's "any other" row.
const ExitRow& LookupExit(const ExitTable& table, int code);

// The text of a row as shown: "%1" in it stands for the archive name. Empty for a row without
// a text.
QString ExitRowText(const ExitRow& row, const QString& archiveName = QString());

// Shows the row's message (if any) and returns its "then". `callerTitle` is the title of rows
// marked callerTitle; `archiveName` goes where the row's text says "%1".
Then ShowExitMessage(const ExitTable& table, int code, const QString& callerTitle = QString(),
                     const QString& archiveName = QString());

// PKZIP's table of a job that changes an archive (deleting members): "OK!" carries the caller's
// title.
const ExitTable& ZipResultTable();

// "Not enough memory, or too many files in ZIP-archive." + line break +
// "Further information: TOLVANE.HLP -Limitations of Tolvane", style 48.
void ShowTooManyFiles();
// PKUNZIP status 1: "Some files was allready existing ...", style 48, title "PKZIP warning:".
void ShowUnzipWarning();
// "Cannot find PKUNZIP.EXE!" + line break + "Configure program.", style 64.
void ShowPkunzipMissing();

// PKUNZIP's ten rows (listing, extracting, testing an archive): the windows differ in the text
// for status 11 and in what a failure does next (`then`: the rows for 4-8, 9, 11, 50, 255 and
// 345; 1, 2-3 and 51 always go on).
constexpr std::array<ExitRow, 10> PkunzipRows(const char* noFilesText, Then then) {
    return {{
        {.low = 0, .high = 0},
        {.low = 1, .high = 1, .show = &ShowUnzipWarning},
        {.low = 2, .high = 3, .text = kTextZipError, .style = 48},
        {.low = 50, .high = 50, .text = kTextDiskFull, .style = 48, .then = then},
        {.low = 9, .high = 9, .text = kTextFileNotFound, .style = 48, .then = then},
        {.low = 11, .high = 11, .text = noFilesText, .style = 48, .then = then},
        {.low = 345, .high = 345, .text = kTextNoPkunzip, .style = 64, .then = then},
        {.low = 51, .high = 51, .text = kTextUnexpectedEof, .style = 48},
        {.low = 255, .high = 255, .text = kTextInterrupted, .style = 64, .then = then},
        {.low = 4, .high = 8, .text = kTextNoMemory, .style = 48, .then = then},
    }};
}

}  // namespace core
