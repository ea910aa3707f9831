#include "pkunzip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "dosargs.h"
#include "dospaths.h"
#include "infozip.h"
#include "multidisk.h"
#include "platform/dospath.h"
#include "spawn.h"
#include "zipfile.h"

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

bool startsPath(const std::string& t) {
    return hasDrivePrefix(t) || (!t.empty() && (t[0] == '\\' || t[0] == '/'));
}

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

bool isExistingFile(const std::string& dos) {
    HostPath hp = toHost(dos);
    std::error_code ec;
    return hp.exists() && fs::is_regular_file(hp.path, ec);
}

bool isExistingDir(const std::string& dos) {
    HostPath hp = toHost(dos);
    std::error_code ec;
    return hp.exists() && fs::is_directory(hp.path, ec);
}

bool looksLikeDir(const std::string& s) {
    return (!s.empty() && (s.back() == '\\' || s.back() == '/')) || isExistingDir(s) ||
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
        bool hadPassword = false;
        for (const auto& sw : parseSwitchWord(t, pkunzipSwitches())) {
            if (!applySwitch(sw, &req) && req.error.empty())
                req.error = std::string("Unknown switch: -") + sw.letter + sw.value;
            if (sw.letter == 's') hadPassword = true;
        }
        if (!hadPassword || !pos.empty()) continue;
        // Pieces of a password with blanks: the arguments behind it up to the archive.
        std::size_t j = i + 1;
        std::vector<std::size_t> run;
        while (j < tok.size() && !isSwitchWord(tok[j].text) && tok[j].text[0] != '@') run.push_back(j++);
        std::size_t take = 0;
        if (j < tok.size() && isSwitchWord(tok[j].text) && tok[j].text.rfind("-@", 0) != 0) {
            take = run.size();
        } else {
            for (std::size_t k = 0; k < run.size(); ++k)
                if (startsPath(tok[run[k]].text)) {
                    take = k;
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
    auto join = [&](std::size_t a, std::size_t b) {   // positionals [a, b)
        std::string s;
        for (std::size_t k = a; k < b; ++k) {
            if (k > a) s += std::string(tail.substr(tok[pos[k - 1]].end, tok[pos[k]].begin - tok[pos[k - 1]].end));
            s += tok[pos[k]].text;
        }
        return s;
    };
    // The archive: the shortest run of arguments that names an existing file; else up to an
    // argument ending in ".zip" or ".exe"; else the first argument.
    std::size_t archEnd = 0;
    bool found = false;
    for (std::size_t e = 0; e < pos.size() && !found; ++e) {
        if (e > 0 && startsPath(tok[pos[e]].text)) break;
        if (isExistingFile(join(0, e + 1)) || isExistingFile(join(0, e + 1) + ".zip")) {
            archEnd = e;
            found = true;
        }
    }
    if (!found)
        for (std::size_t e = 0; e < pos.size(); ++e) {
            if (e > 0 && startsPath(tok[pos[e]].text)) break;
            if (endsWithNoCase(tok[pos[e]].text, ".zip") || endsWithNoCase(tok[pos[e]].text, ".exe")) {
                archEnd = e;
                break;
            }
        }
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
    std::vector<std::string> o;
    if (!req.directories) o.push_back("-j");
    if (req.newer) {
        o.push_back("-u");
        o.push_back("-o");
    } else if (req.overwrite) {
        o.push_back("-o");
    } else {
        o.push_back("-n");
    }
    return o;
}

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

// What unzip's report says about an extraction run.
bool somethingExtracted(const std::string& output) {
    for (const char* done : {"inflating: ", "extracting: ", "linking: ", "exploding: ", "unshrinking: "})
        if (output.find(done) != std::string::npos) return true;
    return false;
}
bool membersSkippedForPassword(const std::string& output) {
    return output.find("incorrect password") != std::string::npos ||
           output.find("unable to get password") != std::string::npos;
}

// unzip's own code does not always say whether anything was restored: it ends with a warning
// (1) when it only made a directory entry and skipped every file for the password, and with
// "password needed" (5) although the members without a password were restored. PKUNZIP says
// 11 only when nothing was restored, and 1 when some members were skipped.
int adjustForPasswordSkips(int code, const std::string& output) {
    const bool extracted = somethingExtracted(output);
    if (code == pkunzipcode::Warning && !extracted && membersSkippedForPassword(output))
        return pkunzipcode::NothingDone;
    if (code == pkunzipcode::NothingDone && extracted && membersSkippedForPassword(output))
        return pkunzipcode::Warning;
    return code;
}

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

}  // namespace

int runPkunzip(std::string_view tail) {
    setInterruptExitCode(pkunzipcode::Interrupted);
    PkunzipRequest req = parsePkunzip(tail);
    std::cout << "PKUNZIP (Info-ZIP unzip)\n";
    if (!req.error.empty()) {
        std::cout << req.error << "\n";
        return pkunzipcode::BadCommand;
    }
    std::string password = req.password.value_or("");
    if (!password.empty() && !passwordOptionValue(password)) {
        std::cout << "A password holding a double quote cannot be used.\n";
        return pkunzipcode::BadCommand;
    }
    HostPath arch = toHost(req.archive);
    std::error_code ec;
    if ((!arch.exists() || fs::is_directory(arch.path, ec)) &&
        fs::path(req.archive).extension().empty()) {
        HostPath withExt = toHost(req.archive + ".zip");
        if (withExt.exists()) arch = withExt;
    }
    if (!arch.exists() || !fs::is_regular_file(arch.path, ec)) {
        std::cout << "File not found: " << req.archive << "\n";
        return pkunzipcode::NotFound;
    }

    // A volume set made by PKZIP "-&" is joined into one archive first.
    std::optional<PrivateDir> joinDir;
    fs::path archive = arch.path;
    std::vector<fs::path> volumes = neededVolumes(archive);
    if (!volumes.empty()) {
        for (const auto& v : volumes) {
            std::error_code e2;
            if (!fs::is_regular_file(v, e2)) {
                std::cout << "Volume " << v.filename().string() << " is missing: all volumes of "
                          << req.archive << " must be in " << archive.parent_path().string() << "\n";
                return pkunzipcode::Truncated;
            }
        }
        joinDir.emplace();
        if (!joinDir->ok()) {
            std::cout << "Cannot make a temporary directory: " << std::strerror(joinDir->error()) << "\n";
            return pkunzipcode::BadCommand;
        }
        fs::path joined = joinDir->path() / "joined.zip";
        if (!joinVolumeSet(archive, joined)) {
            std::cout << "The volume set could not be read; are all volumes in "
                      << archive.parent_path().string() << "?\n";
            return pkunzipcode::Truncated;
        }
        archive = joined;
    }

    if (req.writeList) return writeMemberList(archive, *req.writeList);

    ZipFacts facts = readZipFacts(archive);
    bool encNoPw = password.empty() && facts.anyEncrypted();
    if (req.test) {
        ToolCall c = unzipCall({"-t", archive.string()}, password);
        return codeOf(runTool(c), true, encNoPw);
    }

    std::vector<std::string> names = req.members;
    for (const auto& l : req.lists) {
        HostPath lf = toHost(l);
        if (!lf.exists() || !readLines(lf.path, &names)) {
            std::cout << "Can't open list file: " << l << "\n";
            return pkunzipcode::NotFound;
        }
    }
    if (!req.lists.empty() && names.empty()) {
        std::cout << "No files named in the list.\n";
        return pkunzipcode::NothingDone;
    }
    fs::path dest = req.destination.empty() ? plat::DosWorld::instance().currentHostDirectory()
                                            : toHost(req.destination).path;
    if (!fs::is_directory(dest, ec)) {
        fs::create_directories(dest, ec);
        if (ec) {
            std::cout << "Can't create " << req.destination << ": " << ec.message() << "\n";
            return ec.value() == ENOSPC ? pkunzipcode::DiskFull : pkunzipcode::BadCommand;
        }
    }
    std::vector<std::string> base = unzipOptionsFor(req);
    std::vector<std::vector<std::string>> chunks = literalNameChunks(names, kNamesPerCall);
    if (chunks.empty()) chunks.emplace_back();
    int result = pkunzipcode::Ok;
    for (const auto& chunk : chunks) {
        std::vector<std::string> args = base;
        args.push_back(archive.string());
        args.insert(args.end(), chunk.begin(), chunk.end());
        args.push_back("-d");
        args.push_back(dest.string());
        ToolCall call = unzipCall(args, password);
        call.output = ToolCall::Output::Tee;
        call.stderrToOutput = true;   // unzip reports skipped members on standard error
        ToolResult r = runTool(call);
        int code = adjustForPasswordSkips(codeOf(r, true, encNoPw), r.output);
        if (code != pkunzipcode::Ok && result == pkunzipcode::Ok) result = code;
        if (code == pkunzipcode::DiskFull || code == pkunzipcode::Interrupted ||
            code == pkunzipcode::BadZip || code == pkunzipcode::Truncated)
            break;
    }
    return result;
}

}  // namespace dosprogs
