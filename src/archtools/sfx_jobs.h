#pragma once
// The jobs of "ZIP => EXE" (ZIP2EXE) and "Zelkora" (PKZIPFIX, and PKUNZIP's test) and their exit
// tables. The argument strings are pure and checked as whole command lines; a path holding
// blanks is placed with core::dosArg, so it reaches the DOS program as one argument.
#include <QString>

#include "core/exittables.h"
#include "core/jobs.h"

namespace archtools {

// The directory a ZIP2EXE command names as its destination: the path without a trailing "\";
// a bare drive ("c:") gets "\ " back, so no backslash stands right before the closing quote.
QString Zip2exeDestination(const QString& destDir);

// zip2exe.exe"<mode><srcdir\><source> <destination>"c:\tolvane.res
// The mode is empty (ZIP => EXE) or " -e " (EXE => ZIP).
core::JobSpec zip2exeJob(bool toZip, const QString& sourceDir, const QString& sourceName,
                         const QString& destDir);
// pkzipfix.exe"<srcdir\><source>"c:\tolvane.res
core::JobSpec zipfixJob(const QString& sourceDir, const QString& sourceName);
// pkunzip.exe" -t <srcdir\><source>"c:\tolvane.res
core::JobSpec zipTestJob(const QString& sourceDir, const QString& sourceName);

// ZIP2EXE: 0 and codes without a row show nothing.
const core::ExitTable& zip2exeTable();

// PKZIPFIX. Code 0 splits in two: the run made this run's output (kFixDone, "Done!") or not
// (0: %1 is the source name in upper case). Row 1 names the destination file (%1).
inline constexpr int kFixDone = 88;
const core::ExitTable& zipfixTable();

// PKUNZIP's test: %1 is the full name (source directory and source name).
const core::ExitTable& zipTestTable();

}  // namespace archtools
