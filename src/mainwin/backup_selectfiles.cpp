// Form18 and Form19 are the shared "Select files" / "Unselect files" dialog (controls) with
// their captions; this file gives them their meta-objects.
#include "mainwin/backup_selectfiles.h"
