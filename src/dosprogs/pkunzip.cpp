#include "pkunzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>
#include <set>
#include <sstream>
#include <unordered_map>

#include "aesmembers.h"
#include "arcextract.h"
#include "dosargs.h"
#include "dospaths.h"
#include "infozip.h"
#include "multidisk.h"
#include "progress.h"
#include "platform/dospath.h"
#include "platform/writeall.h"
#include "spawn.h"
#include "standin.h"
#include "toolreports.h"
#include "zipdirectory.h"
#include "zipextract.h"
#include "zipfile.h"
#include "zipnames.h"

namespace dosprogs {

namespace {

const std::vector<SwitchSpec>& pkunzipSwitches() {
    static const std::vector<SwitchSpec> t = {
        {'d', ValueKind::None}, {'o', ValueKind::None}, {'n', ValueKind::None},
        {'t', ValueKind::None}, {'s', ValueKind::Rest}, {'e', ValueKind::OneChar},
        {'@', ValueKind::Rest},
    };
    return t;
}

// A password's pieces end at the archive; list files follow it ("@list", "-@list").
const PasswordPieces kPasswordPieces{startsPath, true, 0};

bool applySwitch(const Switch& sw, PkunzipRequest* req) {
    switch (sw.letter) {
    case 'd': req->directories = true; return true;
    case 'o': req->overwrite = true; return true;
    case 'n': req->newer = true; return true;
    case 't': req->test = true; return true;
    case 's': req->password = sw.value; return true;
    case '@': req->writeList = sw.value; return true;
    case 'e':
        if (sw.value.size() == 1 && std::string("psneedcPSNEEDC").find(sw.value[0]) != std::string::npos) {
            req->sort = sw.value[0];
            return true;
        }
        return false;
    default: return false;
    }
}

bool looksLikeDir(const std::string& s) {
    return (!s.empty() && (s.back() == '\\' || s.back() == '/')) || namesDirectory(s) ||
           (s.size() == 2 && hasDrivePrefix(s));
}

}  // namespace

PkunzipRequest parsePkunzip(std::string_view tail) {
    PkunzipRequest req;
    std::vector<Token> tok = tokenize(tail);
    std::vector<std::size_t> pos;
    for (std::size_t i = 0; i < tok.size(); ++i) {
        const std::string& t = tok[i].text;
        bool listSwitch = t.size() > 2 && t[0] == '-' && t[1] == '@';
        if (!isSwitchWord(t) || (!pos.empty() && !listSwitch)) {
            if (t.size() > 1 && t[0] == '@') req.lists.push_back(t.substr(1));
            else pos.push_back(i);
            continue;
        }
        // The password's pieces stand before the archive.
        if (!applySwitchWord(tail, tok, &i, pkunzipSwitches(), [&](const Switch& sw) { return applySwitch(sw, &req); },
                             's', pos.empty() ? &kPasswordPieces : nullptr, &req.password, &req.error))
            return req;
    }
    if (pos.empty()) {
        if (req.error.empty()) req.error = "No archive named.";
        return req;
    }
    const std::vector<Token> args = pickTokens(tok, pos);
    auto join = [&](std::size_t a, std::size_t b) { return joinTokens(tail, args, a, b); };
    // The archive: the shortest run of arguments that names an existing file; else up to an
    // argument ending in ".zip" or ".exe"; else the first argument.
    const std::size_t archEnd =
        archiveArgumentCount(tail, args, [](const std::string& n) { return namesFile(n) || namesFile(n + ".zip"); },
                             {".zip", ".exe"}) - 1;
    req.archive = join(0, archEnd + 1);
    std::size_t r0 = archEnd + 1, n = pos.size();
    if (r0 >= n) return req;
    if (looksLikeDir(join(r0, n))) {
        req.destination = join(r0, n);
        return req;
    }
    for (std::size_t k = r0 + 1; k < n; ++k) {
        if (looksLikeDir(join(k, n))) {
            req.members.push_back(join(r0, k));
            req.destination = join(k, n);
            return req;
        }
    }
    if (n - r0 == 1) {
        req.members.push_back(join(r0, n));
    } else {
        req.members.push_back(join(r0, n - 1));
        req.destination = join(n - 1, n);
    }
    return req;
}

std::vector<std::string> unzipOptionsFor(const PkunzipRequest& req) {
    // unzip writes into a staging directory that starts empty; existing files of the
    // destination are dealt with when the members are placed. Only members sharing a path
    // (paths dropped, or one name twice) meet there: with overwrite the last one wins, else
    // the first, as in the destination itself.
    std::vector<std::string> o;
    if (!req.directories) o.push_back("-j");
    o.push_back(req.overwrite || req.newer ? "-o" : "-n");
    return o;
}

// unzip's code → PKUNZIP's errorlevel. A restore then corrects it by what placing the
// members found (runPkunzip):
//   - a wrong password: the members it fails on are never restored (also those whose check
//     byte matched by chance: their CRC fails); nothing restored for that reason → 11, some
//     members restored → 1;
//   - existing files kept (no "-o"), links or names not taken over, a name too long for the
//     destination, a member that a directory entry or another member of its name displaces
//     → 1 (the warning), the rest is restored; members not newer than the existing files
//     under "-n" are what was asked for → 0;
//   - a member whose CRC fails → 2; a member cut short by a full disk → 50, the old file
//     stays;
//   - a destination that cannot be written (read-only directory or mount) → the critical
//     error "write-protected disk" (TVNDEXIN: 512), never 50;
//   - a method unzip cannot read (LZMA, ...) → 3; each such member is named, the others are
//     restored.
const std::vector<CodeRow>& pkunzipExitTable() {
    static const std::vector<CodeRow> t = {
        {0, 0, pkunzipcode::Ok, "done"},
        {1, 1, pkunzipcode::Warning, "warning: files kept, or extra bytes in the archive"},
        {2, 2, 2, "error in the archive (a CRC error)"},
        {3, 3, pkunzipcode::BadZip, "severe error in the archive"},
        {4, 8, 4, "out of memory"},
        {9, 9, pkunzipcode::NotFound, "archive not found"},
        {10, 10, pkunzipcode::BadCommand, "bad command line"},
        {11, 11, pkunzipcode::NothingDone, "no matching files"},
        {12, 12, pkunzipcode::BadZip, "damaged archive (overlapping members)"},
        {50, 50, pkunzipcode::DiskFull, "disk full"},
        {51, 51, pkunzipcode::Truncated, "unexpected end of the archive"},
        {80, 80, pkunzipcode::Interrupted, "interrupted"},
        {81, 81, pkunzipcode::BadZip, "unsupported compression or encryption"},
        {82, 82, pkunzipcode::NothingDone, "wrong password"},
    };
    return t;
}

int pkunzipCodeFor(int unzipCode, bool archiveExists, bool encryptedWithoutPassword) {
    if (unzipCode == 9 && archiveExists) return pkunzipcode::Truncated;
    if (unzipCode == 5 && encryptedWithoutPassword) return pkunzipcode::NothingDone;
    if (unzipCode >= 4 && unzipCode <= 8) return unzipCode;
    return mapExitCode(pkunzipExitTable(), unzipCode, pkunzipcode::BadCommand);
}

std::vector<std::vector<std::string>> literalNameChunks(const std::vector<std::string>& names,
                                                        std::size_t perCall) {
    std::vector<std::vector<std::string>> out;
    for (const auto& n : names) {
        if (out.empty() || out.back().size() >= perCall) out.emplace_back();
        out.back().push_back(unzipLiteral(n));
    }
    return out;
}

namespace {

constexpr std::size_t kNamesPerCall = 5000;

const StandIn kPkunzip = {.banner = "PKUNZIP (Info-ZIP unzip)",
                          .interruptCode = pkunzipcode::Interrupted,
                          .badCommand = pkunzipcode::BadCommand,
                          .archiveExtension = ".zip",
                          .notFoundWords = "File not found: ",
                          .notFound = pkunzipcode::NotFound,
                          .destinationFull = pkunzipcode::DiskFull,
                          .destinationFailed = pkunzipcode::BadCommand,
                          .destinationWords = "Can't create ",
                          .stagingFailed = pkunzipcode::BadCommand};

bool startsWithLocalHeader(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char sig[4] = {};
    return in.read(sig, 4) && std::string(sig, 4) == std::string("PK\x03\x04", 4);
}

}  // namespace

int adjustForPasswordSkips(int code, const UnzipReport& report) {
    if (code == pkunzipcode::Warning && !report.extracted && report.passwordSkips)
        return pkunzipcode::NothingDone;
    if (code == pkunzipcode::NothingDone && report.extracted && report.passwordSkips)
        return pkunzipcode::Warning;
    return code;
}

int pkunzipCodeForRun(int unzipCode, bool encryptedWithoutPassword, const UnzipReport& report) {
    int code = adjustForPasswordSkips(pkunzipCodeFor(unzipCode, true, encryptedWithoutPassword), report);
    // A name the file system cannot hold makes unzip end with "disk full".
    if (code == pkunzipcode::DiskFull && report.onlyNameTooLong()) code = pkunzipcode::Warning;
    return code;
}

namespace {

int codeOf(const ToolResult& r, bool exists, bool encNoPw) {
    if (!r.started) {
        std::cout << "Cannot run unzip: " << std::strerror(r.startErrno) << "\n";
        return pkunzipcode::BadCommand;
    }
    if (!r.exited) return pkunzipcode::Interrupted;
    return pkunzipCodeFor(r.code, exists, encNoPw);
}

// The volumes a split set's last volume (name.zip) needs beside it: name.z01 ... name.zNN,
// NN being the number of its disk. Empty for an archive of one piece.
std::vector<fs::path> neededVolumes(const fs::path& archive) {
    std::vector<fs::path> v;
    int disks = readZipFacts(archive).diskNumber;
    for (int k = 1; k <= disks; ++k) {
        char ext[16];
        std::snprintf(ext, sizeof ext, ".z%02d", k);
        fs::path p = archive;
        p.replace_extension(ext);
        v.push_back(p);
    }
    return v;
}

// The volumes of a set read disk by disk into `dir` when one of them is not beside the last
// one (`archive` then names the copy of the last volume there); a code when that ends the job.
std::optional<int> readVolumesFromDisks(fs::path& archive, const std::vector<fs::path>& volumes,
                                        const fs::path& dir) {
    std::error_code ec;
    bool allThere = true;
    for (const auto& v : volumes) allThere = allThere && fs::is_regular_file(v, ec);
    if (allThere) return std::nullopt;
    std::optional<std::string> dos = plat::DosWorld::instance().toDos(archive.parent_path());
    std::string drive = dos && dos->size() >= 2 && (*dos)[1] == ':' ? dos->substr(0, 2) : archive.parent_path().string();
    if (drive.size() == 2) drive[0] = char(std::toupper(static_cast<unsigned char>(drive[0])));
    std::string why;
    switch (gatherVolumeSet(archive, int(volumes.size()), drive, dir, &why)) {
    case GatherResult::Done: archive = dir / archive.filename(); return std::nullopt;
    case GatherResult::Quit: std::cout << why << "\n"; return pkunzipcode::Interrupted;
    case GatherResult::NobodyThere: std::cout << why << "\n"; return pkunzipcode::Truncated;
    case GatherResult::WriteError: std::cout << why << "\n"; return pkunzipcode::BadCommand;
    }
    return pkunzipcode::BadCommand;
}

// zipinfo says "Empty zipfile." (code 1) for an archive without members; that line is no
// member. The archive's own central directory decides.
bool emptyArchive(const fs::path& archive, const MemberList& ml) {
    if (ml.code != 1 || ml.names.size() != 1 || ml.names[0] != "Empty zipfile.") return false;
    const ZipFacts facts = readZipFacts(archive);
    return facts.hasEndRecord && facts.centralRead && facts.entries.empty();
}

int writeMemberList(const fs::path& archive, const std::string& listDos) {
    MemberList ml = listMembers(archive.string());
    if (ml.code < 0) return pkunzipcode::BadCommand;
    if (emptyArchive(archive, ml)) {
        std::cout << "No files found in archive.\n";
        return pkunzipcode::NothingDone;
    }
    int code = pkunzipCodeFor(ml.code, true, false);
    HostPath lf = toHost(listDos);
    if (!lf.parentExists() || !writeLinesCrLf(lf.path, ml.names)) {
        int e = errno;
        std::cout << "Can't write " << listDos << ": " << std::strerror(e) << "\n";
        return e == ENOSPC ? pkunzipcode::DiskFull : pkunzipcode::BadCommand;
    }
    std::cout << ml.names.size() << " name(s) written to " << listDos << "\n";
    return code;
}

// Why a member extracted into the staging directory is not taken over.
enum class Check { Good, Incomplete, BadCrc, WrongPassword, Unknown };

// What became of a restore, counted while the staged members are placed.
struct RestoreTally {
    MoveResult placed;
    int crcFailed = 0;        // unencrypted members whose data do not match their CRC
    int passwordFailed = 0;   // encrypted members whose data do not match: a wrong password
};

// The members of the archive by the path unzip gives them in the staging directory. unzip
// takes a name flagged UTF-8 as it is, honours a Unicode path field, and reads other names
// through its OEM table unless they are valid UTF-8 from Unix; every reading is entered.
class StagedIndex {
public:
    // Entries marked in `left` are not extracted and not entered.
    StagedIndex(const ZipFacts& facts, bool junkPaths, const std::vector<bool>& left) {
        for (std::size_t i = 0; i < facts.entries.size(); ++i) {
            const ZipEntry& e = facts.entries[i];
            if (i < left.size() && left[i]) continue;
            add(e.name, i, junkPaths);
            if (isDosLikeHost(e) && e.name.find('\\') != std::string::npos) {
                std::string slashed = e.name;
                std::replace(slashed.begin(), slashed.end(), '\\', '/');
                add(slashed, i, junkPaths);
                add(unzipOemName(slashed), i, junkPaths);
            }
            // Debian's unzip reads a name made on MS-DOS or Windows through its OEM table even
            // when it is flagged UTF-8 (as .NET and Python on Windows write it).
            if (e.flags & 0x0800) {
                if (isDosLikeHost(e)) add(unzipOemName(e.name), i, junkPaths);
                continue;
            }
            add(unzipOemName(e.name), i, junkPaths);
            std::string u = unicodePathOf(e);
            if (!u.empty()) add(u, i, junkPaths);
        }
    }
    // The entries unzip may have written to a staged path, in the archive's order (several
    // when paths are dropped and members of different directories share a name).
    const std::vector<std::size_t>* find(const std::string& rel) const {
        auto it = index_.find(rel);
        return it == index_.end() ? nullptr : &it->second;
    }

private:
    void add(std::string name, std::size_t i, bool junkPaths) {
        while (!name.empty() && name.back() == '/') name.pop_back();
        if (!junkPaths) {
            // unzip drops a leading "/" and "../" or "./" pieces: such a member may meet
            // another one at the path that remains.
            std::string plain;
            for (const auto& part : fs::path(name)) {
                std::string p = part.string();
                if (p.empty() || p == "/" || p == "." || p == "..") continue;
                plain += (plain.empty() ? "" : "/") + p;
            }
            if (plain != name) add(plain, i, false);
        }
        if (junkPaths) {
            std::size_t slash = name.rfind('/');
            if (slash != std::string::npos) name.erase(0, slash + 1);
        }
        if (name.empty()) return;
        std::vector<std::size_t>& v = index_[name];
        if (v.empty() || v.back() != i) v.push_back(i);
    }
    std::unordered_map<std::string, std::vector<std::size_t>> index_;
};

// Which of the candidate entries the staged file is: the first not yet placed whose size
// and CRC it has. Else the fault, judged by the candidate unzip wrote last.
Check checkStaged(const fs::path& staged, const ZipFacts& facts, const std::vector<std::size_t>& candidates,
                  const std::vector<bool>& placed, std::size_t* which) {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    if (!fileCrc32(staged, &crc, &size)) return Check::Unknown;
    for (std::size_t i : candidates) {
        const ZipEntry& e = facts.entries[i];
        // Sizes off by a multiple of 4 GiB (a writer that kept only 32 bits, or added 2^32)
        // with the CRC of the data: the data are right, as other readers take them.
        if (!placed[i] && crc == e.crc && std::uint32_t(size) == std::uint32_t(e.size)) {
            *which = i;
            return Check::Good;
        }
    }
    const ZipEntry& e = facts.entries[candidates.back()];
    *which = candidates.back();
    if (e.encrypted()) return Check::WrongPassword;
    return size < e.size ? Check::Incomplete : Check::BadCrc;
}

// The path a member is restored under, below the destination.
fs::path finalPath(const ZipEntry& e, bool junkPaths) {
    std::string n = restoredName(e);
    while (!n.empty() && n.back() == '/') n.pop_back();
    fs::path p(n);
    return junkPaths ? p.filename() : p;
}

mode_t storedDirMode(const ZipEntry& e) {
    std::uint32_t unixMode = e.externalAttributes >> 16;
    if ((e.versionMadeBy >> 8) == 3 && (unixMode & S_IFMT) == S_IFDIR) return unixMode & 0777;
    return 0777;
}

bool selectedByName(const ZipEntry& e, const std::set<std::string>& names) {
    if (names.empty()) return true;
    for (const std::string& n : {e.name, restoredName(e), unzipOemName(e.name)}) {
        std::string t = n;
        if (names.count(t)) return true;
        while (!t.empty() && t.back() == '/') t.pop_back();
        if (names.count(t) || names.count(t + "/")) return true;
    }
    return false;
}

// Moves what unzip extracts into the staging directory on into the destination: each file
// only when its size and CRC are those the archive gives it (or unzip checked them itself).
// Every selected member ends either restored or named with the reason it is not.
class StagedRestore {
public:
    StagedRestore(const fs::path& stage, const ZipFacts& facts, bool junkPaths,
                  const std::set<std::string>& names, DestinationWriter* out)
        : stage_(stage), facts_(facts), junk_(junkPaths), names_(names),
          handled_(facts.entries.size(), false), selected_(facts.entries.size(), false),
          index_(facts, junkPaths, leftOut(facts, junkPaths, names)), out_(out) {
        for (std::size_t i = 0; i < facts_.entries.size(); ++i) selected_[i] = selectedByName(facts_.entries[i], names_);
    }

