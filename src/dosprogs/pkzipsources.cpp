#include "pkzipsources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <optional>

#include "dosargs.h"
#include "dospaths.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "spawn.h"
#include "zipnames.h"

namespace dosprogs {

namespace {

// A name as the DOS box can show it: control characters as "^M", "^J", "^[", "^?".
std::string shownName(const std::string& p) {
    std::string out;
    for (char c : p) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20) out += '^', out += char(u + 0x40);
        else if (u == 0x7F) out += "^?";
        else out += c;
    }
    return out;
}

bool holdsControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// A path as the walk builds names from it: normal form, no "/" at the end (but the root).
std::string walkRoot(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string childPath(const std::string& dir, const char* name) {
    return dir == "/" ? "/" + std::string(name) : dir + "/" + name;
}

// Identity of a real directory, so that one reached again through a link is not walked twice.
std::optional<std::pair<dev_t, ino_t>> dirIdOf(const std::string& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::pair<dev_t, ino_t>{st.st_dev, st.st_ino};
}

// A link whose target is not there (or that points in a circle) holds nothing to read: it is
// archived as the link itself. Any other failure (a directory on its way that cannot be
// searched, say) leaves it out.
bool linkedTargetMissing(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP; }

}  // namespace

SourceCollector::SourceCollector(bool recurse, bool paths) : recurse_(recurse), paths_(paths) {}

void SourceCollector::notArchived(const std::string& host, const char* why) {
    std::cout << "Not archived (" << why << "): " << shownName(host) << "\n";
    ++leftOut;
}

void SourceCollector::add(const std::string& host, const struct stat& st, const std::string& base) {
    // zip reads its names a line each, and PKZIP's list files do too: a line end in a name
    // cannot be handed over.
    if (host.find_first_of("\r\n") != std::string::npos) {
        notArchived(host, "a line end in its name");
        return;
    }
    SourceFile it;
    it.host = host;
    storedName(&it, host, base);
    if (nameRefused(it)) return;
    fillFromStat(&it, st);
    if (S_ISLNK(st.st_mode)) {
        it.link = true;
        std::cout << "Stored as a link, its target is missing: " << shownName(host) << "\n";
    }
    items.push_back(std::move(it));
    if (found) found(items.back());
}

// What the backup stores, the restore gives back as it was: a name PKUNZIP cannot find again
// (a control character) or gives back under another name (bytes that are not UTF-8, read as
// the DOS code page) is not archived.
bool SourceCollector::nameRefused(const SourceFile& it) {
    if (holdsControlCharacter(it.stored)) {
        notArchived(it.host, "a control character in its name");
        return true;
    }
    if (!isValidUtf8(it.stored)) {
        notArchived(it.host, "its name is not UTF-8; it would come back under another name");
        return true;
    }
    return false;
}

void SourceCollector::addEmptyDirectory(const std::string& host, const std::string& base) {
    const std::string prefix = base == "/" ? "/" : base + "/";
    struct stat st {};
    if (!paths_ || host.size() <= prefix.size() || host.compare(0, prefix.size(), prefix) != 0 ||
        host.find_first_of("\r\n") != std::string::npos || ::stat(host.c_str(), &st) != 0)
        return;
    SourceFile it;
    it.host = host;
    storedName(&it, host, base);
    if (nameRefused(it)) return;
    fillFromStat(&it, st);
    it.stored += '/';
    it.size = 0;
    it.directory = true;
    items.push_back(std::move(it));
}

void SourceCollector::storedName(SourceFile* out, const std::string& host, const std::string& base) const {
    SourceFile& it = *out;
    const std::size_t slash = host.rfind('/');
    const std::string name = host.substr(slash + 1);
    if (paths_) {
        const std::string prefix = base == "/" ? "/" : base + "/";
        if (host.size() > prefix.size() && host.compare(0, prefix.size(), prefix) == 0) {
            it.stored = host.substr(prefix.size());
            it.group = base;
        } else {
            // Outside the base ("..\other\x"): stored by its name, given from its own
            // directory (from the base that name would be another file).
            it.stored = name;
            it.group = slash == 0 ? "/" : host.substr(0, slash);
        }
    } else {
        it.stored = name;
        it.group = "/";
    }
}

void SourceCollector::fillFromStat(SourceFile* out, const struct stat& st) {
    SourceFile& it = *out;
    it.size = std::int64_t(st.st_size);
    it.mtime = st.st_mtime;
    it.atime = st.st_atime;
    it.mode = st.st_mode;
    it.uid = st.st_uid;
    it.gid = st.st_gid;
    it.dev = st.st_dev;
    it.ino = st.st_ino;
}

void SourceCollector::walkTree(const fs::path& topPath, const std::string& pattern, const std::string& base,
                               bool filesInTop) {
    const std::string top = walkRoot(topPath);
    Walk w{pattern, base, {}, {}};
    if (auto id = dirIdOf(top)) w.walked.insert(*id);
    walkDir(w, top, filesInTop);
    for (std::size_t k = 0; k < w.linkedDirs.size(); ++k) {
        const std::string dir = w.linkedDirs[k];   // the vector grows while we walk
        std::optional<DirId> id = dirIdOf(dir);
        if (!id) continue;
        if (!w.walked.insert(*id).second) {
            std::cout << "Link not followed (its directory is archived already): "
                      << shownName(dir) << "\n";
            continue;
        }
        walkDir(w, dir, true);
    }
}

