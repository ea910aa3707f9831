#pragma once
// What the archive tools take from the ZIP descriptor's jobs (core/zipjobs.h), under the names
// the tools use, and the title of a deletion's "OK!".
#include "core/zipjobs.h"

namespace archtools {

// "Sort by:" of the ZIP restore panel's option dialogs.
using SortOrder = core::ZipSort;
// What the extraction step needs from the ZIP restore panel and its option dialogs: the ZIP
// restore's own options, turned into the ZIP restore's own switches.
using RestoreOptions = core::RestoreOptions;

using core::deleteListingJob;
using core::deleteListingTable;
using core::deleteMembersJob;
using core::restoreExtractJob;
using core::restoreExtractTable;
using core::restoreListingJob;
using core::restoreListingTable;

// Title of the "OK!" of ZipResultTable after a deletion.
inline constexpr const char* kDeletedTitle = "File(s) deleted";

}  // namespace archtools