    RestoreTally tally;
    int unreadable = 0;   // members in a method unzip cannot read

    // Where the words about placed members go (the DOS box, or the report's reader that shows
    // them between unzip's lines).
    void sayTo(std::ostream* os) { say_ = os; }

    // The members unzip is not given, each named with its reason now: a name that would land
    // outside the destination, a method unzip cannot read, a file whose path a directory entry
    // takes. Returns unzip's "-x" patterns for them.
    std::vector<std::string> leaveOut() {
        std::vector<std::string> x;
        const std::set<std::string> dirs = directoryPaths();
        for (std::size_t i = 0; i < facts_.entries.size(); ++i) {
            const ZipEntry& e = facts_.entries[i];
            if (!selected_[i]) continue;
            const bool dir = isDirectoryEntry(e);
            const std::string name = restoredName(e);
            if (!isSafeRelativePath(finalPath(e, junk_))) {
                reportNotPlaced(name, Placed::Unsafe, &tally.placed, *say_);
            } else if (!dir && !unzipReadsMethod(e.method) && !zipaes::isAesEntry(e.method, e.extra)) {
                *say_ << "Not restored: " << name << " (compressed with method " << e.method
                      << ", which PKUNZIP cannot read)\n";
                ++unreadable;
            } else if (!dir && dirs.count(finalPath(e, junk_).generic_string())) {
                *say_ << "Not restored: " << name << " (a directory of that name is in the archive)\n";
                ++tally.placed.refused;
            } else if (dir && !e.name.empty() && e.name.back() != '/') {
                // A directory only by its MS-DOS attribute would become an empty file.
                x.push_back(unzipLiteral(e.name));
                continue;
            } else {
                continue;
            }
            handled_[i] = true;
            if (!e.name.empty()) x.push_back(unzipLiteral(e.name));
        }
        return x;
    }

