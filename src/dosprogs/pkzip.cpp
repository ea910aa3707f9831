#include "pkzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "dosargs.h"
#include "dospaths.h"
#include "infozip.h"
#include "multidisk.h"
#include "pkzipsources.h"
#include "progress.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "spawn.h"
#include "standin.h"
#include "stdinput.h"
#include "zipaes.h"
#include "zipfile.h"
#include "utf8flag.h"
#include "zipwriter.h"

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
        {'a', ValueKind::None}, {'2', ValueKind::None},
    };
    return t;
}

// An argument that begins a new path or names a list file: "c:...", "\...", "/...", "@list".
bool startsSpec(std::string_view t) { return startsPath(t) || isListFileArgument(t); }

// PKZIP's password pieces always leave the archive and one file specification behind them.
const PasswordPieces kPasswordPieces{startsSpec, false, 2};

const StandIn kPkzip = {.banner = "PKZIP", .interruptCode = pkzipcode::Interrupted,
                        .badCommand = pkzipcode::BadCommand};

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
    case '2': req->zip20 = true; return true;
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
        // A password with blanks arrives in pieces.
        if (!applySwitchWord(tail, tok, &i, pkzipSwitches(), [&](const Switch& sw) { return applySwitch(sw, &req); },
                             's', &kPasswordPieces, &req.password, &req.error))
            return req;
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
            if (startsSpec(tok[pos[k]].text)) break;
            if (endsWithNoCase(tok[pos[k]].text, ".zip")) {
                archEnd = k;
                break;
            }
        }
    req.archive = joinTokens(tail, tok, pos[0], pos[archEnd] + 1);
    // The specifications: a new one begins at each argument that starts a path.
    for (std::size_t k = archEnd + 1; k < pos.size(); ++k) {
        const Token& t = tok[pos[k]];
        if (req.specs.empty() || startsSpec(t.text)) {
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


std::string joinNames(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += n + "\n";
    return s;
}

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
    c.tempDir = arch.path.parent_path().string();   // zip's temporary file lies beside the archive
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


// Info-ZIP's zip instead of PKZIP's own writer: asked for by name (the tests run both), or for
// the one thing only zip does exactly, a volume set across disks.
bool infoZipAskedFor() {
    const char* e = std::getenv("TOLVANE_PKZIP_ENGINE");
    return e && std::string_view(e) == "infozip";
}

// The zip runs of the Info-ZIP path: one for each directory the names are given from.
struct Group {
    std::string base;                   // zip's working directory
    std::vector<std::string> names;     // names given to zip, relative to base
    bool links = false;                 // links to nothing, stored as links ("-y")
};

// A password means AES-256 unless "-2" asks for ZIP 2.0; only PKZIP's own writer writes AES.
// The level the own writer deflates at ("-en", the default, is zip's 6).
int ownLevel(const PkzipRequest& req) { return req.level < 0 ? 6 : req.level; }

bool aesWanted(const PkzipRequest& req) { return req.password && !req.password->empty() && !req.zip20; }

// A volume set is made by Info-ZIP's zip, which cannot write AES: its encryption is never
// silently weakened, the backup is refused before anything is written.
std::optional<int> refuseAesVolumeSet(const PkzipRequest& req, bool volumeSet) {
    if (!volumeSet || !aesWanted(req)) return std::nullopt;
    std::cout << "The archive does not fit on the disk and would become a volume set, which only the\n"
                 "old ZIP 2.0 encryption can protect (switch -2). Nothing was written: back up to a\n"
                 "larger disk, or choose the old ZIP 2.0 encryption for this backup.\n";
    return pkzipcode::BadCommand;
}

// One backup ("pkzip" without "-d"), step by step.
class Backup {
public:
    explicit Backup(const PkzipRequest& req) : req_(req), col_(req.recurse, req.paths) {}
    int run();

private:
    std::optional<int> checkArchivePlace();
    std::optional<int> collectSources();
    void dropArchiveItself();
    std::optional<int> nothingToArchive();
    std::optional<int> refuseRepeatedNames();
    std::optional<int> planVolumeSet(bool* zipOnly);
    std::map<std::string, Group> zipGroups() const;
    fs::path tempDirOnArchiveDisk() const;
    int writeOwn();
    int writeWithZip();
    int splitWholeArchive(const fs::path& whole, int result);
    int finishZipArchive(int result);
    std::optional<int> placeVolumeSet(int result, bool* isSplit);
    int testAndMove(int result, bool isSplit);
    void deleteSources();

    const PkzipRequest& req_;
    std::string password_, comment_;
    HostPath arch_;
    bool existed_ = false;
    std::optional<mode_t> mode_;         // the mode an existing archive keeps
    SourceCollector col_;
    std::unique_ptr<EarlyDeflater> early_;   // deflates the first files while the walk goes on
    std::vector<char> archived_;         // per item (own writer): its content is in the archive
    std::vector<std::optional<std::uint32_t>> writtenCrc_;   // per item (own writer): CRC of what went in
    bool ownWriter_ = false;
    std::optional<PrivateDir> staging_;  // where zip makes a volume set
    fs::path made_;                      // the archive written (the last volume of a set)
    std::int64_t volumeBytes_ = 0;
};

std::optional<int> Backup::checkArchivePlace() {
    if (!arch_.parentExists()) {
        std::cout << "Can't create: " << req_.archive << "\n";
        return pkzipcode::CannotCreate;
    }
    existed_ = arch_.exists();
    if (existed_ && isReadOnlyFile(arch_.path)) {
        std::cout << "ZIP file is read-only: " << req_.archive << "\n";
        return pkzipcode::ReadOnly;
    }
    if (!existed_ && ::access(arch_.path.parent_path().c_str(), W_OK) != 0) {
        std::cout << "Can't create: " << req_.archive << "\n";
        return pkzipcode::CannotCreate;
    }
    struct stat before {};
    if (existed_ && ::stat(arch_.path.c_str(), &before) == 0) mode_ = before.st_mode & 07777;
    return std::nullopt;
}

std::optional<int> Backup::collectSources() {
    // PKZIP's own writer will most likely write the archive: its first files are deflated
    // while the walk finds the rest.
    if (aesWanted(req_) || (!infoZipAskedFor() && !req_.multiDisk)) {
        early_ = std::make_unique<EarlyDeflater>(ownLevel(req_));
        col_.found = [this](const SourceFile& f) { early_->offer(f); };
    }
    std::vector<std::string> specs = req_.specs;
    if (specs.empty()) specs.push_back("*.*");
    for (const auto& spec : specs) {
        if (!spec.empty() && spec[0] == '@') {
            HostPath lf = toHost(listFileName(spec));
            std::vector<std::string> lines;
            if (!lf.exists() || !readLines(lf.path, &lines)) {
                std::cout << "Can't open list file: " << listFileName(spec) << "\n";
                return pkzipcode::CannotOpen;
            }
            for (const auto& l : lines) col_.expand(l);
        } else {
            col_.expand(spec);
        }
    }
    // A file named twice (two lines of a list, two specifications) goes in once.
    if (col_.expansions > 1) {
        std::unordered_set<std::string> seen;
        std::vector<SourceFile> once;
        for (auto& it : col_.items)
            if (seen.insert(it.host).second) once.push_back(std::move(it));
        col_.items = std::move(once);
    }
    return std::nullopt;
}

// The archive never goes into itself.
void Backup::dropArchiveItself() {
    struct stat a {};
    if (!existed_ || ::stat(arch_.path.c_str(), &a) != 0) return;
    std::erase_if(col_.items, [&](const SourceFile& it) { return it.dev == a.st_dev && it.ino == a.st_ino; });
}

std::optional<int> Backup::nothingToArchive() {
    if (!col_.items.empty()) return std::nullopt;
    if (req_.comment && existed_ && setZipComment(arch_.path, comment_)) {
        std::cout << "Comment written.\n";
        return leftOutResult(col_.leftOut, pkzipcode::Ok);
    }
    if (col_.leftOut > 0) return leftOutResult(col_.leftOut, pkzipcode::Ok);
    std::cout << "Nothing to do!\n";
    return pkzipcode::NothingToDo;
}

// Two files that would go in under the same name from the same directory (names without
// their paths): nothing is archived, as zip does it.
std::optional<int> Backup::refuseRepeatedNames() {
    std::unordered_map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < col_.items.size(); ++i) {
        const SourceFile& it = col_.items[i];
        auto [at, fresh] = first.emplace(it.group + '\0' + it.stored, i);
        if (fresh) continue;
        std::cout << "Two files would go into the archive as " << it.stored << ": "
                  << col_.items[at->second].host << " and " << it.host << "\n"
                  << "Nothing was archived (store the path names to keep both).\n";
        return pkzipcode::BadCommand;
    }
    return std::nullopt;
}

std::map<std::string, Group> Backup::zipGroups() const {
    std::map<std::string, Group> groups;
    for (const auto& it : col_.items) {
        Group& g = groups[it.link ? it.group + '\0' + "links" : it.group];
        g.links = it.link;
        g.base = it.group;
        g.names.push_back(req_.paths ? it.stored : it.host);
    }
    return groups;
}

// The "-b" directory when it is on the archive's file system: zip gives up the original
// archive when a temporary file on another file system fills its disk, so there the temporary
// file stays beside the archive.
fs::path Backup::tempDirOnArchiveDisk() const {
    if (!req_.tempDir) return {};
    HostPath t = toHost(*req_.tempDir);
    std::error_code ec;
    if (t.exists() && fs::is_directory(t.path, ec) && sameFileSystem(t.path, arch_.path.parent_path()))
        return t.path;
    return {};
}

// "-&" only changes how a new archive is written. An existing archive is updated as one file,
// exactly as without the switch: it is written whole beside the old one and replaces it only
// then (a full disk leaves it unchanged); the last disk of a volume set is not updated, and the
// set stays as it is. Nothing is lost either way. `zipOnly`: Info-ZIP's zip does the work, as
// the new archive may not fit and zip makes a volume set, or the old archive is a volume.
std::optional<int> Backup::planVolumeSet(bool* zipOnly) {
    *zipOnly = false;
    if (!req_.multiDisk) return std::nullopt;
    if (existed_ && readZipFacts(arch_.path).diskNumber > 0) {
        std::cout << req_.archive << " is the last disk of a volume set; a volume set cannot be updated.\n";
        *zipOnly = true;   // zip refuses it in its own words
        return std::nullopt;
    }
    std::map<std::string, Group> groups = zipGroups();
    std::erase_if(groups, [](const auto& kv) { return kv.second.links; });
    if (existed_ || groups.size() != 1) return std::nullopt;
    const fs::path archDir = arch_.path.parent_path();
    volumeBytes_ = freeBytesAt(archDir) - 64 * 1024;
    if (volumeBytes_ < 64 * 1024) {
        std::cout << "Disk full!\n";
        return pkzipcode::DiskFull;
    }
    std::vector<std::int64_t> sizes;
    std::vector<std::size_t> nameLengths;
    for (const auto& it : col_.items) {
        sizes.push_back(it.size);
        nameLengths.push_back(it.stored.size());
    }
    if (archiveSizeBound(sizes, nameLengths) <= volumeBytes_) return std::nullopt;
    fs::path parent;
    if (req_.tempDir) {
        HostPath t = toHost(*req_.tempDir);
        std::error_code ec;
        if (t.exists() && fs::is_directory(t.path, ec)) parent = t.path;
    }
    staging_.emplace(parent, "pkzip");
    if (!staging_->ok()) {
        std::cout << "Cannot make a staging directory: " << std::strerror(staging_->error()) << "\n";
        return staging_->error() == ENOSPC ? pkzipcode::DiskFull : pkzipcode::CannotCreate;
    }
    made_ = staging_->path() / arch_.path.filename();
    std::cout << "The archive may not fit on the disk: volumes of at most " << volumeBytes_
              << " bytes are made in " << staging_->path().parent_path().string() << "\n";
    *zipOnly = true;
    return std::nullopt;
}

int Backup::writeOwn() {
    ownWriter_ = true;
    ZipWriteRequest w;
    w.archive = arch_.path;
    w.workDir = tempDirOnArchiveDisk();
    if (w.workDir.empty()) w.workDir = arch_.path.parent_path();
    w.level = ownLevel(req_);
    w.early = early_.get();
    w.password = password_;
    w.zip20 = req_.zip20;
    w.onlyNewer = req_.update;
    if (req_.comment) w.comment = comment_;
    w.keepMode = mode_;
    // Files from different directories under one stored name: the one named last goes in, as
    // when zip takes them one directory after the other.
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < col_.items.size(); ++i) last[col_.items[i].stored] = i;
    std::vector<std::size_t> itemOf;
    for (std::size_t i = 0; i < col_.items.size(); ++i) {
        const SourceFile& it = col_.items[i];
        if (last[it.stored] != i) continue;
        w.sources.push_back(it);
        w.sources.back().mode &= 07777;
        itemOf.push_back(i);
    }
    ZipWriteResult r = writeZip(w, [](const std::string& line) { std::cout << line << '\n'; });
    archived_.assign(col_.items.size(), 0);
    writtenCrc_.assign(col_.items.size(), std::nullopt);
    for (std::size_t s = 0; s < itemOf.size() && s < r.inArchive.size(); ++s) {
        archived_[itemOf[s]] = r.inArchive[s];
        if (s < r.writtenCrc.size()) writtenCrc_[itemOf[s]] = r.writtenCrc[s];
    }
    for (const auto& l : r.leftOut) col_.notArchived(l.host, l.why.c_str());
    switch (r.status) {
    case ZipWriteStatus::Done: return pkzipcode::Ok;
    case ZipWriteStatus::NothingToDo:
        if (req_.comment && existed_ && !setZipComment(arch_.path, comment_)) {
            std::cout << "Could not write the comment: " << std::strerror(errno) << "\n";
            return errno == ENOSPC ? pkzipcode::DiskFull : pkzipcode::BadZip;
        }
        std::cout << "Nothing to do: every file is in the archive as it is.\n";
        return pkzipcode::NothingToDo;
    case ZipWriteStatus::BadArchive:
        std::cout << r.message << "\n";
        return pkzipcode::BadZip;
    case ZipWriteStatus::DiskFull:
        std::cout << r.message << "\nDisk full!\n";
        return pkzipcode::DiskFull;
    case ZipWriteStatus::WriteError:
        std::cout << r.message << "\n";
        return zipCodeToPkzip(15, existed_, arch_.path);
    }
    return pkzipcode::BadZip;
}

