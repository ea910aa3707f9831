#include "core/exittables.h"

#include "core/state.h"
#include "platform/msgbox.h"

namespace core {

// Where ranges overlap, the earlier row wins. The result refers into the table, so the table must
// outlive it.
const ExitRow& LookupExit(const ExitTable& table, int code) {
    for (const ExitRow& row : table.rows)
        if (code >= row.low && code <= row.high) return row;
    return table.other;
}

QString ExitRowText(const ExitRow& row, const QString& archiveName) {
    if (!row.text) return QString();
    const QString text = QString::fromUtf8(row.text);
    // QString::arg warns when the text has no place marker, hence the test.
    return text.contains(QLatin1String("%1")) ? text.arg(archiveName) : text;
}

Then ShowExitMessage(const ExitTable& table, int code, const QString& callerTitle,
                     const QString& archiveName) {
    const ExitRow& row = LookupExit(table, code);
    // A show routine takes precedence over text, and the row's style and titles then go unused. A
    // row with neither displays nothing, yet its "then" still counts.
    if (row.show) {
        row.show();
    } else if (row.text) {
        QString title;
        if (row.callerTitle) title = callerTitle;
        else if (row.title) title = QString::fromUtf8(row.title);
        plat::MsgBox(ExitRowText(row, archiveName), row.style, title);
    }
    return row.then;
}

namespace {

constexpr ExitRow kZipResultRows[] = {
    {.low = 0, .high = 0, .text = "OK!", .style = 64, .callerTitle = true},
    {.low = 2, .high = 3, .text = kTextZipError, .style = 48},
    {.low = 21, .high = 22, .show = ShowTooManyFiles},
    {.low = 14, .high = 14, .text = kTextDiskFull, .style = 48},
    {.low = 15, .high = 15, .text = kTextZipReadOnly, .style = 48},
    {.low = 18, .high = 18, .text = kTextCannotOpenZip, .style = 48},
    {.low = 345, .high = 345, .text = kTextNoPkzip, .style = 64},
    {.low = 255, .high = 255, .text = kTextInterrupted, .style = 64},
    {.low = 4, .high = 11, .text = kTextNoMemory, .style = 64},
};

const ExitTable kZipResultTable{kZipResultRows, kAnyOtherError};

}  // namespace

const ExitTable& ZipResultTable() { return kZipResultTable; }

// Takes no arguments, as ExitRow::show demands, so neither the caller's title nor the archive name
// can reach it.
void ShowTooManyFiles() {
    plat::MsgBox(QStringLiteral("Not enough memory, or too many files in ZIP-archive.") +
                     G().lineBreak +
                     QStringLiteral("Further information: TOLVANE.HLP -Limitations of Tolvane"),
                 48);
}

void ShowUnzipWarning() {
    plat::MsgBox(QStringLiteral("Some files was allready existing on the destination path, or "
                                "some of the files was password protected or there was a CRC "
                                "error in the ZIP file!"),
                 48, QStringLiteral("PKZIP warning:"));
}

void ShowPkunzipMissing() {
    plat::MsgBox(QStringLiteral("Cannot find PKUNZIP.EXE!") + G().lineBreak +
                     QStringLiteral("Configure program."),
                 64);
}

}  // namespace core