    // The members the own engine reads (stored or deflated, without a password or with the
    // ZIP 2.0 one given), restored here and now on every processor while each finished one is
    // placed; a member whose local header the engine cannot find is left to unzip. Members
    // that share their path with another selected member go to unzip too, which settles
    // which of them is restored.
    void extractOwn(const fs::path& archive, const std::string& password) {
        std::vector<CentralEntry> central;
        const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
        if (!readExtractDirectory(fd, &central) || central.size() != facts_.entries.size()) return;
        std::unordered_map<std::string, int> uses;
        for (std::size_t i = 0; i < facts_.entries.size(); ++i)
            if (selected_[i] && !isDirectoryEntry(facts_.entries[i]))
                ++uses[finalPath(facts_.entries[i], junk_).generic_string()];
        std::vector<ExtractMember> members;
        std::vector<std::size_t> entryOf;
        keptAs_.assign(facts_.entries.size(), Placed::Done);
        for (std::size_t i = 0; i < facts_.entries.size(); ++i) {
            const ZipEntry& e = facts_.entries[i];
            if (!selected_[i] || handled_[i] || isDirectoryEntry(e) || central[i].name != e.name ||
                !engineReads(e.method, e.flags, !password.empty()) || uses[finalPath(e, junk_).generic_string()] != 1)
                continue;
            members.push_back(extractMemberOf(central[i], 0, stagedName(members.size())));
            entryOf.push_back(i);
            // A file that would not replace the one there is not made at all.
            if (!members.back().link) {
                const Placed keep = out_->keepsWhatIsThere(finalPath(e, junk_), members.back().mtime);
                members.back().skip = keep != Placed::Done;
                keptAs_[i] = keep;
            }
        }
        if (members.empty() || rootFd() < 0) return;
        if (placed_.empty()) placed_.assign(facts_.entries.size(), false);
        bool full = false;
        extractMembers(fd, rootFd_, members, password, workerCount(),
                       [&](std::size_t k, const ExtractOutcome& o) {
                           if (o.status == Extracted::BadHeader || o.status == Extracted::Interrupted) return;
                           if (placeExtracted(entryOf[k], o) == ENOSPC) full = true;
                       },
                       [&] { return interrupted() || full; });
    }