bool usableResult(int result);

int Backup::writeWithZip() {
    std::cout << "Info-ZIP's zip writes the archive.\n";
    std::vector<std::string> opts = zipOptionsFor(req_);
    // zip makes its temporary file in the "-b" directory, else beside the archive.
    std::string zipTemp = made_.parent_path().string();
    if (fs::path t = tempDirOnArchiveDisk(); !t.empty()) {
        opts.push_back("-b");
        opts.push_back(t.string());
        zipTemp = t.string();
    }
    const std::map<std::string, Group> groups = zipGroups();
    // zip cannot add to a volume set it has made: with links to nothing (a run of their own)
    // the archive is made whole in the staging directory first and then split by zip.
    const bool splitAfter =
        staging_ && std::any_of(groups.begin(), groups.end(), [](const auto& kv) { return kv.second.links; });
    const fs::path into = splitAfter ? staging_->path() / ("whole-" + made_.filename().string()) : made_;
    if (staging_ && !splitAfter) {
        opts.push_back("-s");
        opts.push_back(splitSizeText(volumeBytes_));
    }
    int result = pkzipcode::Ok;
    bool existed = existed_;
    std::optional<Utf8MarksOff> marksOff;
    if (existed) marksOff.emplace(made_);
    for (const auto& [key, g] : groups) {
        std::vector<std::string> args = opts;
        if (g.links) args.insert(args.begin(), "-y");
        args.push_back(into.string());
        ToolCall c = zipCall(args, password_);
        c.cwd = g.base;
        c.tempDir = zipTemp;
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
            code = zipCodeToPkzip(r.code, existed || fs::exists(into), into);
        }
        if (code != pkzipcode::Ok && (result == pkzipcode::Ok || result == pkzipcode::NothingToDo))
            result = code;
        if (code != pkzipcode::Ok && code != pkzipcode::NothingToDo && code != pkzipcode::CannotOpen)
            break;
        existed = existed || fs::exists(into);
    }
    marksOff.reset();
    if (splitAfter) result = splitWholeArchive(into, result);
    if (mode_ && ::access(arch_.path.c_str(), F_OK) == 0) ::chmod(arch_.path.c_str(), *mode_);
    return finishZipArchive(result);
}

