/*
 * Two slots pass each change down one step, from drive list to directory list to file list; when a
 * drive is refused, the first slot runs again, nested, while the drive list is put back.
 */
#include "controls/pathbrowser.h"

namespace controls {

PathBrowser::PathBrowser(DriveListBox* drive, DirListBox* dir, FileListBox* file)
    : QObject(dir), drive_(drive), dir_(dir), file_(file) {
    if (drive_) connect(drive_, &DriveListBox::changed, this, &PathBrowser::driveListChanged);
    connect(dir_, &DirListBox::changed, this, &PathBrowser::dirListChanged);
}

void PathBrowser::refresh() {
    dir_->refresh();
    if (file_) file_->refresh();
}

void PathBrowser::driveListChanged() {
    // While the drive list is being set back (below), the directory list stays where it is.
    if (fallingBack_) {
        emit driveChanged(drive_->drive(), false);
        return;
    }
    if (!dir_->setPath(drive_->drive())) {
        // setDrive() reports its change before it returns, so the flag must be up first: the inner
        // run then only emits driveChanged() with false.
        fallingBack_ = true;
        drive_->setDrive(dir_->path());
        fallingBack_ = false;
        return;
    }
    emit driveChanged(drive_->drive(), true);
}

void PathBrowser::dirListChanged() {
    if (file_) file_->setPath(dir_->path());
    emit changed(dir_->path());
}

}  // namespace controls