    // The name unzip matches a member by: a name flagged UTF-8 as it is (Debian's unzip reads
    // one made on MS-DOS or Windows through its OEM table all the same), valid UTF-8 from Unix
    // as it is, any other through the OEM table.
    static std::string unzipReading(const ZipEntry& e) {
        const bool dosHost = (e.versionMadeBy >> 8) == 0;
        if (e.flags & 0x0800) return dosHost ? unzipOemName(e.name) : e.name;
        if (!isDosLikeHost(e) && isValidUtf8(e.name)) return e.name;
        return unzipOemName(e.name);
    }

    // Whether unzip still has members to restore (its literal names in `names`).
    bool leftForUnzip(std::vector<std::string>* names) const {
        names->clear();
        for (std::size_t i = 0; i < facts_.entries.size(); ++i)
            if (selected_[i] && !handled_[i] && !isDirectoryEntry(facts_.entries[i]))
                names->push_back(unzipReading(facts_.entries[i]));
        std::sort(names->begin(), names->end());
        names->erase(std::unique(names->begin(), names->end()), names->end());
        return !names->empty();
    }

    // Directory entries first, so that they get their own modes (set once all is placed).
    void makeDirectories() {
        if (junk_) return;
        for (std::size_t i = 0; i < facts_.entries.size(); ++i) {
            const ZipEntry& e = facts_.entries[i];
            if (isDirectoryEntry(e) && selected_[i] && !handled_[i]) {
                fs::path rel = finalPath(e, false);
                Placed why = out_->makeDirectory(rel, storedDirMode(e));
                if (why != Placed::Done) reportNotPlaced(rel.generic_string(), why, &tally.placed, *say_);
            }
        }
    }

