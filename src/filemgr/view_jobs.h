#pragma once
// The two PKUNZIP jobs of viewing an archive: listing its members into "c:\tvn.tmp" and
// extracting one member into the view directory "c:\tvntmp£#". The argument strings are pure;
// names are placed with core::dosArg, so a directory or name with blanks stays one argument.
#include <QString>

#include "core/exittables.h"
#include "core/jobs.h"

namespace filemgr {

// Who lists: the file manager spells the list file "c:\TvN.tmp", the main window "c:\tvn.tmp".
enum class ListedBy { MainWindow, FileManager };

// pkunzip "<dir><archive> -@c:\tvn.tmp" c:\tolvane.res
core::JobSpec viewListingJob(const QString& archiveDir, const QString& archiveName, ListedBy by);
// pkunzip "[ -s<password> ]<dir><archive> <member> c:\tvntmp£#"c:\tolvane.res
core::JobSpec viewExtractJob(const QString& archiveDir, const QString& archiveName,
                             const QString& member, const QString& password);

// The password switch of the extraction: " -s<password> " when there is one, else empty.
QString ViewPasswordSwitch(const QString& password);

// Listing: Then::Stop rows show no member window.
const core::ExitTable& viewListingTable();
// Extraction: every row goes on.
const core::ExitTable& viewExtractTable();

}  // namespace filemgr
