#include "dospath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "casefold.h"
#include "prefix.h"

namespace plat {

namespace {

// The cast matters: tolower is undefined for negative values, which a plain char above 127 may
// have.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool isDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> splitComponents(std::string_view rest) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : rest) {
        if (isSeparator(c)) {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Applies "." and ".." of `parts` to the absolute component list `base`.
void applyComponents(std::vector<std::string>& base, const std::vector<std::string>& parts) {
    for (const auto& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            // At the root ".." has no effect, so a path cannot climb out of its drive: a, .., ..,
            // b gives b.
            if (!base.empty()) base.pop_back();
            continue;
        }
        base.push_back(p);
    }
}

std::string joinBackslash(const std::vector<std::string>& parts) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) s += '\\';
        s += parts[i];
    }
    return s;
}

// Uses lstat, so a link whose target is gone still counts as an entry. isDirectory() follows
// links, and this difference separates a drive that exists from one that is ready.
bool entryExists(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

bool isDirectory(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` whose name equals `name` ignoring case (ASCII); the first in sort order
// when several do.
std::optional<std::string> findNoCase(const fs::path& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        // readdir gives names in no fixed order; keeping the smallest makes the answer the same
        // each time.
        if (equalsNoCase(n, name) && (!best || n < *best)) best = std::string(n);
    }
    ::closedir(d);
    return best;
}

fs::path deviceLink(char drive) {
    std::string name(1, lower(drive));
    name += ':';
    fs::path link = dosDevicesDir() / name;
    // The lower-case name wins when both are there, and is also returned when neither is, so
    // callers must test the result for existence.
    if (!entryExists(link)) {
        std::string upper(1, char(std::toupper(static_cast<unsigned char>(drive))));
        upper += ':';
        fs::path alt = dosDevicesDir() / upper;
        if (entryExists(alt)) return alt;
    }
    return link;
}

}  // namespace

DosPath parseDosPath(std::string_view text) {
    DosPath p;
    if (text.size() >= 2 && isDriveLetter(text[0]) && text[1] == ':') {
        p.drive = lower(text[0]);
        text.remove_prefix(2);
    }
    // Tested after the drive is cut off: C:docs\a.txt gives drive c, not rooted, with docs and
    // a.txt, while C:\docs is rooted.
    p.rooted = !text.empty() && isSeparator(text[0]);
    p.components = splitComponents(text);
    return p;
}

std::string dosJoin(std::string_view dir, std::string_view name) {
    while (!name.empty() && isSeparator(name.front())) name.remove_prefix(1);
    if (dir.empty()) return std::string(name);
    std::string s(dir);
    // After a bare drive no separator is added: c: and a.txt give c:a.txt, which stays relative to
    // the current directory of c:.
    bool driveOnly = s.size() == 2 && s[1] == ':';
    if (!isSeparator(s.back()) && !driveOnly) s += '\\';
    s += name;
    return s;
}

DosWorld& DosWorld::instance() {
    static DosWorld world;
    return world;
}

// Runs at the first call of instance(); later changes to the variables are not seen unless
// importEnvironment() is called again.
DosWorld::DosWorld() { importEnvironment(); }

std::vector<char> DosWorld::drives() const {
    std::vector<char> out;
    for (char c = 'a'; c <= 'z'; ++c)
        if (driveExists(c)) out.push_back(c);
    return out;
}

bool DosWorld::driveExists(char drive) const {
    if (!isDriveLetter(drive)) return false;
    return entryExists(deviceLink(drive));
}

bool DosWorld::driveReady(char drive) const {
    if (!driveExists(drive)) return false;
    return isDirectory(deviceLink(drive));
}

fs::path DosWorld::driveRoot(char drive) const {
    if (!isDriveLetter(drive)) return {};
    fs::path link = deviceLink(drive);
    std::error_code ec;
    // canonical() fails when the target is missing, as with an unplugged disk. The link's text is
    // then used, taken from the link's own directory if relative, so the root still has a name. A
    // drive that is no link gives its own path.
    fs::path canon = fs::canonical(link, ec);
    if (!ec) return canon;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return link;
    if (target.is_relative()) target = link.parent_path() / target;
    return target.lexically_normal();
}

char DosWorld::currentDrive() const { return current_; }

DosError DosWorld::setCurrentDrive(char drive) {
    // The order of the tests tells an unknown drive from one whose target cannot be reached; on
    // either error the current drive stays as it was.
    if (!isDriveLetter(drive) || !driveExists(drive)) return DosError::InvalidDrive;
    if (!driveReady(drive)) return DosError::NotReady;
    current_ = lower(drive);
    return DosError::None;
}

std::string DosWorld::currentDirectory(char drive) const {
    // Zero, or anything that is no letter, means the current drive. The index below needs a
    // lower-case letter, which current_ always is.
    char d = drive ? lower(drive) : current_;
    if (!isDriveLetter(d)) d = current_;
    std::string s(1, d);
    s += ":\\";
    // Stored without a leading backslash; an empty entry means the root and gives "c:\".
    s += dirs_[d - 'a'];
    return s;
}

// Works on the text alone and touches no disk. With docs current on c:, c:..\a.txt gives c:\a.txt.
// The result always starts with letter, colon and backslash, which resolve() and changeDirectory()
// rely on when they cut off three characters.
std::string DosWorld::absolute(std::string_view dosPath) const {
    DosPath p = parseDosPath(dosPath);
    char d = p.drive ? p.drive : current_;
    std::vector<std::string> base;
    if (!p.rooted) base = splitComponents(dirs_[d - 'a']);
    applyComponents(base, p.components);
    std::string s(1, d);
    s += ":\\";
    s += joinBackslash(base);
    return s;
}

Resolved DosWorld::resolve(std::string_view dosPath) const {
    Resolved r;
    std::string abs = absolute(dosPath);
    char d = abs[0];
    if (!driveExists(d)) {
        r.error = DosError::InvalidDrive;
        return r;
    }
    if (!driveReady(d)) {
        r.error = DosError::NotReady;
        return r;
    }
    std::vector<std::string> parts = splitComponents(std::string_view(abs).substr(3));
    fs::path cur = driveRoot(d);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // Catches a file, or a link to nothing, in the middle of the path before a name is looked
        // up in it.
        if (!isDirectory(cur)) {
            r.error = DosError::PathNotFound;
            // The names not found are appended as given, so host still tells where the entry would
            // be, although error is set.
            for (std::size_t j = i; j < parts.size(); ++j) cur /= parts[j];
            r.host = cur;
            return r;
        }
        fs::path exact = cur / parts[i];
        // An exact name comes first, so that of two host names differing only in case the one
        // asked for is taken, and the directory need not be read.
        if (entryExists(exact)) {
            cur = exact;
            continue;
        }
        if (auto match = findNoCase(cur, parts[i])) {
            cur /= *match;
            continue;
        }
        // DOS reads "README." as README: a last name ending in dots that is not there is
        // looked for without them.
        if (last && parts[i].back() == '.') {
            std::string bare = parts[i];
            while (!bare.empty() && bare.back() == '.') bare.pop_back();
            if (!bare.empty()) {
                if (entryExists(cur / bare)) {
                    r.host = cur / bare;
                    return r;
                }
                if (auto match = findNoCase(cur, bare)) {
                    r.host = cur / *match;
                    return r;
                }
            }
        }
        // Only a missing last name is a missing file; a gap further up is a missing path.
        r.error = last ? DosError::FileNotFound : DosError::PathNotFound;
        for (std::size_t j = i; j < parts.size(); ++j) cur /= parts[j];
        r.host = cur;
        return r;
    }
    r.host = cur;
    return r;
}

// Changes the directory of the path's own drive and leaves the current drive alone, as CD does in
// DOS.
DosError DosWorld::changeDirectory(std::string_view dosPath) {
    std::string abs = absolute(dosPath);
    Resolved r = resolve(abs);
    if (r.error == DosError::InvalidDrive || r.error == DosError::NotReady) return r.error;
    // A missing last name would be FileNotFound from resolve(); for a directory it is reported as
    // PathNotFound, and so is a file.
    if (!r.ok() || !isDirectory(r.host)) return DosError::PathNotFound;
    // Keep the names as they are on disk, so that the directory reads back as stored.
    char d = abs[0];
    std::error_code ec;
    fs::path rel = fs::path(r.host).lexically_relative(driveRoot(d));
    std::vector<std::string> parts;
    // At the root the relative path is ".", which is skipped, so the stored directory becomes
    // empty.
    for (const auto& c : rel)
        if (!c.empty() && c != ".") parts.push_back(c.string());
    if (rel.empty() || rel.native().rfind("..", 0) == 0)  // not below the root: keep the DOS names
        parts = splitComponents(std::string_view(abs).substr(3));
    dirs_[d - 'a'] = joinBackslash(parts);
    return DosError::None;
}

std::optional<std::string> DosWorld::toDos(const fs::path& host) const {
    std::error_code ec;
    fs::path abs = fs::absolute(host, ec);
    if (ec) return std::nullopt;
    abs = abs.lexically_normal();
    // A trailing slash leaves an empty file name; dropping it makes /a/b/ and /a/b the same entry.
    if (!abs.has_filename() && abs.has_parent_path() && abs != abs.root_path())
        abs = abs.parent_path();
    // Resolve links of the directories, not of the entry itself (drive_c/pkzip.exe is a link
    // that must stay c:\pkzip.exe).
    fs::path full;
    if (abs == abs.root_path()) {
        full = abs;
    } else {
        // Accepts a parent that does not exist yet, resolving the part that does.
        fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
        if (ec) parent = abs.parent_path();
        full = parent / abs.filename();
    }

    char bestDrive = 0;
    std::size_t bestDepth = 0;
    std::vector<std::string> bestRest;
    for (char d : drives()) {
        if (!driveReady(d)) continue;
        fs::path root = driveRoot(d);
        auto ri = root.begin();
        auto fi = full.begin();
        std::size_t depth = 0;
        bool inside = true;
        for (; ri != root.end(); ++ri) {
            if (ri->empty()) continue;  // trailing separator
            // Compares whole components, so /data/ab is not taken to lie inside /data/a.
            if (fi == full.end() || *fi != *ri) {
                inside = false;
                break;
            }
            ++fi;
            ++depth;
        }
        if (!inside) continue;
        // The deepest root wins, and on a tie the earlier letter. With z: at / and c: at
        // /p/drive_c, /p/drive_c/x matches depths 1 and 3 and becomes c:\x.
        if (bestDrive && depth <= bestDepth) continue;
        std::vector<std::string> rest;
        for (; fi != full.end(); ++fi)
            if (!fi->empty()) rest.push_back(fi->string());
        bestDrive = d;
        bestDepth = depth;
        bestRest = std::move(rest);
    }
    if (!bestDrive) return std::nullopt;
    // A host name holding a backslash would read back as two components, so such a path has no DOS
    // form.
    for (const auto& c : bestRest)
        if (c.find('\\') != std::string::npos) return std::nullopt;
    std::string s(1, bestDrive);
    s += ":\\";
    s += joinBackslash(bestRest);
    return s;
}

fs::path DosWorld::currentHostDirectory() const {
    // The stored directory may have been deleted since, so it is looked up again, then the drive's
    // root, drive c: and the prefix are tried before "/".
    Resolved r = resolve(currentDirectory());
    if (r.ok() && isDirectory(r.host)) return r.host;
    if (driveReady(current_)) return driveRoot(current_);
    if (driveReady('c')) return driveRoot('c');
    if (isDirectory(prefixRoot())) return prefixRoot();
    return "/";
}

std::vector<std::string> DosWorld::exportEnvironment() const {
    std::vector<std::string> env;
    env.push_back("TOLVANE_PREFIX=" + prefixRoot().string());
    env.push_back(std::string("TOLVANE_DOSDRIVE=") + current_);
    for (int i = 0; i < 26; ++i) {
        // Drives at their root are left out; importEnvironment() takes a missing variable as the
        // root. With docs current on c:, the entry is TOLVANE_DOSDIR_C=\docs.
        if (dirs_[i].empty()) continue;
        std::string name = "TOLVANE_DOSDIR_";
        name += char('A' + i);
        env.push_back(name + "=\\" + dirs_[i]);
    }
    return env;
}

void DosWorld::importEnvironment() {
    // Comes first, so drives without a variable start at their root and a missing or malformed
    // drive variable leaves c: current.
    reset();
    if (const char* d = std::getenv("TOLVANE_DOSDRIVE"); d && isDriveLetter(d[0]) && !d[1])
        current_ = lower(d[0]);
    for (int i = 0; i < 26; ++i) {
        std::string name = "TOLVANE_DOSDIR_";
        name += char('A' + i);
        if (const char* v = std::getenv(name.c_str())) {
            std::vector<std::string> parts;
            // Removes the leading backslash and any "." or "..", so dirs_ holds the same plain
            // form that changeDirectory() stores. Whether the directory exists is not checked
            // here.
            applyComponents(parts, splitComponents(v));
            dirs_[i] = joinBackslash(parts);
        }
    }
}

void DosWorld::reset() {
    current_ = 'c';
    for (auto& d : dirs_) d.clear();
}

}  // namespace plat