bool usableResult(int result) {
    return result == pkzipcode::Ok || result == pkzipcode::NothingToDo || result == pkzipcode::CannotOpen;
}

// The whole archive made in the staging directory becomes the volume set there (its members
// copied as they are, links included); the whole one goes.
int Backup::splitWholeArchive(const fs::path& whole, int result) {
    std::error_code ec;
    if (!usableResult(result) || !fs::exists(whole, ec)) return result;
    ToolCall c = zipCall({"-s", splitSizeText(volumeBytes_), whole.string(), "--out", made_.string()});
    c.output = ToolCall::Output::Discard;
    c.input = ToolCall::Input::Null;
    c.tempDir = staging_->path().string();
    ToolResult r = runTool(c);
    fs::remove(whole, ec);
    if (r.ok()) return result;
    std::cout << "Could not split the archive into volumes.\n";
    return r.started && !r.exited ? pkzipcode::Interrupted : pkzipcode::BadZip;
}

// What zip leaves to PKZIP: the UTF-8 marks and the comment.
int Backup::finishZipArchive(int result) {
    if (!usableResult(result) || !fs::exists(made_)) return result;
    if (setUtf8Marks(made_, true) < 0) {
        std::cout << "Could not mark the UTF-8 names: " << std::strerror(errno) << "\n";
        return result == pkzipcode::Ok ? (errno == ENOSPC ? pkzipcode::DiskFull : pkzipcode::BadZip) : result;
    }
    if (req_.comment && !setZipComment(made_, comment_)) {
        std::cout << "Could not write the comment: " << std::strerror(errno) << "\n";
        return result == pkzipcode::Ok ? (errno == ENOSPC ? pkzipcode::DiskFull : pkzipcode::BadZip) : result;
    }
    return result;
}

