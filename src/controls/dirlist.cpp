/*
 * Shows a directory as one branch of a tree and moves to another on request. canonicalDirectory
 * checks the drive and turns text into a drive letter and name components; open then reads the
 * subdirectories and rebuilds the rows. setPath and refresh emit changed() only after open has
 * stored the new state, so handlers see the new path. Rows count from the root while public
 * indices count from the first subdirectory; ancestorRows() is the difference between the two.
 */
#include "dirlist.h"

#include <QKeyEvent>
#include <filesystem>

#include "look.h"
#include "platform/dospath.h"
#include "platform/fileops.h"

namespace controls {

namespace {

enum IconIndex { kOpen = 0, kClosed = 1 };

// A drive alone: "c:", or a drive list's text "c: [label]".
bool isDriveText(const QString& t) {
    // "c:" and "c: [label]" pass; "c:\dir" and "c:sub" do not, and are treated as paths.
    return t.size() >= 2 && t[0].isLetter() && t[0].unicode() < 128 && t[1] == QLatin1Char(':') &&
           (t.size() == 2 || t.mid(2).trimmed().startsWith(QLatin1Char('[')));
}

// Empty pieces are dropped, so leading, doubled or trailing backslashes add no components: "a\\b\"
// gives "a" and "b".
std::vector<std::string> splitBackslash(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '\\') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Uses the first count components, or fewer if there are not so many. Count 0 gives the root with
// its backslash, "c:\"; deeper paths have none at the end, as in "c:\a\b". Paths are compared as
// strings elsewhere, so this form must stay uniform.
QString joinPath(char drive, const std::vector<std::string>& comps, std::size_t count) {
    std::string s(1, drive);
    s += ":\\";
    for (std::size_t i = 0; i < count && i < comps.size(); ++i) {
        if (i) s += '\\';
        s += comps[i];
    }
    return QString::fromStdString(s);
}

// The directory a text names, with the names spelt as the disk stores them.
plat::DosError canonicalDirectory(const QString& text, char* drive, std::vector<std::string>* comps) {
    auto& world = plat::DosWorld::instance();
    const QString t = text.trimmed();
    const bool driveOnly = isDriveText(t);
    std::string dos = driveOnly ? world.currentDirectory(char(t[0].toLower().unicode()))
                                : world.absolute(t.toStdString());
    const char d = dos[0];
    if (!world.driveExists(d)) return plat::DosError::InvalidDrive;
    if (!world.driveReady(d)) return plat::DosError::NotReady;
    plat::Resolved r = world.resolve(dos);
    std::error_code ec;
    // Only a bare drive falls back to its root. A directory named outright that has gone stays an
    // error, which refresh relies on to climb level by level.
    if ((!r.ok() || !std::filesystem::is_directory(r.host, ec)) && driveOnly) {
        // The drive's current directory has gone: show its root.
        dos = std::string(1, d) + ":\\";
        r = world.resolve(dos);
    }
    // The caller asked for a directory, so a missing last name is reported as a missing path.
    if (!r.ok()) return r.error == plat::DosError::FileNotFound ? plat::DosError::PathNotFound : r.error;
    if (!std::filesystem::is_directory(r.host, ec)) return plat::DosError::PathNotFound;
    // The host path below the drive's root supplies the spelling. For the root itself the relative
    // path is ".", which is skipped and leaves no components.
    const std::filesystem::path rel = r.host.lexically_relative(world.driveRoot(d));
    comps->clear();
    bool below = !rel.empty();
    for (const auto& c : rel) {
        const std::string s = c.string();
        if (s.empty() || s == ".") continue;
        // A ".." means that the host directory lies outside the drive's root, so its host names
        // cannot form a path on this drive.
        if (s == "..") {
            below = false;
            break;
        }
        comps->push_back(s);
    }
    // Skips the three characters of "c:\" and splits the rest.
    if (!below) *comps = splitBackslash(dos.substr(3));   // keep the DOS names
    *drive = d;
    return plat::DosError::None;
}

}  // namespace

DirListBox::DirListBox(QWidget* parent) : ListBase(parent) {
    char d = 0;
    std::vector<std::string> comps;
    const auto& world = plat::DosWorld::instance();
    const QString start = QString::fromStdString(world.currentDirectory());
    if (canonicalDirectory(start, &d, &comps) == plat::DosError::None) {
        open(joinPath(d, comps, comps.size()), comps);
    } else {
        // Without a readable directory the drive's root is kept as the path, so that a later
        // refresh has something to try.
        drive_ = world.currentDrive();
        path_ = joinPath(drive_, {}, 0);
    }
}

bool DirListBox::setPath(const QString& dosPath) {
    char d = 0;
    std::vector<std::string> comps;
    const plat::DosError err = canonicalDirectory(dosPath, &d, &comps);
    if (err != plat::DosError::None) {
        lastError_ = err;
        return false;
    }
    lastError_ = plat::DosError::None;
    const QString p = joinPath(d, comps, comps.size());
    if (p == path_) {
        // The last ancestor row is the open directory, public index -1.
        setCurrentRow(ancestorRows() - 1);
        return true;
    }
    if (!open(p, comps)) return false;
    emit changed();
    return true;
}

bool DirListBox::open(const QString& canonicalPath, const std::vector<std::string>& components) {
    std::vector<plat::DirEntry> entries;
    const plat::DosError err =
        plat::listDirectory(canonicalPath.toStdString(), &entries, plat::ListWhat::Subdirectories);
    // Nothing but lastError_ has changed up to here, so a failed read leaves the old path and rows
    // in place.
    if (err != plat::DosError::None) {
        lastError_ = err;
        return false;
    }
    path_ = canonicalPath;
    drive_ = canonicalPath.isEmpty() ? 'c' : char(canonicalPath[0].unicode());
    components_ = components;
    subdirs_.clear();
    using plat::Attr;
    for (plat::DirEntry& e : entries)
        if (plat::has(e.attrs, Attr::Directory) && !plat::has(e.attrs, Attr::Hidden) &&
            !plat::has(e.attrs, Attr::System))
            subdirs_.push_back(std::move(e.name));

    std::vector<Row> rows;
    rows.reserve(components_.size() + 1 + subdirs_.size());
    Row root;
    root.text = joinPath(drive_, {}, 0);
    root.icon = kOpen;
    rows.push_back(root);
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Row r;
        r.text = QString::fromStdString(components_[i]);
        r.indent = int(i) + 1;
        r.icon = kOpen;
        rows.push_back(std::move(r));
    }
    for (const std::string& s : subdirs_) {
        Row r;
        r.text = QString::fromStdString(s);
        r.indent = int(components_.size()) + 1;
        r.icon = kClosed;
        rows.push_back(std::move(r));
    }
    // For "c:\dir\sub" there are two components and ancestorRows() is 3: rows 0..2 are the root,
    // "dir" and "sub", row 2 gets the highlight, and the subdirectories start at row 3.
    setRows(std::move(rows), ancestorRows() - 1);
    return true;
}