void SourceCollector::walkDir(Walk& w, const std::string& dir, bool takeFiles) {
    if (interrupted()) dieOfInterrupt();
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        notArchived(dir, "the directory cannot be read");
        return;
    }
    const int dfd = ::dirfd(d);
    std::vector<std::pair<std::string, struct stat>> files;
    std::vector<std::pair<std::string, DirId>> subdirs;
    int readErr = 0;
    bool empty = true;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            readErr = errno;
            break;
        }
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        empty = false;
        const bool matches = takeFiles && plat::dosWildcardMatch(w.pattern, name);
        // What cannot matter needs no stat: a plain file that does not match, a directory
        // when the walk does not go down.
        if (!matches && e->d_type == DT_REG) continue;
        if (!recurse_ && (e->d_type == DT_DIR || (!matches && e->d_type != DT_UNKNOWN))) continue;
        bool link = e->d_type == DT_LNK;
        struct stat st {};
        if (e->d_type == DT_UNKNOWN && ::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            link = S_ISLNK(st.st_mode);
        const std::string path = childPath(dir, name);
        if (::fstatat(dfd, name, &st, 0) != 0) {
            if (matches && link && linkedTargetMissing(errno) &&
                ::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                files.emplace_back(path, st);   // goes in as a link member
            else if (matches) notArchived(path, link ? "a link to nothing" : "not a regular file");
        } else if (S_ISDIR(st.st_mode)) {
            if (!recurse_) continue;
            if (link) w.linkedDirs.push_back(path);
            else subdirs.emplace_back(path, DirId{st.st_dev, st.st_ino});
        } else if (S_ISREG(st.st_mode)) {
            if (matches) files.emplace_back(path, st);
        } else if (matches) {
            notArchived(path, "not a regular file");
        }
    }
    if (readErr != 0) notArchived(dir, "the directory could not be read to its end");
    ::closedir(d);
    if (empty && readErr == 0 && recurse_) addEmptyDirectory(dir, w.base);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [path, st] : files) add(path, st, w.base);
    std::sort(subdirs.begin(), subdirs.end());
    for (const auto& [path, id] : subdirs)
        if (w.walked.insert(id).second) walkDir(w, path, true);
}

// One specification, as written on the command line or in a list file.
void SourceCollector::expand(const std::string& spec) {
    plat::DosWorld& w = plat::DosWorld::instance();
    bool hostSpec = !spec.empty() && spec[0] == '/';
    bool rooted = hostSpec || (hasDrivePrefix(spec) && spec.size() > 2 && spec[2] == '\\') ||
                  (!spec.empty() && spec[0] == '\\');
    char drive = hasDrivePrefix(spec) ? char(std::tolower(static_cast<unsigned char>(spec[0])))
                                      : w.currentDrive();
    // Names are stored relative to the current directory, or (a full path) from the root
    // of the drive without the drive.
    ++expansions;
    const std::string base = walkRoot(hostSpec ? fs::path("/")
                                      : rooted ? w.driveRoot(drive)
                                               : toHost(w.currentDirectory(drive)).path);
    SpecParts sp = splitSpec(spec);
    if (!sp.hasWildcards()) {
        HostPath hp = toHost(spec);
        std::error_code ec;
        if (hp.exists() && fs::is_directory(hp.path, ec)) {
            walkTree(hp.path, "*.*", base);
            return;
        }
        struct stat st {};
        if (hp.exists() && ::stat(hp.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            add(walkRoot(hp.path), st, base);
            if (recurse_ && sp.dir.exists()) walkTree(sp.dir.path, sp.pattern, base, false);
            return;
        }
        if (recurse_ && sp.dir.exists()) {
            std::size_t before = items.size();
            walkTree(sp.dir.path, sp.pattern, base, false);
            if (items.size() > before) return;
        }
        fs::file_status ls = fs::symlink_status(hp.path, ec);
        struct stat lst {};
        if (fs::is_symlink(ls) && ::stat(hp.path.c_str(), &st) != 0 && linkedTargetMissing(errno) &&
            ::lstat(hp.path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            add(walkRoot(hp.path), lst, base);
        } else if (fs::is_symlink(ls) && !fs::exists(hp.path, ec)) {
            notArchived(hp.path.string(), "a link to nothing");
        } else if (fs::exists(ls) && !fs::is_directory(hp.path, ec)) {
            notArchived(hp.path.string(), "not a regular file");
        } else {
            std::cout << "File not found: " << spec << "\n";
            ++missing;
        }
        return;
    }
    if (!sp.dir.exists()) {
        std::cout << "Path not found: " << spec << "\n";
        ++missing;
        return;
    }
    std::size_t before = items.size();
    walkTree(sp.dir.path, sp.pattern, base);
    if (items.size() == before) std::cout << "No files found for " << spec << "\n";
}

}  // namespace dosprogs