    // A line of unzip's report. "  inflating: NAME" ends only once NAME is written, closed and
    // has its time and mode: the file is complete and is placed at once, checked by its CRC,
    // while unzip goes on with the next one. Anything else on the line leaves the file to
    // placeRest().
    void onLine(const std::string& line) {
        std::optional<std::string> finished = finishedMember(line);
        if (!finished) return;
        const std::string& rel = *finished;
        const std::vector<std::size_t>* c = index_.find(rel);
        struct stat st {};
        // A path more than one member may take is placed at the end only: unzip may still
        // write it again.
        if (!c || c->size() != 1 || facts_.entries[c->front()].size > kCheckedOnTheFly || rootFd() < 0 ||
            ::fstatat(rootFd_, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return;
        placeOne(rootFd_, rel.c_str(), rel, false, false);
    }

    // Everything still in the staging directory (links come last from unzip).
    void placeRest(bool unzipChecked) {
        walkStaged(stage_, [&](int dirFd, const char* name, const std::string& rel, bool isLink) {
            placeOne(dirFd, name, rel, isLink, unzipChecked);
        });
    }

    // Once every run of unzip is over: the selected files that were neither restored nor named
    // yet. A member of a name another member took (the first, or the last with overwrite); any
    // other unzip did not write. Encrypted members unzip skipped for the password it names
    // itself; members of one name from different directories meet by the paths dropped.
    void nameTheRest() {
        std::set<std::string> restoredNames;
        for (std::size_t i = 0; i < facts_.entries.size(); ++i)
            if (placed_.size() > i && placed_[i]) restoredNames.insert(restoredName(facts_.entries[i]));
        for (std::size_t i = 0; i < facts_.entries.size(); ++i) {
            const ZipEntry& e = facts_.entries[i];
            if (!selected_[i] || handled_[i] || isDirectoryEntry(e) || e.encrypted()) continue;
            const std::string name = restoredName(e);
            if (restoredNames.count(name)) {
                *say_ << "Not restored: " << name << " (the archive holds another member of that name)\n";
            } else if (junk_ && index_.find(finalPath(e, true).generic_string()) &&
                       placedAt(finalPath(e, true).generic_string())) {
                continue;
            } else {
                *say_ << "Not restored: " << name << " (unzip did not extract it)\n";
            }
            handled_[i] = true;
            ++tally.placed.refused;
        }
    }

    ~StagedRestore() {
        if (rootFd_ >= 0) ::close(rootFd_);
    }

    // The AES members, read by PKUNZIP itself (aesmembers.h): each key derivation and member
    // on one of the workers, then placed in the archive's order.
    void restoreAes(const AesMembers& aes, const fs::path& archive, const std::string& password) {
        if (aes.empty() || rootFd() < 0) return;
        const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        const std::vector<AesMember>& ms = aes.members();
        std::vector<std::optional<StagedAes>> staged(ms.size());
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t k; (k = next.fetch_add(1)) < ms.size();)
                if (fd >= 0 && wantsAes(ms[k]) && !interrupted())
                    staged[k] = stageAesMember(fd, ms[k], facts_.entries[ms[k].index], password, rootFd_);
        };
        std::vector<std::thread> pool;
        const unsigned n = std::min<unsigned>(workerCount(), unsigned(ms.size()));
        for (unsigned t = 0; t < n; ++t) pool.emplace_back(work);
        for (std::thread& t : pool) t.join();
        if (fd >= 0) ::close(fd);
        if (interrupted()) dieOfInterrupt();
        for (std::size_t k = 0; k < ms.size(); ++k) placeAes(ms[k], staged[k]);
    }

private:
    // Larger files wait for the end of the run: when unzip found no fault, they are not read
    // a second time.
    static constexpr std::uint64_t kCheckedOnTheFly = 4u << 20;

    // The entries leaveOut() takes from unzip (see there), by index.
    static std::vector<bool> leftOut(const ZipFacts& facts, bool junk, const std::set<std::string>& names) {
        std::vector<bool> v(facts.entries.size(), false);
        std::set<std::string> dirs;
        if (!junk)
            for (const ZipEntry& e : facts.entries)
                if (isDirectoryEntry(e)) dirs.insert(finalPath(e, false).generic_string());
        for (std::size_t i = 0; i < facts.entries.size(); ++i) {
            const ZipEntry& e = facts.entries[i];
            if (!selectedByName(e, names)) continue;
            const bool dir = isDirectoryEntry(e);
            v[i] = !isSafeRelativePath(finalPath(e, junk)) || (!dir && !unzipReadsMethod(e.method) && !zipaes::isAesEntry(e.method, e.extra)) ||
                   (!dir && dirs.count(finalPath(e, junk).generic_string()));
        }
        return v;
    }

    std::set<std::string> directoryPaths() const {
        std::set<std::string> dirs;
        if (!junk_)
            for (const ZipEntry& e : facts_.entries)
                if (isDirectoryEntry(e)) dirs.insert(finalPath(e, false).generic_string());
        return dirs;
    }

    // True when a member was restored to the staged path `rel`.
    bool placedAt(const std::string& rel) const {
        const std::vector<std::size_t>* c = index_.find(rel);
        if (!c) return false;
        for (std::size_t i : *c)
            if (placed_.size() > i && placed_[i]) return true;
        return false;
    }

