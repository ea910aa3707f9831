#pragma once
// A main window on a fresh prefix for the backup panel's tests; every dialog of the backup
// panel starts anew.
#include "mainwin/backup_advanced.h"
#include "mainwin/backup_compression.h"
#include "mainwin/backup_password.h"
#include "mainwin/backup_selectfiles.h"
#include "mainwin/backup_tempfile.h"
#include "platform/dospath.h"
#include "selection/morefiles.h"
#include "window_fixture.h"

namespace backuptest {

class BackupWindow : public mainwintest::FreshMainWindow {
protected:
    // Opens a source directory of drive C: in the backup panel.
    void openSource(const QString& dosDir) {
        ASSERT_TRUE(f->backupPanel()->Drive1->setDrive(QStringLiteral("c:")));
        ASSERT_TRUE(f->backupPanel()->Dir1->setPath(dosDir));
        ASSERT_EQ(f->backupPanel()->File1->path().toLower(), dosDir.toLower());
    }
    int entryIndex(const QString& name) const {
        for (int i = 0; i < f->backupPanel()->File1->listCount(); ++i)
            if (f->backupPanel()->File1->list(i) == name) return i;
        return -1;
    }
    // A user's click on an entry of the source file list.
    void clickFile(const QString& name, bool toggleSelection = true) {
        int i = entryIndex(name);
        ASSERT_GE(i, 0) << name.toStdString();
        f->backupPanel()->File1->setListIndex(i);
        if (toggleSelection) f->backupPanel()->File1->setSelected(i, !f->backupPanel()->File1->isSelected(i));
        emit f->backupPanel()->File1->clicked();
    }
};

}  // namespace backuptest