// A volume set made in the staging directory goes out to the disks; a code when that ends the
// backup.
std::optional<int> Backup::placeVolumeSet(int result, bool* isSplit) {
    *isSplit = false;
    if (!staging_) return std::nullopt;
    // Nothing reaches the disk when zip failed or made nothing; the staging directory goes.
    if (!usableResult(result) || !fs::exists(made_)) return result;
    std::vector<fs::path> volumes = splitVolumes(made_);
    *isSplit = volumes.size() > 1;
    // "v" and "m": a volume set is tested whole while it is still together, before the
    // volumes go out to the disks.
    if (*isSplit && (req_.verify || req_.move)) {
        std::cout << "Testing the volume set of " << req_.archive << "\n";
        const fs::path joined = staging_->path() / "tested.zip";
        if (!joinVolumeSet(made_, joined) || testArchive(joined.string(), password_, false) != 0) {
            std::cout << "The volume set failed its test; nothing was written to the disks.\n";
            return pkzipcode::BadZip;
        }
        std::error_code rmEc;
        fs::remove(joined, rmEc);
        std::cout << "Volume set tested OK.\n";
    }
    std::string why;
    switch (placeVolumes(volumes, arch_.path.parent_path(), &why)) {
    case PlaceResult::Done: return std::nullopt;
    case PlaceResult::DiskFull: std::cout << why << "\nDisk full!\n"; return pkzipcode::DiskFull;
    case PlaceResult::Quit: std::cout << why << "\n"; return pkzipcode::Interrupted;
    case PlaceResult::Exists:
    case PlaceResult::WriteError: std::cout << why << "\n"; return pkzipcode::CannotCreate;
    }
    return std::nullopt;
}

