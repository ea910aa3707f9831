#pragma once
// The backup panel's "&Execute": the backup job run on the main window's backup panel and its
// option dialogs.
#include "core/backupjob.h"

namespace mainwin {

class Form1;

// What the backup job reads, taken from the backup panel, the option dialogs, the comment file
// and the "More files" list at this moment.
core::BackupInputs GatherBackupInputs(Form1& f);

// The backup job: checks, the archive-name dialog when the name cannot be used, the PKZIP run,
// its status, the refreshed lists, the current-directory message and the clean-up questions.
void BackupZip();

}  // namespace mainwin
