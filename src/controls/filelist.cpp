/*
 * Keeps the listing of one DOS directory in two layers: files_ holds the plain files read from
 * disk, and shown_ holds the positions in files_ of those that match the pattern, one per row. The
 * constructor, setPath, setPattern and refresh go through load(), which reads or reuses files_ and
 * then rebuilds shown_ and the rows together. changed() is emitted only after load() has returned,
 * so listeners find path, rows and error in agreement. The index accessors go from row to file
 * through shown_.
 */
#include "filelist.h"
#include "hostnames.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/dospath.h"
#include "platform/fileops.h"

namespace controls {

namespace {

// Splits "*.zip; *.exe" into its patterns; none at all means every file.
std::vector<std::string> splitPatterns(const QString& pattern) {
    std::vector<std::string> out;
    for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (!p.isEmpty()) out.push_back(p.toStdString());
    }
    // Reached by an empty pattern and also by " ; ", whose parts trim to nothing.
    if (out.empty()) out.push_back("*.*");
    return out;
}

bool isListedFile(const plat::DirEntry& e) {
    using plat::Attr;
    return !e.special && !plat::has(e.attrs, Attr::Directory) && !plat::has(e.attrs, Attr::Volume) &&
           !plat::has(e.attrs, Attr::Hidden) && !plat::has(e.attrs, Attr::System);
}

// "c:" or "c: [label]" → the drive's current directory; anything else as it is.
std::string directoryOf(const QString& dosPath) {
    const QString t = dosPath.trimmed();
    // In "C: [home]" the text after the colon trims to "[home]", so the current directory of drive
    // c is looked up; "c:\dir" fails this test and goes on to absolute().
    if (t.size() >= 2 && t[0].isLetter() && t[1] == QLatin1Char(':') &&
        (t.size() == 2 || t.mid(2).trimmed().startsWith(QLatin1Char('['))))
        return plat::DosWorld::instance().currentDirectory(char(t[0].toLower().unicode()));
    return plat::DosWorld::instance().absolute(t.toStdString());
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : ListBase(parent) {
    load(QString::fromStdString(plat::DosWorld::instance().currentDirectory()), false, false);
}

bool FileListBox::setPath(const QString& dosPath) {
    const QString dir = QString::fromStdString(directoryOf(dosPath));
    // A failed attempt leaves lastError_ set while path_ stays, so asking for the shown path again
    // then reads it afresh.
    if (dir == path_ && lastError_ == plat::DosError::None) return true;
    if (!load(dir, true, false)) return false;
    emit changed();
    return true;
}

void FileListBox::setPattern(const QString& pattern) {
    if (pattern == pattern_) return;
    pattern_ = pattern;
    load(path_, false, true);   // the names read last time serve while the directory is unchanged
    emit changed();
}

bool FileListBox::refresh() {
    const bool ok = load(path_, false, false);
    // Emitted after a failure too, because load() has then emptied the list.
    emit changed();
    return ok;
}

QString FileListBox::hostName(int index) const {
    if (index < 0 || index >= int(shown_.size())) return {};
    return nameText(files_[shown_[std::size_t(index)]].host);
}

QString FileListBox::fullPath(int index) const {
    if (index < 0 || index >= int(shown_.size())) return {};
    return nameText(plat::dosJoin(nameBytes(path_), files_[shown_[std::size_t(index)]].host));
}

std::int64_t FileListBox::fileSize(int index) const {
    if (index < 0 || index >= int(shown_.size())) return 0;
    return files_[shown_[std::size_t(index)]].size;
}

QString FileListBox::fileName() const { return listIndex() >= 0 ? list(listIndex()) : QString(); }

namespace {

// Modification time of a DOS directory (changes whenever an entry is made, removed or renamed).
std::optional<std::pair<long long, long>> directoryStamp(const QString& dosPath) {
    // Without a stamp, neither the reuse in load() nor unchangedOnDisk() can succeed.
    const plat::Resolved r = plat::DosWorld::instance().resolve(dosPath.toStdString());
    struct stat st;
    if (!r.ok() || ::stat(r.host.c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
}

}  // namespace

bool FileListBox::unchangedOnDisk() const {
    const auto stamp = directoryStamp(path_);
    // With a directory time of 100, a reading at 102 does not count (102 < 102 is false) but one
    // at 103 does.
    return stamp && stamp_ && *stamp == *stamp_ && path_ == cachedPath_ && stamp_->first + 2 < readAt_;
}

bool FileListBox::load(const QString& dosPath, bool keepOnFailure, bool mayReuse) {
    // Taken before the directory is listed: an entry added during the reading moves the
    // directory's time past the one kept, so the next comparison fails and the names are read
    // again.
    const auto stamp = directoryStamp(dosPath);
    // A stamp within two seconds of the reading proves nothing on a file system with coarse
    // times (FAT keeps two-second steps): such a directory is read again.
    const bool reuse = mayReuse && stamp && stamp_ && *stamp == *stamp_ && dosPath == cachedPath_ &&
                       lastError_ == plat::DosError::None && stamp_->first + 2 < readAt_;
    plat::DosError err = plat::DosError::None;
    if (!reuse) {
        std::vector<plat::DirEntry> entries;
        err = plat::listDirectory(dosPath.toStdString(), &entries);
        // Returns before files_, path_ and the rows are touched; only lastError_ records the
        // attempt. Without keepOnFailure a failed reading goes on and leaves an empty list under
        // the new path.
        if (err != plat::DosError::None && keepOnFailure) {
            lastError_ = err;
            return false;
        }
        files_.clear();
        if (err == plat::DosError::None) {
            files_.reserve(entries.size());
            for (plat::DirEntry& e : entries)
                if (isListedFile(e)) {
                    // Made before the next line moves e.name away.
                    QString lower = QString::fromStdString(e.name).toLower();
                    files_.push_back({std::move(e.name), std::move(lower), e.size});
                }
            // The platform lists in case-insensitive order already; sort only if it did not.
            auto less = [](const File& a, const File& b) { return a.lower < b.lower; };
            if (!std::is_sorted(files_.begin(), files_.end(), less))
                std::stable_sort(files_.begin(), files_.end(), less);
        }
        cachedPath_ = dosPath;
        readAt_ = static_cast<long long>(std::time(nullptr));
        // A failed reading keeps no stamp, so it is not reused later.
        stamp_ = err == plat::DosError::None ? stamp : std::nullopt;
    }
    // Asked before setRows() replaces the rows that the selection belongs to.
    const bool hadSelection = selectedRowCount() > 0;
    path_ = dosPath;
    lastError_ = err;

    // The entries that match the pattern, in list order.
    const std::vector<std::string> patterns = splitPatterns(pattern_);
    const bool all = patterns.size() == 1 && patterns[0] == "*.*";
    std::vector<Row> rows;
    // shown_ and rows grow in step: if files 0 and 2 of three match, shown_ is {0, 2} and row 1
    // stands for file 2.
    shown_.clear();
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const std::string& name = files_[i].host;
        if (!all && std::none_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
                return plat::dosWildcardMatch(p, name);
            }))
            continue;
        Row row;
        row.text = files_[i].lower;
        rows.push_back(std::move(row));
        shown_.push_back(i);
    }
    setRows(std::move(rows));
    if (hadSelection) emit selectionChanged();
    return err == plat::DosError::None;
}

}  // namespace controls
