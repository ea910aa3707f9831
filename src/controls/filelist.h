#pragma once
// The file list: the files of one DOS directory that match a pattern, in lower case, hidden
// and system files left out.
//
// Entries are shown in lower case (the comparisons of the windows expect it); the name as the
// host stores it is kept beside every entry (hostName, fullPath), and DOS path resolution is
// case-insensitive, so directory + "\" + list(i) opens the file as well.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "listbase.h"
#include "platform/doserror.h"

namespace controls {

class FileListBox : public ListBase {
    Q_OBJECT
public:
    // Starts on the DOS current directory of the current drive with the pattern "*.*".
    explicit FileListBox(QWidget* parent = nullptr);

    // The directory shown, as a DOS path ("c:\" or "c:\dir\sub").
    QString path() const { return path_; }
    // Accepts a path or a drive ("c:", then that drive's current directory). Re-reads the
    // list and emits changed() when the path differs from the one shown; setting the same
    // path again changes nothing. Returns false (list unchanged) when the directory cannot be
    // read; lastError() tells why.
    bool setPath(const QString& dosPath);

    // One or more DOS wildcard patterns separated by ";" ("*.zip;*.exe"); case-insensitive;
    // "*.*" also matches names without a dot. Empty means "*.*". A different pattern re-reads
    // the list (from the names read last time while the directory is unchanged on disk) and
    // emits changed().
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);

    // Re-reads the directory from disk (the selection is cleared, list index -1); emits
    // changed(). A directory that has gone leaves the list empty and returns false.
    bool refresh();

    int listCount() const { return rowCount(); }
    QString list(int index) const { return rowText(index); }      // lower case
    QString hostName(int index) const;                             // as stored on disk
    QString fullPath(int index) const;                             // path + "\" + host name
    // Length in bytes as the directory was read (the selection totals add these up without
    // asking the disk again); 0 for an index out of range.
    std::int64_t fileSize(int index) const;
    // True while the directory on disk provably holds the entries read (its modification
    // time is the one seen when it was read, and that time lies well before the reading): no
    // file of the list has gone or been renamed since.
    bool unchangedOnDisk() const;

    int listIndex() const { return currentRow(); }
    void setListIndex(int index) { setCurrentRow(index); }
    // The highlighted file (lower case), empty when no entry is current.
    QString fileName() const;

    bool isSelected(int index) const { return isRowSelected(index); }
    void setSelected(int index, bool selected) { setRowSelected(index, selected); }
    void setAllSelected(bool selected) { setAllRowsSelected(selected); }
    void setSelectedWhere(const std::function<bool(int index)>& pick, bool selected) {
        setRowsSelectedWhere(pick, selected);
    }
    int selCount() const { return selectedRowCount(); }

    // DOS error of the last setPath/refresh that failed (None after a success).
    plat::DosError lastError() const { return lastError_; }

signals:
    // The path or the pattern changed, or the list was re-read.
    void changed();

private:
    // Reads the directory (or, with mayReuse, takes the names read last time while the
    // directory's modification time is unchanged) and shows the entries matching the pattern.
    bool load(const QString& dosPath, bool keepOnFailure, bool mayReuse);

    struct File {
        std::string host;   // name as stored
        QString lower;      // name as shown
        std::int64_t size = 0;
    };
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    std::vector<File> files_;            // every listable file of the directory, in list order
    std::vector<std::size_t> shown_;     // entry i shows files_[shown_[i]]
    QString cachedPath_;
    std::optional<std::pair<long long, long>> stamp_;   // directory's mtime when read
    long long readAt_ = 0;                               // when it was read (seconds)
    plat::DosError lastError_ = plat::DosError::None;
};

}  // namespace controls
