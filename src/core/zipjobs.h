#pragma once
// The four ZIP jobs of the archive tools: listing an archive into "c:\tvn.tmp" (for the partial
// restore and for the deletion dialog), extracting the members named in "c:\tvn2.tmp", and
// deleting the members named there. The ZIP descriptor (core/archivers.h) names them. The argument strings are pure and checked as whole
// command lines; names are placed with core::dosArg, so a directory or an archive name holding
// blanks reaches the DOS program as one argument.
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

}  // namespace core
