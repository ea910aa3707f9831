#pragma once
// The restore panels' commands, as the main window's buttons run them, and what the archive
// tools read from the main window (form1_restore_zip.cpp, form1_restore_arjlha.cpp).
#include "archtools/partial_restore.h"
#include "archtools/delete_members.h"
#include "core/restorejob.h"

namespace mainwin {

class Form1;

// ---- ZIP restore panel "Pkunzip:" ----------------------------------------------------------
// The panel, "Enter password:" and "Sort by:" as PKUNZIP's options.
core::RestoreOptions ZipRestoreOptionsOf(Form1& f);
// "&Restore whole file".
void RestoreWholeFile(Form1& f);
// "Restore &parts of file" hands this to the archive tools.
archtools::PartialRestoreHost& PartialRestoreHostOf(Form1& f);
// "&Delete files in archive..." of the backup panel's "Advanced functions:" hands this to the
// archive tools (the backup panel's archive, the password of "Enter password:").
archtools::DeleteMembersHost& DeleteMembersHostOf(Form1& f);

// ---- ARJ restore panel "ARJ:" and LHA restore panel "LHA:" ---------------------------------
core::RestoreOptions ArjRestoreOptionsOf(Form1& f);
core::RestoreOptions LhaRestoreOptionsOf(Form1& f);
// "&Execute" of the ARJ panel and of the LHA panel.
void RestoreArj(Form1& f);
void RestoreLha(Form1& f);

}  // namespace mainwin