    int rootFd() {
        if (rootFd_ < 0) rootFd_ = ::open(stage_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return rootFd_;
    }

    void placeOne(int dirFd, const char* name, const std::string& rel, bool isLink, bool checked) {
        const std::vector<std::size_t>* c = index_.find(rel);
        if (!c) {
            *say_ << "Not restored: " << rel << " (not found in the archive's directory)\n";
            ++tally.placed.refused;
            ::unlinkat(dirFd, name, 0);
            return;
        }
        if (placed_.empty()) placed_.assign(facts_.entries.size(), false);
        std::size_t which = c->back();   // unzip's last write of that path
        if (!isLink && (!checked || c->size() > 1)) {
            Check k = checkStaged(stage_ / rel, facts_, *c, placed_, &which);
            if (k != Check::Good) {
                bool pw = k == Check::WrongPassword;
                *say_ << "Not restored: " << finalPath(facts_.entries[which], junk_).generic_string()
                      << (pw ? " (wrong password)\n" : k == Check::Incomplete ? " (incomplete)\n" : " (CRC error)\n");
                ++(pw ? tally.passwordFailed : tally.crcFailed);
                handled_[which] = true;
                ::unlinkat(dirFd, name, 0);
                return;
            }
        }
        placed_[which] = true;
        handled_[which] = true;
        fs::path dst = finalPath(facts_.entries[which], junk_);
        Placed why = out_->place(dirFd, name, dst);
        reportNotPlaced(dst.generic_string(), why, &tally.placed, *say_);
        if (why == Placed::Failed) tally.placed.lastErrno = out_->lastErrno();
        // What was not taken over is not offered a second time at the end of the run.
        if (why != Placed::Done) ::unlinkat(dirFd, name, 0);
    }

    // One member the engine has ended: placed when good, else named with its reason. Returns
    // the errno of a staged file that could not be written (0 otherwise).
    int placeExtracted(std::size_t i, const ExtractOutcome& o) {
        const std::string& stagedFile = o.staged;
        const ZipEntry& e = facts_.entries[i];
        const std::string dst = finalPath(e, junk_).generic_string();
        handled_[i] = true;
        switch (o.status) {
        case Extracted::Good: {
            *say_ << (e.method == 8 ? "  inflating: " : " extracting: ") << dst << "\n";
            placed_[i] = true;
            Placed why = out_->place(rootFd_, stagedFile.c_str(), finalPath(e, junk_));
            reportNotPlaced(dst, why, &tally.placed, *say_);
            if (why == Placed::Failed) tally.placed.lastErrno = out_->lastErrno();
            if (why != Placed::Done) ::unlinkat(rootFd_, stagedFile.c_str(), 0);
            return 0;
        }
        case Extracted::Skipped:
            // Told as a file made and then kept out of the way would be.
            *say_ << (e.method == 8 ? "  inflating: " : " extracting: ") << dst << "\n";
            placed_[i] = true;
            reportNotPlaced(dst, keptAs_[i], &tally.placed, *say_);
            return 0;
        case Extracted::WrongPassword:
            *say_ << "Not restored: " << dst << " (wrong password)\n";
            ++tally.passwordFailed;
            return 0;
        case Extracted::BadCrc:
        case Extracted::Incomplete:
            *say_ << "Not restored: " << dst << (o.status == Extracted::BadCrc ? " (CRC error)\n" : " (incomplete)\n");
            ++tally.crcFailed;
            return 0;
        default:
            *say_ << "Not restored: " << dst << " (" << std::strerror(o.error) << ")\n";
            ++tally.placed.failed;
            tally.placed.lastErrno = o.error;
            return o.error;
        }
    }

    // An AES member is offered for placing only once it was read whole and checked; else it is
    // named as not restored, as a member unzip fails on.
    // A selected file member (an encrypted link is not restored).
    bool wantsAes(const AesMember& m) const {
        const ZipEntry& e = facts_.entries[m.index];
        return !isDirectoryEntry(e) && selectedByName(e, names_) &&
               !((e.versionMadeBy >> 8) == 3 && S_ISLNK(e.externalAttributes >> 16));
    }

    void placeAes(const AesMember& m, const std::optional<StagedAes>& read) {
        const ZipEntry& e = facts_.entries[m.index];
        if (isDirectoryEntry(e) || !selectedByName(e, names_)) return;
        const fs::path dst = finalPath(e, junk_);
        handled_[m.index] = true;
        if ((e.versionMadeBy >> 8) == 3 && S_ISLNK(e.externalAttributes >> 16)) {
            std::cout << "Not restored: " << dst.generic_string() << " (an encrypted link)\n";
            ++tally.placed.refused;
            return;
        }
        const StagedAes st = read.value_or(StagedAes{});
        if (st.outcome == zipaes::ReadOutcome::WriteFailed) {
            std::cout << "Can't write " << dst.generic_string() << ": " << std::strerror(st.err) << "\n";
            ++tally.placed.failed;
            tally.placed.lastErrno = st.err;
            return;
        }
        if (st.outcome != zipaes::ReadOutcome::Good) {
            bool pw = st.outcome == zipaes::ReadOutcome::WrongPassword;
            std::cout << "Not restored: " << dst.generic_string() << " (" << zipaes::outcomeWords(st.outcome) << ")\n";
            ++(pw ? tally.passwordFailed : tally.crcFailed);
            return;
        }
        if (placed_.empty()) placed_.assign(facts_.entries.size(), false);
        placed_[m.index] = true;
        std::cout << (zipaes::isAesEntry(e.method, e.extra) ? " decrypting: " : " extracting: ") << dst.generic_string()
                  << "\n";
        Placed why = out_->place(rootFd_, st.name.c_str(), dst);
        reportNotPlaced(dst.generic_string(), why, &tally.placed);
        if (why == Placed::Failed) tally.placed.lastErrno = out_->lastErrno();
        if (why != Placed::Done) ::unlinkat(rootFd_, st.name.c_str(), 0);
    }

    fs::path stage_;
    const ZipFacts& facts_;
    bool junk_;
    const std::set<std::string>& names_;
    std::vector<bool> handled_;    // by entry: restored, or named with its reason
    std::vector<bool> selected_;   // by entry: asked for
    StagedIndex index_;
    DestinationWriter* out_;
    std::ostream* say_ = &std::cout;
    std::vector<bool> placed_;   // by entry: taken over already
    std::vector<Placed> keptAs_;  // by entry: why a member the engine skipped leaves what is there
    int rootFd_ = -1;
};

// Runs unzip with its report going through us: each line is shown in the DOS box as it comes
// and handed to `sr`, so that files are placed while unzip extracts the next ones. The report
// is also returned in the result's output.
ToolResult runUnzipPlacing(ToolCall call, StagedRestore* sr) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        call.output = ToolCall::Output::Tee;
        call.stderrToOutput = true;
        return runTool(call);
    }
    std::cout.flush();
    std::fflush(nullptr);
    int realOut = ::fcntl(1, F_DUPFD_CLOEXEC, 3), realErr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[1]);
    // On Ctrl-C the last words must reach the DOS box, not this pipe.
    int restoreId = addCleanup([realOut, realErr] {
        ::dup2(realOut, 1);
        ::dup2(realErr, 2);
    });
    std::string report;
    // The reader alone writes to the DOS box while unzip runs: unzip's lines as they come, and
    // what placing the members says only where a line of unzip's has ended.
    std::thread reader([&] {
        std::ostringstream said;
        sr->sayTo(&said);
        std::string pending, show;
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            report.append(buf, std::size_t(n));
            show.clear();
            std::size_t from = 0;
            while (from < std::size_t(n)) {
                const char* nl = static_cast<const char*>(std::memchr(buf + from, '\n', std::size_t(n) - from));
                const std::size_t end = nl ? std::size_t(nl - buf) + 1 : std::size_t(n);
                show.append(buf + from, end - from);
                pending.append(buf + from, end - from);
                from = end;
                if (!nl) break;
                pending.pop_back();
                sr->onLine(pending);
                pending.clear();
                if (said.tellp() > 0) {
                    show += said.str();
                    said.str({});
                }
            }
            plat::writeAll(realOut, show.data(), show.size());
        }
        show = said.str();
        if (!pending.empty() && !show.empty()) show.insert(0, "\n");
        plat::writeAll(realOut, show.data(), show.size());
        sr->sayTo(&std::cout);
    });
    call.output = ToolCall::Output::Inherit;
    call.stderrToOutput = false;
    ToolResult r = runTool(call);
    std::cout.flush();
    removeCleanup(restoreId);
    // Standard output and error back to the DOS box: the pipe's last writers go, the reader
    // reads to its end and is done before the DOS box's descriptors are closed.
    ::dup2(realOut, 1);
    ::dup2(realErr, 2);
    reader.join();
    ::close(realOut);
    ::close(realErr);
    ::close(pipeFds[0]);
    r.output = std::move(report);
    return r;
}

