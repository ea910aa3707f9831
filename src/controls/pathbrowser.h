#pragma once
// A drive list, a directory list and (optionally) a file list kept in step, as every window
// that browses the disks has them: choosing a drive moves the directory list to it, moving the
// directory list moves the file list. A drive that is not ready sets the drive list back to the
// directory list's drive without a word; the directory list stays where it was.
//
// Every list reports a change before the statement that made it returns, so the steps chain:
// setting the drive list moves the directory list, which moves the file list and emits
// `changed`, before driveChanged is emitted and the setting statement returns.
#include <QObject>
#include <QString>

#include "controls/dirlist.h"
#include "controls/drivelist.h"
#include "controls/filelist.h"

namespace controls {

class PathBrowser : public QObject {
    Q_OBJECT
public:
    // The lists stay the caller's; the browser lives as long as the directory list.
    PathBrowser(DriveListBox* drive, DirListBox* dir, FileListBox* file = nullptr);

    DriveListBox* driveList() const { return drive_; }
    DirListBox* dirList() const { return dir_; }
    FileListBox* fileList() const { return file_; }

    QString path() const { return dir_->path(); }
    // Moves the directory list (and with it the file list); false when the path cannot be
    // opened. The drive list does not follow (as the directory list alone would not).
    bool setPath(const QString& dosPath) { return dir_->setPath(dosPath); }
    // The directory list and the file list from disk.
    void refresh();

signals:
    // The directory list moved to `path`; the file list has followed.
    void changed(const QString& path);
    // The drive list shows `drive`: chosen (the directory list moved there), or set back
    // after a drive that was not ready (chosen false; the directory list stayed).
    void driveChanged(const QString& drive, bool chosen);

private:
    void driveListChanged();
    void dirListChanged();

    DriveListBox* drive_;
    DirListBox* dir_;
    FileListBox* file_;
    bool fallingBack_ = false;   // the drive list is being set back to the directory's drive
};

}  // namespace controls
