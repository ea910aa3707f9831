#include "pkzip.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include "dosargs.h"
#include "dospaths.h"
#include "infozip.h"
#include "multidisk.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "spawn.h"
#include "stdinput.h"
#include "zipfile.h"
#include "utf8flag.h"

namespace dosprogs {

namespace {

// zip reads a split size of at most eight characters ("9999999k"): use the largest unit that
// keeps the number short, rounding down so that a volume always fits.
std::string splitSizeText(std::int64_t bytes) {
    static const struct { std::int64_t unit; const char* suffix; } units[] = {
        {1024, "k"}, {1024 * 1024, "m"}, {std::int64_t(1024) * 1024 * 1024, "g"}};
    for (const auto& u : units)
        if (bytes / u.unit < 10000000) return std::to_string(bytes / u.unit) + u.suffix;
    return std::to_string(bytes / (std::int64_t(1024) * 1024 * 1024 * 1024)) + "t";
}


const std::vector<SwitchSpec>& pkzipSwitches() {
    static const std::vector<SwitchSpec> t = {
        {'u', ValueKind::None}, {'&', ValueKind::None}, {'f', ValueKind::None},
        {'v', ValueKind::None}, {'r', ValueKind::None}, {'P', ValueKind::None},
        {'m', ValueKind::None}, {'e', ValueKind::OneChar}, {'s', ValueKind::Rest},
        {'z', ValueKind::None}, {'b', ValueKind::Rest}, {'d', ValueKind::None},
        {'a', ValueKind::None},
    };
    return t;
}

// An argument that begins a new path: "c:...", "\...", "/...", "@list".
bool startsPath(const std::string& t) {
    return hasDrivePrefix(t) || (!t.empty() && (t[0] == '\\' || t[0] == '/' || t[0] == '@'));
}

// Applies one switch; returns false for a switch PKZIP does not have.
bool applySwitch(const Switch& sw, PkzipRequest* req) {
    switch (sw.letter) {
    case 'u': req->update = true; return true;
    case '&': req->multiDisk = true; return true;
    case 'f': req->format = true; return true;
    case 'v': req->verify = true; return true;
    case 'r': req->recurse = true; return true;
    case 'P': req->paths = true; return true;
    case 'm': req->move = true; return true;
    case 'z': req->comment = true; return true;
    case 'd': req->remove = true; return true;
    case 'a': return true;
    case 'b': req->tempDir = sw.value; return true;
    case 's': req->password = sw.value; return true;
    case 'e': {
        static const std::map<std::string, int> levels = {
            {"0", 0}, {"s", 1}, {"S", 1}, {"f", 3}, {"F", 3}, {"n", -1}, {"N", -1}, {"x", 9}, {"X", 9}};
        auto it = levels.find(sw.value);
        if (it == levels.end()) return false;
        req->level = it->second;
        return true;
    }
    default: return false;
    }
}

}  // namespace

PkzipRequest parsePkzip(std::string_view tail) {
    PkzipRequest req;
    std::vector<Token> tok = tokenize(tail);
    std::vector<std::size_t> pos;   // indices of positional arguments
    for (std::size_t i = 0; i < tok.size(); ++i) {
        const std::string& t = tok[i].text;
        if (pos.empty() && t == "-") continue;   // the switch word without any switch
        if (!pos.empty() || !isSwitchWord(t)) {
            pos.push_back(i);
            continue;
        }
        std::vector<Switch> sws = parseSwitchWord(t, pkzipSwitches());
        bool hadPassword = false;
        for (const auto& sw : sws) {
            if (!applySwitch(sw, &req) && req.error.empty())
                req.error = std::string("Unknown switch: -") + sw.letter + sw.value;
            if (sw.letter == 's') hadPassword = true;
        }
        if (!hadPassword) continue;
        // A password with blanks arrives in pieces: the arguments right behind it that are
        // no switch, up to where the archive begins.
        std::size_t j = i + 1;
        std::vector<std::size_t> run;
        while (j < tok.size() && !isSwitchWord(tok[j].text)) run.push_back(j++);
        std::size_t take = 0;
        if (j < tok.size()) {
            take = run.size();
        } else {
            take = run.size() > 2 ? run.size() - 2 : 0;
            for (std::size_t k = 0; k < run.size(); ++k)
                if (startsPath(tok[run[k]].text)) {
                    take = std::min(take, k);
                    break;
                }
        }
        for (std::size_t k = 0; k < take; ++k) {
            std::size_t at = run[k];
            *req.password += std::string(tail.substr(tok[at - 1].end, tok[at].begin - tok[at - 1].end));
            *req.password += tok[at].text;
        }
        if (auto why = passwordRefusal(*req.password, rawTokens(tail, tok, i, i + take + 1))) {
            req.error = *why;
            return req;
        }
        i += take;
    }
    if (pos.empty()) {
        if (req.error.empty()) req.error = "No archive named.";
        return req;
    }
    // The archive: its first argument, continued (a directory with blanks) up to an argument
    // ending in ".zip" when one follows before the next path.
    std::size_t archEnd = 0;
    if (!endsWithNoCase(tok[pos[0]].text, ".zip"))
        for (std::size_t k = 1; k + 1 < pos.size(); ++k) {
            if (startsPath(tok[pos[k]].text)) break;
            if (endsWithNoCase(tok[pos[k]].text, ".zip")) {
                archEnd = k;
                break;
            }
        }
    req.archive = joinTokens(tail, tok, pos[0], pos[archEnd] + 1);
    // The specifications: a new one begins at each argument that starts a path.
    for (std::size_t k = archEnd + 1; k < pos.size(); ++k) {
        const Token& t = tok[pos[k]];
        if (req.specs.empty() || startsPath(t.text)) {
            req.specs.push_back(t.text);
        } else {
            const Token& prev = tok[pos[k - 1]];
            req.specs.back() += std::string(tail.substr(prev.end, t.begin - prev.end)) + t.text;
        }
    }
    if (req.remove && req.specs.empty() && req.error.empty()) req.error = "No members named.";
    return req;
}

std::vector<std::string> zipOptionsFor(const PkzipRequest& req) {
    std::vector<std::string> o = {"-nw", "-@"};
    if (req.level >= 0) o.push_back("-" + std::to_string(req.level));
    if (req.update) o.push_back("-u");
    if (!req.paths) o.push_back("-j");
    return o;
}

const std::vector<CodeRow>& pkzipExitTable() {
    static const std::vector<CodeRow> t = {
        {0, 0, pkzipcode::Ok, "done"},
        {2, 3, pkzipcode::BadZip, "the existing archive is damaged"},
        {4, 4, pkzipcode::Memory, "out of memory"},
        {5, 5, pkzipcode::BadZip, "severe error in the archive"},
        {6, 7, pkzipcode::BadCommand, "entry too large / bad comment"},
        {8, 8, pkzipcode::BadZip, "the archive failed its test"},
        {9, 9, pkzipcode::Interrupted, "interrupted"},
        {10, 10, pkzipcode::BadCommand, "temporary file failed"},
        {11, 11, pkzipcode::BadZip, "read or seek error in the archive"},
        {12, 12, pkzipcode::NothingToDo, "nothing to do"},
        {13, 13, pkzipcode::BadZip, "archive missing or empty"},
        {14, 14, pkzipcode::DiskFull, "disk full"},
        {15, 15, pkzipcode::ReadOnly, "cannot write the archive"},
        {16, 16, pkzipcode::BadCommand, "bad command line"},
        {18, 18, pkzipcode::CannotOpen, "an input file could not be read"},
        {19, 19, pkzipcode::BadCommand, "not supported"},
    };
    return t;
}

namespace {

struct Item {
    fs::path host;
    std::string stored;   // name as it goes into the archive ("/" separators)
};

struct Group {
    fs::path base;                      // zip's working directory
    std::vector<std::string> names;     // names given to zip, relative to base
};

// A name as the DOS box can show it: line ends as "^M" and "^J".
std::string shownName(const fs::path& p) {
    std::string out;
    for (char c : p.string()) {
        if (c == '\r') out += "^M";
        else if (c == '\n') out += "^J";
        else out += c;
    }
    return out;
}

// Identity of a real directory, so that one reached again through a link is not walked twice.
using DirId = std::pair<dev_t, ino_t>;
std::optional<DirId> dirIdOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return DirId{st.st_dev, st.st_ino};
}

struct Collector {
    const PkzipRequest& req;
    std::vector<Item> items;
    std::set<std::string> seen;
    int missing = 0;
    int leftOut = 0;   // source files named in the DOS box as not archived
    std::map<std::string, Group> groups;