int Backup::testAndMove(int result, bool isSplit) {
    const bool usable = usableResult(result);
    if (usable && (req_.verify || req_.move)) {
        if (isSplit) {
            // Tested before it went out; its volumes now lie on several disks.
            if (req_.move) std::cout << "The archive is a volume set; no source file is deleted.\n";
            return result;
        }
        std::cout << "Testing " << req_.archive << "\n";
        if (testArchive(arch_.path.string(), password_, false) != 0) {
            std::cout << "The archive failed its test; no source file was deleted.\n";
            return pkzipcode::BadZip;
        }
        std::cout << "Archive tested OK.\n";
    }
    if (usable && req_.move && result == pkzipcode::Ok) deleteSources();
    return leftOutResult(col_.leftOut, result);
}

// The CRC-32 of a file as it is now; nothing when it cannot be read to its end or its size
// is not `size`.
std::optional<std::uint32_t> fileCrc(const std::string& host, std::uint64_t size) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string buf(1 << 20, '\0');
    uLong crc = crc32_z(0, nullptr, 0);
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buf.data()), std::size_t(n));
        total += std::uint64_t(n);
    }
    ::close(fd);
    if (total != size) return std::nullopt;
    return std::uint32_t(crc);
}

// "m": a source goes only when the archive holds exactly that file's bytes: its member has the
// file's size and CRC now. A file left out by "u" because its member looks newer, a file
// changed after it was read, a member zip did not replace: each stays.
void Backup::deleteSources() {
    std::unordered_map<std::string, const ZipEntry*> members;
    const ZipFacts facts = readZipFacts(arch_.path);
    for (const ZipEntry& e : facts.entries) members.emplace(e.name, &e);
    if (!facts.centralRead) {
        std::cout << "The archive's directory cannot be read again; no source file is deleted.\n";
        return;
    }
    // Files of different directories can go in under the same name; the archive then holds
    // only the one taken last, so none of them is deleted.
    std::unordered_map<std::string, int> sameName;
    for (const auto& it : col_.items) ++sameName[it.stored];
    int deleted = 0;
    for (std::size_t i = 0; i < col_.items.size(); ++i) {
        const SourceFile& it = col_.items[i];
        if (it.directory) continue;   // an empty directory stays where it is
        auto member = members.find(it.stored);
        if ((ownWriter_ && !archived_[i]) || member == members.end()) continue;
        if (sameName[it.stored] > 1) {
            std::cout << "Not deleted (another file went into the archive as " << it.stored
                      << "): " << it.host << "\n";
            continue;
        }
        // The CRC the member's data have: an AES member's directory entry holds none, but this
        // run knows what it wrote.
        const ZipEntry& e = *member->second;
        std::optional<std::uint32_t> want = e.crc;
        if (zipaes::isAesEntry(e.method, e.extra)) want = i < writtenCrc_.size() ? writtenCrc_[i] : std::nullopt;
        struct stat now {};
        bool same = false;
        if (want && ::lstat(it.host.c_str(), &now) == 0 && std::uint64_t(now.st_size) == e.size) {
            if (S_ISREG(now.st_mode)) {
                same = fileCrc(it.host, e.size) == want;
            } else if (S_ISLNK(now.st_mode) && it.link) {
                // A link to nothing went in as the link: its target's name is its data.
                std::string target(std::size_t(now.st_size) + 1, '\0');
                const ssize_t n = ::readlink(it.host.c_str(), target.data(), target.size());
                same = n == now.st_size &&
                       std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(target.data()), uInt(n))) == *want;
            }
        }
        if (!same) {
            std::cout << "Not deleted (the archive holds another version of it): " << it.host << "\n";
            continue;
        }
        if (::unlink(it.host.c_str()) == 0) ++deleted;
        else std::cout << "Could not delete " << it.host << ": " << std::strerror(errno) << "\n";
    }
    std::cout << deleted << " file(s) deleted after backup.\n";
}

