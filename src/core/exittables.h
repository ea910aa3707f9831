#pragma once
// Exit-code tables of the outside archivers, as data.
//
// A table is a list of rows tested in order, each an inclusive range of codes with what to show
// and what the caller does next, and one "any other" row for a code that no row holds:
//
//   constexpr core::ExitRow kRows[] = {
//       {0, 0, "OK!", 64, nullptr, core::Then::GoOn},
//       {2, 3, "Error in ZIP file. Use Zelkora!", 48},
//       {21, 22, nullptr, 0, nullptr, core::Then::GoOn, core::ShowTooManyFiles},
//       {1, 1},                                          // no message
//   };
//   constexpr core::ExitTable kTable{kRows, {0, 0, "An error occured!", 48}};
//   core::Then t = core::ShowExitMessage(kTable, code);
//
// Texts use "\r" as the line break (the program's line break).
#include <QString>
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

}  // namespace core
