#pragma once
// The directory list: the open directory's ancestors (from the root down, each level
// indented, drawn as open folders), the open directory itself, and its subdirectories (closed
// folders, one level deeper).
//
// Indices follow the classic control: the subdirectories are 0 .. listCount()-1, the open
// directory is -1, its parent -2, and so on up to the root. The highlighted entry (listIndex)
// can differ from the open directory: a click or the arrow keys move the highlight, a double
// click or Enter opens the highlighted entry (the path becomes that entry's path).
//
// Setting the path never changes the DOS current directory.
#include <string>

#include "listbase.h"
#include "platform/doserror.h"

namespace controls {

class DirListBox : public ListBase {
    Q_OBJECT
public:
    // Starts on the DOS current directory of the current drive.
    explicit DirListBox(QWidget* parent = nullptr);

    // The open directory as a DOS path: "c:\" or "c:\dir\sub" (names as the disk stores them).
    QString path() const { return path_; }
    // Accepts a drive ("c:", also a drive list's text "c: [label]": then that drive's current
    // directory, or its root when that directory has gone), an absolute or relative DOS path,
    // or "\" (root of the current drive). A different path re-reads the list and emits
    // changed() before returning; the same path only moves the highlight back to the open
    // directory. Returns false (nothing changed) when the directory cannot be opened (drive
    // not ready, path not found); lastError() tells why.
    bool setPath(const QString& dosPath);

    // Re-reads the subdirectories from disk. When the open directory has gone, the nearest
    // ancestor that still exists is opened (changed() is emitted).
    void refresh();

    // Number of subdirectories shown.
    int listCount() const;
    // Path of entry i (-n .. listCount()-1, see above); empty for an index out of range.
    QString list(int index) const;
    QString subdirectoryPath(int i) const { return list(i); }

    // The highlighted entry (-1 = the open directory).
    int listIndex() const;
    void setListIndex(int index);
    // Opens the highlighted entry (what Enter and a double click do).
    bool openHighlighted();

    plat::DosError lastError() const { return lastError_; }

signals:
    // The path changed (by the user or by the program).
    void changed();

protected:
    QPixmap rowIcon(int icon) const override;
    void rowActivated(int row) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool open(const QString& canonicalPath, const std::vector<std::string>& components);
    int ancestorRows() const { return int(components_.size()) + 1; }

    QString path_;
    char drive_ = 'c';
    std::vector<std::string> components_;   // open directory below the root
    std::vector<std::string> subdirs_;      // names of the subdirectories shown
    plat::DosError lastError_ = plat::DosError::None;
};

}  // namespace controls