int Backup::run() {
    password_ = req_.password.value_or("");
    arch_ = archivePath(req_.archive);
    // The comment is read first: standard input belongs to it.
    if (req_.comment) comment_ = commentFromText(readCommentInput());
    if (auto c = checkArchivePlace()) return *c;
    if (auto c = collectSources()) return *c;
    dropArchiveItself();
    if (auto c = nothingToArchive()) return *c;
    if (req_.format)
        std::cout << "Disks are not formatted on this platform; the disk is used as it is.\n";
    if (auto c = refuseRepeatedNames()) return *c;
    made_ = arch_.path;
    bool zipOnly = false;
    if (auto c = planVolumeSet(&zipOnly)) return *c;
    if (auto c = refuseAesVolumeSet(req_, staging_.has_value())) return *c;
    const bool withZip = (zipOnly || infoZipAskedFor()) && !aesWanted(req_);
    if (withZip) early_.reset();   // zip deflates everything itself
    int result;
    {
        std::int64_t total = 0;
        for (const auto& it : col_.items) total += it.size;
        StatusLine status("Archived", total, withZip ? bytesReadByChildren : bytesReadBySelf);
        result = withZip ? writeWithZip() : writeOwn();
    }
    bool isSplit = false;
    if (auto c = placeVolumeSet(result, &isSplit)) return *c;
    return testAndMove(result, isSplit);
}

}  // namespace

int runPkzip(std::string_view tail) {
    PkzipRequest req = parsePkzip(tail);
    announce(kPkzip);
    if (auto refused = refuseRequest(kPkzip, req.error, req.password)) return *refused;
    if (req.remove) return runDelete(req, archivePath(req.archive));
    return Backup(req).run();
}

}  // namespace dosprogs
