#pragma once
// The jobs of the ZIP tools and their exit tables, for every window that runs one:
// - the archive tools: listing an archive into "c:\tvn.tmp" (for the partial restore and for
//   the deletion dialog), extracting the members named in "c:\tvn2.tmp", and deleting the
//   members named there (the ZIP descriptor, core/archivers.h, names them);
// - viewing an archive ("View ZIP file"): listing its members into "c:\tvn.tmp" and extracting
//   one member into the view directory "c:\tvntmp£#";
// - "ZIP => EXE" (ZIP2EXE) and "Zelkora" (PKZIPFIX, and PKUNZIP's test).
// The argument strings are pure and checked as whole command lines; names are placed with
// core::dosArg, so a directory or an archive name holding blanks reaches the DOS program as one
// argument.
#include <QString>

#include "core/exittables.h"
#include "core/jobs.h"
#include "core/restorejob.h"

namespace core {

// --- Part of the partial restore ---------------------------------------------------------------
// Listing: pkunzip.exe "<dir><archive> -@c:\tvn.tmp" c:\tolvane.res
JobSpec restoreListingJob(const QString& sourceDir, const QString& archiveName);
// Extraction: pkunzip.exe "<dir><newer><password><sort> <dir><archive> <dest> @c:\tvn2.tmp " ...
JobSpec restoreExtractJob(const RestoreOptions& o);

// --- Deleting members --------------------------------------------------------------------------
// Listing: pkunzip  "<dir><archive> -@c:\tvn.tmp " c:\tolvane.res   (two blanks after pkunzip)
JobSpec deleteListingJob(const QString& archiveDir, const QString& archiveName);
// Deletion: pkzip.exe"<password> -d <dir><archive> @c:\tvn2.tmp" c:\tolvane.res
JobSpec deleteMembersJob(const QString& archiveDir, const QString& archiveName,
                         const QString& password);

// --- Exit tables (PKUNZIP) ---------------------------------------------------------------------
// Listing for the partial restore: Then::Stop rows leave the dialog unopened.
const ExitTable& restoreListingTable();
// Extraction: every row goes on.
const ExitTable& restoreExtractTable();
// Listing for the deletion dialog: Then::Close rows close "Advanced functions:".
const ExitTable& deleteListingTable();

// --- Viewing an archive ------------------------------------------------------------------------
// Who lists: the file manager spells the list file "c:\TvN.tmp", the main window "c:\tvn.tmp".
enum class ListedBy { MainWindow, FileManager };

// pkunzip "<dir><archive> -@c:\tvn.tmp" c:\tolvane.res
JobSpec viewListingJob(const QString& archiveDir, const QString& archiveName, ListedBy by);
// pkunzip "[ -s<password> ]<dir><archive> <member> c:\tvntmp£#"c:\tolvane.res
JobSpec viewExtractJob(const QString& archiveDir, const QString& archiveName,
                       const QString& member, const QString& password);

// The password switch of the extraction: " -s<password> " when there is one, else empty.
QString ViewPasswordSwitch(const QString& password);

// Listing: Then::Stop rows show no member window.
const ExitTable& viewListingTable();
// Extraction: every row goes on.
const ExitTable& viewExtractTable();

// --- "ZIP => EXE" and "Zelkora" ----------------------------------------------------------------
// The directory a ZIP2EXE command names as its destination: the path without a trailing "\";
// a bare drive ("c:") gets "\ " back, so no backslash stands right before the closing quote.
QString Zip2exeDestination(const QString& destDir);

// zip2exe.exe"<mode><srcdir\><source> <destination>"c:\tolvane.res
// The mode is empty (ZIP => EXE) or " -e " (EXE => ZIP).
JobSpec zip2exeJob(bool toZip, const QString& sourceDir, const QString& sourceName,
                   const QString& destDir);
// pkzipfix.exe"<srcdir\><source>"c:\tolvane.res
JobSpec zipfixJob(const QString& sourceDir, const QString& sourceName);
// pkunzip.exe" -t <srcdir\><source>"c:\tolvane.res
JobSpec zipTestJob(const QString& sourceDir, const QString& sourceName);

// ZIP2EXE: 0 and codes without a row show nothing.
const ExitTable& zip2exeTable();

// PKZIPFIX. Code 0 splits in two: the run made this run's output (kFixDone, "Done!") or not
// (0: %1 is the source name in upper case). Row 1 names the destination file (%1).
inline constexpr int kFixDone = 88;
const ExitTable& zipfixTable();

// PKUNZIP's test: %1 is the full name (source directory and source name).
const ExitTable& zipTestTable();

}  // namespace core