    void notArchived(const fs::path& host, const char* why) {
        std::cout << "Not archived (" << why << "): " << shownName(host) << "\n";
        ++leftOut;
    }

    void add(const fs::path& host, const fs::path& base) {
        std::string key = host.string();
        if (!seen.insert(key).second) return;
        // zip reads its names a line each: a line end in a name cannot be handed over.
        if (key.find_first_of("\r\n") != std::string::npos) {
            notArchived(host, "a line end in its name");
            return;
        }
        Item it{host, host.filename().string()};
        Group* g;
        if (req.paths) {
            fs::path rel = host.lexically_relative(base);
            fs::path from = base;
            if (rel.empty() || *rel.begin() == "..") {
                // Outside the base ("..\other\x"): stored by its name, handed to zip from its
                // own directory (from the base that name would be another file).
                rel = host.filename();
                from = host.parent_path();
            }
            it.stored = rel.generic_string();
            g = &groups[from.string()];
            g->base = from;
            g->names.push_back(it.stored);
        } else {
            g = &groups["/"];
            g->base = "/";
            g->names.push_back(host.string());
        }
        items.push_back(std::move(it));
    }

    // One walk of a tree for one specification. Links to files are archived as their content;
    // links to directories are followed as the file lists show them, but only after the real
    // directories of the tree, and each real directory is walked once (a link back up ends
    // there).
    struct Walk {
        std::string pattern;
        fs::path base;
        std::set<DirId> walked;
        std::vector<fs::path> linkedDirs;   // directories reached through a link, still to walk
    };