// A volume set made by PKZIP "-&" is joined into one archive in `joinDir` first; *archive is
// then the joined one. A code when the set cannot be read.
std::optional<int> joinVolumes(fs::path* archive, std::optional<PrivateDir>* joinDir) {
    std::vector<fs::path> volumes = neededVolumes(*archive);
    if (volumes.empty()) return std::nullopt;
    joinDir->emplace();
    if (!(*joinDir)->ok()) {
        std::cout << "Cannot make a temporary directory: " << std::strerror((*joinDir)->error()) << "\n";
        return pkunzipcode::BadCommand;
    }
    // Volumes that do not lie beside the last one are on the other disks of the backup.
    if (auto c = readVolumesFromDisks(*archive, volumes, (*joinDir)->path())) return *c;
    fs::path joined = (*joinDir)->path() / "joined.zip";
    if (!joinVolumeSet(*archive, joined)) {
        std::cout << "The volume set could not be read; are all volumes in "
                  << archive->parent_path().string() << "?\n";
        return pkunzipcode::Truncated;
    }
    *archive = joined;
    return std::nullopt;
}

// "-t": tests every member.
int testArchive(const PkunzipRequest& req, const fs::path& archive, const std::string& password,
                const ZipFacts& facts, const AesMembers& aes, bool encNoPw) {
    // No ZIP at all (an empty file too), not an archive cut short: nothing to test.
    if (!facts.hasEndRecord && !startsWithLocalHeader(archive)) {
        std::cout << req.archive << " is not a ZIP file.\n";
        return pkunzipcode::NothingDone;
    }
    if (!aes.empty()) return pkunzipCodeFor(testArchiveWithAes(archive, password, true), true, encNoPw);
    ToolCall c = unzipCall({"-t", archive.string()}, password);
    c.output = ToolCall::Output::Tee;
    c.stderrToOutput = true;
    ToolResult r = runTool(c);
    const int code = codeOf(r, true, encNoPw);
    // unzip warns of the program in front of a self-extractor; every member tested OK.
    if (code == pkunzipcode::Warning && r.output.find("No errors detected") != std::string::npos)
        return pkunzipcode::Ok;
    return code;
}

// The members asked for: those on the command tail and in the list files. A code when a list
// file cannot be read or the lists name nothing.
std::optional<int> namesAsked(const PkunzipRequest& req, std::vector<std::string>* names) {
    *names = req.members;
    for (const auto& l : req.lists) {
        HostPath lf = toHost(l);
        if (!lf.exists() || !readLines(lf.path, names)) {
            std::cout << "Can't open list file: " << l << "\n";
            return pkunzipcode::NotFound;
        }
    }
    if (!req.lists.empty() && names->empty()) {
        std::cout << "No files named in the list.\n";
        return pkunzipcode::NothingDone;
    }
    return std::nullopt;
}

// What the runs of unzip gave.
struct UnzipRuns {
    int result = pkunzipcode::Ok;   // the first code that was not OK
    bool passwordSkips = false;     // unzip skipped members for their password
    bool nameTooLong = false;       // its only warning was a name too long
    bool cut = false;               // a run ended the restore early
};

// unzip over the members left, a chunk of names per run, each run's members placed as they come
// (or after the run when the archive's directory could not be read).
UnzipRuns runUnzipChunks(const std::vector<std::vector<std::string>>& chunks,
                         const std::vector<std::string>& base, const std::vector<std::string>& excluded,
                         const fs::path& archiveAbs, const std::string& password, const ZipFacts& facts,
                         bool encNoPw, const fs::path& stageDir, StagedRestore* staged) {
    UnzipRuns runs;
    for (const auto& chunk : chunks) {
        std::vector<std::string> args = base;
        args.push_back(archiveAbs.string());
        args.insert(args.end(), chunk.begin(), chunk.end());
        if (!excluded.empty()) {
            args.push_back("-x");
            args.insert(args.end(), excluded.begin(), excluded.end());
        }
        ToolCall call = unzipCall(args, password);
        call.cwd = stageDir.string();   // its report names the members, not our directory
        ToolResult r = facts.centralRead ? runUnzipPlacing(call, staged) : [&] {
            call.output = ToolCall::Output::Tee;
            call.stderrToOutput = true;   // unzip reports skipped members on standard error
            return runTool(call);
        }();
        const UnzipReport report = readUnzipReport(r.output);
        int code = r.started && r.exited ? pkunzipCodeForRun(r.code, encNoPw, report) : codeOf(r, true, encNoPw);
        runs.passwordSkips = runs.passwordSkips || report.passwordSkips;
        runs.nameTooLong = runs.nameTooLong || (code == pkunzipcode::Warning && report.onlyNameTooLong());
        if (code != pkunzipcode::Interrupted) {
            if (facts.centralRead) {
                staged->placeRest(r.exited && r.code == 0);
            } else {
                std::cout << "The archive's directory cannot be read: nothing restored.\n";
                if (code == pkunzipcode::Ok) code = pkunzipcode::BadZip;
            }
            std::error_code e3;
            for (const auto& left : fs::directory_iterator(stageDir, e3)) fs::remove_all(left.path(), e3);
        }
        if (code != pkunzipcode::Ok && runs.result == pkunzipcode::Ok) runs.result = code;
        if (code == pkunzipcode::DiskFull || code == pkunzipcode::Interrupted ||
            code == pkunzipcode::BadZip || code == pkunzipcode::Truncated) {
            runs.cut = true;
            break;
        }
    }
    return runs;
}