void DirListBox::refresh() {
    // Climb to the nearest level that still exists.
    std::vector<std::string> comps = components_;
    // Each failed round drops the last component and an empty list returns, so the loop ends.
    for (;;) {
        char d = 0;
        std::vector<std::string> canon;
        const QString p = joinPath(drive_, comps, comps.size());
        if (canonicalDirectory(p, &d, &canon) == plat::DosError::None) {
            const QString cp = joinPath(d, canon, canon.size());
            // Compare before open, which overwrites path_.
            const bool moved = cp != path_;
            if (open(cp, canon) && moved) emit changed();
            return;
        }
        if (comps.empty()) return;   // the drive itself is gone: keep what is shown
        comps.pop_back();
    }
}

int DirListBox::listCount() const { return int(subdirs_.size()); }

QString DirListBox::list(int index) const {
    const int row = index + ancestorRows();
    if (row < 0 || row >= rowCount()) return {};
    // The row number is also the number of components to keep. In "c:\dir\sub", index -2 is row 1
    // and gives "c:\dir"; index -3 is row 0 and gives "c:\".
    if (index < 0) return joinPath(drive_, components_, std::size_t(row));
    return QString::fromStdString(plat::dosJoin(path_.toStdString(), subdirs_[std::size_t(index)]));
}

int DirListBox::listIndex() const {
    // With no current row the answer is -1, the same as for the open directory.
    return currentRow() < 0 ? -1 : currentRow() - ancestorRows();
}

void DirListBox::setListIndex(int index) {
    const int row = index + ancestorRows();
    if (row >= 0 && row < rowCount()) setCurrentRow(row);
}

bool DirListBox::openHighlighted() {
    const QString p = list(listIndex());
    return p.isEmpty() ? false : setPath(p);
}

QPixmap DirListBox::rowIcon(int which) const {
    return icon(which == kOpen ? Icon::FolderOpen : Icon::FolderClosed);
}

void DirListBox::rowActivated(int row) { setPath(list(row - ancestorRows())); }

void DirListBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) openHighlighted();
    ListBase::keyPressEvent(e);
}

}  // namespace controls
