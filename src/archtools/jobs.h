#pragma once
// The four DOS jobs of the archive tools: listing an archive into "c:\tvn.tmp" (for the partial
// restore and for the deletion dialog), extracting the members named in "c:\tvn2.tmp", and
// deleting the members named there. The argument strings are pure and checked as whole
// command lines; names are placed with core::dosArg, so a directory or an archive name holding
// blanks reaches the DOS program as one argument.
#include <QString>

#include "core/exittables.h"
#include "core/jobs.h"
#include "core/restorejob.h"

namespace archtools {

// "Sort by:" of the ZIP restore panel's option dialogs.
using SortOrder = core::ZipSort;

// What the extraction step needs from the ZIP restore panel and its option dialogs: the ZIP
// restore's own options, turned into the ZIP restore's own switches (core/restorejob.h).
using RestoreOptions = core::RestoreOptions;

// --- Part of the partial restore ---------------------------------------------------------------
// Listing: pkunzip.exe "<dir><archive> -@c:\tvn.tmp" c:\tolvane.res
core::JobSpec restoreListingJob(const QString& sourceDir, const QString& archiveName);
// Extraction: pkunzip.exe "<dir><newer><password><sort> <dir><archive> <dest> @c:\tvn2.tmp " ...
core::JobSpec restoreExtractJob(const RestoreOptions& o);

// --- Deleting members --------------------------------------------------------------------------
// Listing: pkunzip  "<dir><archive> -@c:\tvn.tmp " c:\tolvane.res   (two blanks after pkunzip)
core::JobSpec deleteListingJob(const QString& archiveDir, const QString& archiveName);
// Deletion: pkzip.exe"<password> -d <dir><archive> @c:\tvn2.tmp" c:\tolvane.res
core::JobSpec deleteMembersJob(const QString& archiveDir, const QString& archiveName,
                               const QString& password);

// --- Exit tables (PKUNZIP) ---------------------------------------------------------------------
// Listing for the partial restore: Then::Stop rows leave the dialog unopened.
const core::ExitTable& restoreListingTable();
// Extraction: every row goes on.
const core::ExitTable& restoreExtractTable();
// Listing for the deletion dialog: Then::Close rows close "Advanced functions:".
const core::ExitTable& deleteListingTable();

// Title of the "OK!" of ZipResultTable after a deletion.
inline constexpr const char* kDeletedTitle = "File(s) deleted";

}  // namespace archtools
