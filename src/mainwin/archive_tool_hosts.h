#pragma once
// What the main window's panels hand to the archive tools: the ZIP restore panel's options for
// "Restore &parts of file", and the backup panel's archive for "&Delete files in archive...".
#include "archtools/delete_members.h"
#include "archtools/partial_restore.h"

namespace mainwin {

class Form1;

// "Restore &parts of file" of the ZIP restore panel hands this to the archive tools.
archtools::PartialRestoreHost& PartialRestoreHostOf(Form1& f);
// "&Delete files in archive..." of the backup panel's "Advanced functions:" hands this to the
// archive tools (the backup panel's archive, the password of "Enter password:").
archtools::DeleteMembersHost& DeleteMembersHostOf(Form1& f);

}  // namespace mainwin