// The exit code of a restore from what unzip's runs gave and what placing the members found.
int restoreCode(const UnzipRuns& runs, const RestoreTally& tally, int unreadable) {
    const MoveResult& m = tally.placed;
    int result = runs.result;
    // Passwords: members a wrong password fails on are never restored. Nothing restored for
    // that reason gives 11, some members restored 1.
    bool passwordTrouble = tally.passwordFailed > 0 || runs.passwordSkips;
    if (passwordTrouble && tally.crcFailed == 0 &&
        (result == pkunzipcode::Ok || result == pkunzipcode::Warning || result == 2 ||
         result == pkunzipcode::NothingDone || result == 5))
        result = m.moved > 0 ? pkunzipcode::Warning : pkunzipcode::NothingDone;
    if (tally.crcFailed > 0 && (result == pkunzipcode::Ok || result == pkunzipcode::Warning)) result = 2;
    if (m.failed > 0 && result == pkunzipcode::Ok)
        result = m.lastErrno == ENOSPC ? pkunzipcode::DiskFull : 2;
    // Existing files kept (without overwrite), links and names not taken over, names too long:
    // a warning; files not newer than the existing ones are what "only newer" asked for.
    if ((m.kept > 0 || m.refused > 0 || m.tooLong > 0 || runs.nameTooLong) && result == pkunzipcode::Ok)
        result = pkunzipcode::Warning;
    // Members in a method unzip cannot read: the others are restored, the archive is in error.
    if (unreadable > 0 &&
        (result == pkunzipcode::Ok || result == pkunzipcode::Warning || result == pkunzipcode::NothingDone))
        result = pkunzipcode::BadZip;
    return result;
}

// Restores the members asked for (every member when none is named) into the destination: unzip and the own engine
// write into a staging directory of ours inside it; only complete, checked members are then
// moved into place.
int restoreMembers(const PkunzipRequest& req, const fs::path& archive, const std::string& password,
                   const ZipFacts& facts, const AesMembers& aes, bool encNoPw,
                   const std::vector<std::string>& names) {
    const Destination destination = destinationOf(req.destination);
    if (auto refused = refuseDestination(kPkunzip, destination)) return *refused;
    const fs::path& dest = destination.path;
    const bool junk = !req.directories;
    std::set<std::string> nameSet(names.begin(), names.end());

    std::optional<StagingDir> stage;
    stage.emplace(dest, "pkunzip");
    if (!stage->ok()) return stagingRefused(kPkunzip, destination, stage->error());
    std::error_code ec;
    fs::path archiveAbs = fs::absolute(archive, ec);

    std::vector<std::string> base = unzipOptionsFor(req);
    std::vector<std::vector<std::string>> chunks = literalNameChunks(aes.forUnzip(facts, names), kNamesPerCall);
    if (chunks.empty()) chunks.emplace_back();
    if (aes.coverAll(facts, nameSet)) chunks.clear();   // every member asked for is AES
    Existing existing = req.newer ? Existing::IfNewer : req.overwrite ? Existing::Replace : Existing::Keep;
    DestinationWriter out(dest, existing);
    StagedRestore staged(stage->path(), facts, junk, nameSet, &out);
    // Members unzip is not given (each named now), and directories only by their MS-DOS
    // attribute, which would become empty files.
    std::vector<std::string> excluded;
    if (facts.centralRead) excluded = staged.leaveOut();
    if (facts.centralRead) staged.makeDirectories();
    if (facts.centralRead) aes.appendExclusions(&excluded);
    std::int64_t total = 0;
    for (const ZipEntry& e : facts.entries)
        if (nameSet.empty() || selectedByName(e, nameSet)) total += std::int64_t(e.size);
    // The own engine writes here, unzip in its process.
    std::optional<StatusLine> status(std::in_place, "Restored", total,
                                     [] { return bytesWrittenBySelf() + bytesWrittenByChildren(); });
    staged.restoreAes(aes, archiveAbs, password);
    if (facts.centralRead) {
        staged.extractOwn(archiveAbs, password);
        if (interrupted()) dieOfInterrupt();
        // unzip is given only what is left, by name; nothing left, no unzip.
        std::vector<std::string> left;
        chunks = staged.leftForUnzip(&left) ? literalNameChunks(left, kNamesPerCall)
                                            : std::vector<std::vector<std::string>>{};
        // Named one by one, unzip needs no exclusions (one it does not meet among the names
        // would be a "not matched" and its code 11).
        excluded.clear();
    }
    RestoreTally& tally = staged.tally;
    const UnzipRuns runs =
        runUnzipChunks(chunks, base, excluded, archiveAbs, password, facts, encNoPw, stage->path(), &staged);
    if (facts.centralRead && !runs.cut) staged.nameTheRest();
    for (const std::string& link : out.finish()) {
        reportNotPlaced(link, Placed::LinkOutside, &tally.placed);
        --tally.placed.moved;
    }
    status.reset();
    stage.reset();
    const MoveResult& m = tally.placed;
    if (m.failed > 0 && isWriteProtectError(m.lastErrno)) endWriteProtected(destination.text, m.lastErrno);
    const int result = restoreCode(runs, tally, staged.unreadable);
    if (m.kept > 0 && existing == Existing::Keep)
        std::cout << m.kept << " existing file(s) kept; -o overwrites them.\n";
    return result;
}

}  // namespace

int runPkunzip(std::string_view tail) {
    announce(kPkunzip);
    PkunzipRequest req = parsePkunzip(tail);
    if (auto refused = refuseRequest(kPkunzip, req.error, req.password)) return *refused;
    const std::string password = req.password.value_or("");
    int code = 0;
    std::optional<fs::path> found = findArchive(kPkunzip, req.archive, &code);
    if (!found) return code;

    std::optional<PrivateDir> joinDir;   // holds the joined volume set while the run lasts
    fs::path archive = *found;
    if (auto c = joinVolumes(&archive, &joinDir)) return *c;

    if (req.writeList) return writeMemberList(archive, *req.writeList);

    ZipFacts facts = readZipFacts(archive);
    bool encNoPw = password.empty() && facts.anyEncrypted();
    const AesMembers aes(archive, facts);
    if (req.test) return testArchive(req, archive, password, facts, aes, encNoPw);

    std::vector<std::string> names;
    if (auto c = namesAsked(req, &names)) return *c;
    return restoreMembers(req, archive, password, facts, aes, encNoPw, names);
}

}  // namespace dosprogs