    void walkTree(const fs::path& top, const std::string& pattern, const fs::path& base,
                  bool filesInTop = true) {
        Walk w{pattern, base, {}, {}};
        if (auto id = dirIdOf(top)) w.walked.insert(*id);
        walkDir(w, top, filesInTop);
        for (std::size_t k = 0; k < w.linkedDirs.size(); ++k) {
            const fs::path dir = w.linkedDirs[k];   // the vector grows while we walk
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

    void walkDir(Walk& w, const fs::path& dir, bool takeFiles) {
        if (interrupted()) dieOfInterrupt();
        std::error_code ec;
        std::vector<fs::path> subdirs, files;
        fs::directory_iterator d(dir, ec);
        if (ec) {
            notArchived(dir, "the directory cannot be read");
            return;
        }
        for (fs::directory_iterator end; !ec && d != end; d.increment(ec)) {
            const fs::path& p = d->path();
            const bool matches = takeFiles && plat::dosWildcardMatch(w.pattern, p.filename().string());
            std::error_code e2;
            const bool link = d->is_symlink(e2);
            fs::file_status st = d->status(e2);   // through a link
            if (fs::is_directory(st)) {
                if (!req.recurse) continue;
                if (link) w.linkedDirs.push_back(p);
                else subdirs.push_back(p);
            } else if (fs::is_regular_file(st)) {
                if (matches) files.push_back(p);
            } else if (matches) {
                notArchived(p, link && !fs::exists(st) ? "a link to nothing" : "not a regular file");
            }
        }
        if (ec) notArchived(dir, "the directory could not be read to its end");
        std::sort(files.begin(), files.end());
        for (const auto& f : files) add(f, w.base);
        std::sort(subdirs.begin(), subdirs.end());
        for (const auto& s : subdirs) {
            std::optional<DirId> id = dirIdOf(s);
            if (id && w.walked.insert(*id).second) walkDir(w, s, true);
        }
    }

    // One specification, as written on the command line or in a list file.
    void expand(const std::string& spec) {
        plat::DosWorld& w = plat::DosWorld::instance();
        bool hostSpec = !spec.empty() && spec[0] == '/';
        bool rooted = hostSpec || (hasDrivePrefix(spec) && spec.size() > 2 && spec[2] == '\\') ||
                      (!spec.empty() && spec[0] == '\\');
        char drive = hasDrivePrefix(spec) ? char(std::tolower(static_cast<unsigned char>(spec[0])))
                                          : w.currentDrive();
        // Names are stored relative to the current directory, or (a full path) from the root
        // of the drive without the drive.
        fs::path base = hostSpec ? fs::path("/")
                        : rooted ? w.driveRoot(drive)
                                 : toHost(w.currentDirectory(drive)).path;
        SpecParts sp = splitSpec(spec);
        if (!sp.hasWildcards()) {
            HostPath hp = toHost(spec);
            std::error_code ec;
            if (hp.exists() && fs::is_directory(hp.path, ec)) {
                walkTree(hp.path, "*.*", base);
                return;
            }
            if (hp.exists() && fs::is_regular_file(hp.path, ec)) {
                add(hp.path, base);
                if (req.recurse && sp.dir.exists()) walkTree(sp.dir.path, sp.pattern, base, false);
                return;
            }
            if (req.recurse && sp.dir.exists()) {
                std::size_t before = items.size();
                walkTree(sp.dir.path, sp.pattern, base, false);
                if (items.size() > before) return;
            }
            fs::file_status ls = fs::symlink_status(hp.path, ec);
            if (fs::is_symlink(ls) && !fs::exists(hp.path, ec)) {
                notArchived(hp.path, "a link to nothing");
            } else if (fs::exists(ls) && !fs::is_directory(hp.path, ec)) {
                notArchived(hp.path, "not a regular file");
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
};

std::string joinNames(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += n + "\n";
    return s;
}

std::int64_t freeBytesAt(const fs::path& dir) {
    struct statvfs v {};
    if (::statvfs(dir.c_str(), &v) != 0) return -1;
    return std::int64_t(v.f_bavail) * std::int64_t(v.f_frsize);
}

// The host archive path: ".zip" added when the name has no extension.
HostPath archivePath(const std::string& dos) {
    std::string name = dos;
    std::size_t slash = name.find_last_of("\\/:");
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.find('.') == std::string::npos) name += ".zip";
    return toHost(name);
}

// DOS read-only: the owner's write bit is clear (root could write it all the same).
bool isReadOnlyFile(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

int zipCodeToPkzip(int code, bool archiveExisted, const fs::path& archive) {
    if (code == 15) {
        if (archiveExisted && isReadOnlyFile(archive)) return pkzipcode::ReadOnly;
        return archiveExisted ? pkzipcode::ReadOnly : pkzipcode::CannotCreate;
    }
    return mapExitCode(pkzipExitTable(), code, pkzipcode::BadCommand);
}

int runDelete(const PkzipRequest& req, const HostPath& arch) {
    if (!arch.exists()) {
        std::cout << "Can't find ZIP file: " << req.archive << "\n";
        return pkzipcode::CannotOpen;
    }
    if (isReadOnlyFile(arch.path)) {
        std::cout << "ZIP file is read-only: " << req.archive << "\n";
        return pkzipcode::ReadOnly;
    }
    std::vector<std::string> names;
    for (const auto& spec : req.specs) {
        if (!spec.empty() && spec[0] == '@') {
            HostPath lf = toHost(listFileName(spec));
            if (!lf.exists() || !readLines(lf.path, &names)) {
                std::cout << "Can't open list file: " << listFileName(spec) << "\n";
                return pkzipcode::CannotOpen;
            }
        } else {
            names.push_back(spec);
        }
    }
    if (names.empty()) return pkzipcode::NothingToDo;
    struct stat before {};
    bool haveMode = ::stat(arch.path.c_str(), &before) == 0;
    std::cout << "Deleting " << names.size() << " file(s) from " << req.archive << "\n";
    ToolCall c = zipCall({"-d", "-nw", arch.path.string(), "-@"});
    c.input = ToolCall::Input::Text;
    c.inputText = joinNames(names);
    ToolResult r;
    {
        Utf8MarksOff marksOff(arch.path);
        r = runTool(c);
    }
    if (haveMode && ::access(arch.path.c_str(), F_OK) == 0)
        ::chmod(arch.path.c_str(), before.st_mode & 07777);
    if (!r.started) {
        std::cout << "Cannot run zip: " << std::strerror(r.startErrno) << "\n";
        return pkzipcode::BadCommand;
    }
    if (!r.exited) return pkzipcode::Interrupted;
    return zipCodeToPkzip(r.code, true, arch.path);
}

// Files named in the DOS box as not archived make a backup that did everything else end with
// 18, PKZIP's code for files it could not open, as zip's own unreadable files do.
int leftOutResult(int leftOut, int result) {
    if (leftOut == 0) return result;
    std::cout << leftOut << " file(s) not archived.\n";
    return result == pkzipcode::Ok ? pkzipcode::CannotOpen : result;
}

std::vector<std::int64_t> itemSizes(const std::vector<Item>& items) {
    std::vector<std::int64_t> v;
    for (const auto& it : items) {
        struct stat st {};
        v.push_back(::stat(it.host.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0);
    }
    return v;
}

std::vector<std::size_t> storedNameLengths(const std::vector<Item>& items) {
    std::vector<std::size_t> v;
    for (const auto& it : items) v.push_back(it.stored.size());
    return v;
}

}  // namespace

int runPkzip(std::string_view tail) {
    setInterruptExitCode(pkzipcode::Interrupted);
    PkzipRequest req = parsePkzip(tail);
    std::cout << "PKZIP (Info-ZIP zip)\n";
    if (!req.error.empty()) {
        std::cout << req.error << "\n";
        return pkzipcode::BadCommand;
    }
    std::string password = req.password.value_or("");
    if (!password.empty() && !passwordOptionValue(password)) {
        std::cout << "A password holding a double quote cannot be used.\n";
        return pkzipcode::BadCommand;
    }
    HostPath arch = archivePath(req.archive);
    if (req.remove) return runDelete(req, arch);

    // The comment is read first: standard input belongs to it.
    std::string comment;
    if (req.comment) comment = commentFromText(readCommentInput());

    if (!arch.parentExists()) {
        std::cout << "Can't create: " << req.archive << "\n";
        return pkzipcode::CannotCreate;
    }
    bool existed = arch.exists();
    if (existed && isReadOnlyFile(arch.path)) {
        std::cout << "ZIP file is read-only: " << req.archive << "\n";
        return pkzipcode::ReadOnly;
    }
    if (!existed && ::access(arch.path.parent_path().c_str(), W_OK) != 0) {
        std::cout << "Can't create: " << req.archive << "\n";
        return pkzipcode::CannotCreate;
    }
    struct stat before {};
    bool haveMode = existed && ::stat(arch.path.c_str(), &before) == 0;

    Collector col{req, {}, {}, 0, 0, {}};
    std::vector<std::string> specs = req.specs;
    if (specs.empty()) specs.push_back("*.*");
    for (const auto& spec : specs) {
        if (!spec.empty() && spec[0] == '@') {
            HostPath lf = toHost(listFileName(spec));
            std::vector<std::string> lines;
            if (!lf.exists() || !readLines(lf.path, &lines)) {
                std::cout << "Can't open list file: " << listFileName(spec) << "\n";
                return pkzipcode::CannotOpen;
            }
            for (const auto& l : lines) col.expand(l);
        } else {
            col.expand(spec);
        }
    }
    // The archive never goes into itself.
    std::vector<Item> kept;
    for (auto& it : col.items) {
        std::error_code ec;
        if (existed && fs::equivalent(it.host, arch.path, ec)) continue;
        kept.push_back(it);
    }
    if (kept.size() != col.items.size()) {
        col.items = kept;
        for (auto& [k, g] : col.groups) {
            std::vector<std::string> names;
            for (const auto& n : g.names) {
                std::error_code ec;
                fs::path p = fs::path(n).is_absolute() ? fs::path(n) : g.base / n;
                if (!fs::equivalent(p, arch.path, ec)) names.push_back(n);
            }
            g.names = names;
        }
    }
    if (col.items.empty()) {
        if (req.comment && existed && setZipComment(arch.path, comment)) {
            std::cout << "Comment written.\n";
            return leftOutResult(col.leftOut, pkzipcode::Ok);
        }
        if (col.leftOut > 0) return leftOutResult(col.leftOut, pkzipcode::Ok);
        std::cout << "Nothing to do!\n";
        return pkzipcode::NothingToDo;
    }
    if (req.format)
        std::cout << "Disks are not formatted on this platform; the disk is used as it is.\n";

    std::vector<std::string> opts = zipOptionsFor(req);
    fs::path archDir = arch.path.parent_path();
    if (req.tempDir) {
        HostPath t = toHost(*req.tempDir);
        std::error_code ec;
        // zip gives up the original archive when a temporary file on another file system
        // fills its disk; there the temporary file stays beside the archive.
        if (t.exists() && fs::is_directory(t.path, ec) && sameFileSystem(t.path, archDir)) {
            opts.push_back("-b");
            opts.push_back(t.path.string());
        }
    }
    // "-&" only changes how a new archive is written. An existing archive is updated as one
    // file, exactly as without the switch: zip writes a complete temporary copy and replaces
    // the archive only then (a full disk leaves it unchanged), and it refuses to update the last
    // disk of a volume set, leaving the set as it is. Nothing is lost either way.
    std::optional<PrivateDir> staging;   // where zip makes a volume set
    fs::path made = arch.path;           // the archive zip writes (the last volume of a set)
    if (req.multiDisk && existed && readZipFacts(arch.path).diskNumber > 0)
        std::cout << req.archive << " is the last disk of a volume set; a volume set cannot be updated.\n";
    if (req.multiDisk && col.groups.size() == 1 && !existed) {
        std::int64_t free = freeBytesAt(archDir) - 64 * 1024;
        if (free < 64 * 1024) {
            std::cout << "Disk full!\n";
            return pkzipcode::DiskFull;
        }
        if (archiveSizeBound(itemSizes(col.items), storedNameLengths(col.items)) > free) {
            fs::path parent;
            if (req.tempDir) {
                HostPath t = toHost(*req.tempDir);
                std::error_code ec;
                if (t.exists() && fs::is_directory(t.path, ec)) parent = t.path;
            }
            staging.emplace(parent, "pkzip");
            if (!staging->ok()) {
                std::cout << "Cannot make a staging directory: " << std::strerror(staging->error()) << "\n";
                return staging->error() == ENOSPC ? pkzipcode::DiskFull : pkzipcode::CannotCreate;
            }
            made = staging->path() / arch.path.filename();
            opts.push_back("-s");
            opts.push_back(splitSizeText(free));
            std::cout << "The archive may not fit on the disk: volumes of at most " << free
                      << " bytes are made in " << staging->path().parent_path().string() << "\n";
        }
    }

    int result = pkzipcode::Ok;
    std::optional<Utf8MarksOff> marksOff;
    if (existed) marksOff.emplace(made);
    for (const auto& [key, g] : col.groups) {
        if (g.names.empty()) continue;
        std::vector<std::string> args = opts;
        args.push_back(made.string());
        ToolCall c = zipCall(args, password);
        c.cwd = g.base.string();
        c.input = ToolCall::Input::Text;
        c.inputText = joinNames(g.names);
        ToolResult r = runTool(c);
        int code;
        if (!r.started) {
            std::cout << "Cannot run zip: " << std::strerror(r.startErrno) << "\n";
            code = pkzipcode::BadCommand;
        } else if (!r.exited) {
            code = pkzipcode::Interrupted;
        } else {
            code = zipCodeToPkzip(r.code, existed || fs::exists(made), made);
        }
        if (code != pkzipcode::Ok && (result == pkzipcode::Ok || result == pkzipcode::NothingToDo))
            result = code;
        if (code != pkzipcode::Ok && code != pkzipcode::NothingToDo && code != pkzipcode::CannotOpen)
            break;
        existed = existed || fs::exists(made);
    }
    marksOff.reset();
    if (haveMode && ::access(arch.path.c_str(), F_OK) == 0)
        ::chmod(arch.path.c_str(), before.st_mode & 07777);

    bool usable = result == pkzipcode::Ok || result == pkzipcode::NothingToDo ||
                  result == pkzipcode::CannotOpen;
    if (usable && fs::exists(made) && setUtf8Marks(made, true) < 0) {
        std::cout << "Could not mark the UTF-8 names: " << std::strerror(errno) << "\n";
        if (result == pkzipcode::Ok) result = errno == ENOSPC ? pkzipcode::DiskFull : pkzipcode::BadZip;
        usable = false;
    }
    if (usable && req.comment && fs::exists(made)) {
        if (!setZipComment(made, comment)) {
            std::cout << "Could not write the comment: " << std::strerror(errno) << "\n";
            if (result == pkzipcode::Ok) result = errno == ENOSPC ? pkzipcode::DiskFull : pkzipcode::BadZip;
            usable = false;
        }
    }
    bool isSplit = false;
    if (staging) {
        // Nothing reaches the disk when zip failed or made nothing; the staging directory goes.
        if (!usable || !fs::exists(made)) return result;
        std::vector<fs::path> volumes = splitVolumes(made);
        isSplit = volumes.size() > 1;
        // "v" and "m": a volume set is tested whole while it is still together, before the
        // volumes go out to the disks.
        if (isSplit && (req.verify || req.move)) {
            std::cout << "Testing the volume set of " << req.archive << "\n";
            const fs::path joined = staging->path() / "tested.zip";
            if (!joinVolumeSet(made, joined) || testArchive(joined.string(), password, false) != 0) {
                std::cout << "The volume set failed its test; nothing was written to the disks.\n";
                return pkzipcode::BadZip;
            }
            std::error_code rmEc;
            fs::remove(joined, rmEc);
            std::cout << "Volume set tested OK.\n";
        }
        std::string why;
        switch (placeVolumes(volumes, archDir, &why)) {
        case PlaceResult::Done: break;
        case PlaceResult::DiskFull: std::cout << why << "\nDisk full!\n"; return pkzipcode::DiskFull;
        case PlaceResult::Quit: std::cout << why << "\n"; return pkzipcode::Interrupted;
        case PlaceResult::Exists:
        case PlaceResult::WriteError: std::cout << why << "\n"; return pkzipcode::CannotCreate;
        }
    }
    if (usable && (req.verify || req.move)) {
        if (isSplit) {
            // Tested before it went out; its volumes now lie on several disks.
            if (req.move) std::cout << "The archive is a volume set; no source file is deleted.\n";
            return result;
        }
        std::cout << "Testing " << req.archive << "\n";
        int t = testArchive(arch.path.string(), password, false);
        if (t != 0) {
            std::cout << "The archive failed its test; no source file was deleted.\n";
            return pkzipcode::BadZip;
        }
        std::cout << "Archive tested OK.\n";
    }
    if (usable && req.move && result == pkzipcode::Ok) {
        MemberList ml = listMembers(arch.path.string());
        std::set<std::string> inArchive(ml.names.begin(), ml.names.end());
        // Files of different groups can go in under the same name; the archive then holds only
        // the one zip took last, so none of them is deleted.
        std::map<std::string, int> sameName;
        for (const auto& it : col.items) ++sameName[it.stored];
        int deleted = 0;
        for (const auto& it : col.items) {
            if (!inArchive.count(it.stored)) continue;
            if (sameName[it.stored] > 1) {
                std::cout << "Not deleted (another file went into the archive as " << it.stored
                          << "): " << it.host.string() << "\n";
                continue;
            }
            if (::unlink(it.host.c_str()) == 0) ++deleted;
            else std::cout << "Could not delete " << it.host.string() << ": " << std::strerror(errno) << "\n";
        }
        std::cout << deleted << " file(s) deleted after backup.\n";
    }
    return leftOutResult(col.leftOut, result);
}

}  // namespace dosprogs
