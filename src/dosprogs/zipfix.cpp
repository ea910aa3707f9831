#include "zipfix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <iostream>

#include "dosargs.h"
#include "dospaths.h"
#include "infozip.h"
#include "platform/dospath.h"
#include "spawn.h"
#include "standin.h"
#include "zipfile.h"

namespace dosprogs {

const std::vector<CodeRow>& zipfixExitTable() {
    static const std::vector<CodeRow> t = {
        {0, 0, zipfixcode::Ok, "done"},
        {2, 3, zipfixcode::BadZip, "the archive could not be read"},
        {4, 4, 4, "out of memory"},
        {5, 5, zipfixcode::BadZip, "severe error"},
        {9, 9, zipfixcode::Interrupted, "interrupted"},
        {10, 10, zipfixcode::DiskFull, "temporary file failed"},
        {12, 12, 12, "nothing to do"},
        {13, 13, zipfixcode::BadZip, "missing or empty archive"},
        {14, 14, zipfixcode::DiskFull, "disk full"},
        {15, 15, zipfixcode::CannotCreate, "cannot write pkfixed.zip"},
        {18, 18, zipfixcode::CannotOpen, "cannot open the archive"},
    };
    return t;
}

bool sfxSupportsMethod(int method) { return method == 0 || method == 8; }

std::optional<std::uint64_t> archiveStart(const std::string& bytes) {
    auto u16 = [&](std::size_t at) { return std::uint32_t(std::uint8_t(bytes[at])) |
                                            std::uint32_t(std::uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 22) return std::nullopt;
    const std::size_t lowest = bytes.size() > 22 + 65535 ? bytes.size() - 22 - 65535 : 0;
    std::size_t end = bytes.size() - 22;
    while (bytes.compare(end, 4, "PK\x05\x06", 4) != 0) {
        if (end == lowest) return std::nullopt;
        --end;
    }
    const std::uint64_t entries = u16(end + 10), cdSize = u32(end + 12), cdOffset = u32(end + 16);
    if (cdSize > end || cdOffset > end - cdSize) return std::nullopt;
    const std::uint64_t cdAt = end - cdSize;     // where the central directory really is
    std::uint64_t first = cdOffset, at = cdAt;   // the lowest local header it names
    for (std::uint64_t e = 0; e < entries; ++e) {
        if (at + 46 > end || bytes.compare(at, 4, "PK\x01\x02", 4) != 0) return std::nullopt;
        first = std::min<std::uint64_t>(first, u32(at + 42));
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return cdAt - cdOffset + first;
}

bool hasLocalHeader(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string sig = std::string("PK\x03\x04", 4);
    std::string carry, buf(1 << 16, '\0');
    while (in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        std::string chunk = carry + buf.substr(0, std::size_t(in.gcount()));
        if (chunk.find(sig) != std::string::npos) return true;
        carry = chunk.size() >= 3 ? chunk.substr(chunk.size() - 3) : chunk;
    }
    return false;
}

namespace {

std::string wholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool testsOk(const fs::path& file) {
    ToolCall t = unzipCall({"-t", "-qq", file.string()});
    t.output = ToolCall::Output::Capture;
    t.stderrToOutput = true;
    ToolResult r = runTool(t);
    return r.exited && r.code == 0;
}

// A self-extractor's program stays in front of the repaired archive, its offsets fixed, so
// the repaired program still runs.
bool putStubBack(const std::string& source, const fs::path& fixed) {
    const std::optional<std::uint64_t> start = archiveStart(source);
    if (!start || *start == 0 || *start > source.size()) return true;   // no program in front
    // Only a program is put back; other bytes in front of an archive are damage.
    if (source.compare(0, 4, "\x7f" "ELF") != 0 && source.compare(0, 2, "MZ") != 0) return true;
    const fs::path joined = fixed.parent_path() / "joined.exe";
    {
        std::ofstream o(joined, std::ios::binary);
        o.write(source.data(), std::streamsize(*start));
        std::ifstream in(fixed, std::ios::binary);
        o << in.rdbuf();
        o.flush();
        if (!o) return false;
    }
    ToolResult r = runTool(zipCall({"-A", "-q", joined.string()}));
    if (!r.exited || r.code != 0) return false;
    ::chmod(joined.c_str(), 0755);   // a program again
    std::error_code ec;
    fs::rename(joined, fixed, ec);
    return !ec;
}

int timeoutFor(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    return 120 + int((ec ? 0 : size) / (4 << 20));   // a minute per 240 MB on top of two
}

std::string firstSource(std::string_view tail, std::string* rest, bool* reverse) {
    std::vector<Token> tok = tokenize(tail);
    std::vector<std::size_t> pos;
    for (std::size_t i = 0; i < tok.size(); ++i) {
        if (pos.empty() && (tok[i].text == "-e" || tok[i].text == "-E")) {
            if (reverse) *reverse = true;
            continue;
        }
        pos.push_back(i);
    }
    if (pos.empty()) return {};
    const std::vector<Token> args = pickTokens(tok, pos);
    // The second path (the destination) is the one that starts with a drive letter.
    const std::size_t n = archiveArgumentCount(tail, args, namesFile, {".zip", ".exe"}, hasDrivePrefix);
    if (rest) *rest = joinTokens(tail, args, n, args.size());
    return joinTokens(tail, args, 0, n);
}

}  // namespace

Zip2exeRequest parseZip2exe(std::string_view tail) {
    Zip2exeRequest req;
    req.source = firstSource(tail, &req.destination, &req.reverse);
    while (!req.destination.empty() && req.destination.back() == ' ') req.destination.pop_back();
    if (req.source.empty()) req.error = "No file named.";
    return req;
}

int runPkzipfix(std::string_view tail) {
    announce({.banner = "PKZIPFIX (Info-ZIP zip -FF)", .interruptCode = zipfixcode::Interrupted});
    std::string rest;
    std::string source = firstSource(tail, &rest, nullptr);
    HostPath src = toHost(source);
    std::error_code ec;
    if (source.empty() || !src.exists() || !fs::is_regular_file(src.path, ec)) {
        std::cout << "Can't open " << source << "\n";
        return zipfixcode::CannotOpen;
    }
    if (!hasLocalHeader(src.path)) {
        std::cout << "No files found to fix in " << source << "\n";
        return zipfixcode::Ok;
    }
    fs::path here = plat::DosWorld::instance().currentHostDirectory();
    PrivateDir work(here, "zipfix");
    if (!work.ok()) {
        std::cout << "Can't create pkfixed.zip: " << std::strerror(work.error()) << "\n";
        return work.error() == ENOSPC ? zipfixcode::DiskFull : zipfixcode::CannotCreate;
    }
    fs::path fixed = work.path() / "pkfixed.zip";
    ToolCall c = zipCall({"-FF", src.path.string(), "--out", fixed.string()});
    // zip asks whether this is a single-disk archive, and asks again for ever at end of input.
    c.input = ToolCall::Input::Text;
    c.inputText = "y\ny\ny\ny\n";
    c.timeoutSeconds = timeoutFor(src.path);
    ToolResult r = runTool(c);
    if (!r.started) {
        std::cout << "Cannot run zip: " << std::strerror(r.startErrno) << "\n";
        return zipfixcode::CannotCreate;
    }
    if (r.timedOut) {
        std::cout << "The archive could not be rebuilt.\n";
        return zipfixcode::BadZip;
    }
    if (!r.exited) return zipfixcode::Interrupted;
    if (r.code != 0) return mapExitCode(zipfixExitTable(), r.code, zipfixcode::BadZip);

    // zip -FF keeps a member cut short: test, and drop what fails.
    for (int round = 0; round < 3; ++round) {
        ZipFacts facts = readZipFacts(fixed);
        if (!fs::exists(fixed, ec) || facts.entries.empty()) {
            std::cout << "No files found to fix in " << source << "\n";
            return zipfixcode::Ok;
        }
        ToolCall t = unzipCall({"-t", fixed.string()});
        t.output = ToolCall::Output::Capture;
        t.stderrToOutput = true;
        ToolResult tr = runTool(t);
        if (tr.exited && (tr.code == 0 || tr.code == 1 || tr.code == 82 || tr.code == 5)) break;
        std::vector<std::string> bad = damagedMembers(tr.output);
        if (bad.empty()) {
            std::cout << "The rebuilt archive does not test OK.\n";
            return zipfixcode::BadZip;
        }
        std::string names;
        for (const auto& b : bad) {
            std::cout << "Damaged, left out: " << b << "\n";
            names += b + "\n";
        }
        ToolCall d = zipCall({"-d", "-nw", "-q", fixed.string(), "-@"});
        d.input = ToolCall::Input::Text;
        d.inputText = names;
        ToolResult dr = runTool(d);
        if (!dr.exited || (dr.code != 0 && dr.code != 12)) {
            if (dr.exited && dr.code == 12) break;
            std::cout << "No files found to fix in " << source << "\n";
            return zipfixcode::Ok;   // zip removes an archive left without members
        }
    }
    if (!fs::exists(fixed, ec)) {
        std::cout << "No files found to fix in " << source << "\n";
        return zipfixcode::Ok;
    }
    if (!putStubBack(wholeFile(src.path), fixed)) {
        std::cout << "The program in front of " << source << " could not be put back.\n";
        return zipfixcode::BadZip;
    }
    fs::path out = here / "pkfixed.zip";
    if (::rename(fixed.c_str(), out.c_str()) != 0) {
        std::cout << "Can't create pkfixed.zip: " << std::strerror(errno) << "\n";
        return zipfixcode::CannotCreate;
    }
    std::cout << "Written: pkfixed.zip\n";
    return zipfixcode::Ok;
}

int runZip2exe(std::string_view tail) {
    const StandIn zip2exe = {.banner = "ZIP2EXE (Info-ZIP unzipsfx)",
                             .interruptCode = zip2execode::Interrupted,
                             .badCommand = zip2execode::CannotOpen};
    announce(zip2exe);
    Zip2exeRequest req = parseZip2exe(tail);
    if (auto refused = refuseRequest(zip2exe, req.error, std::nullopt)) return *refused;
    HostPath src = toHost(req.source);
    std::error_code ec;
    if (!src.exists() || !fs::is_regular_file(src.path, ec) || ::access(src.path.c_str(), R_OK) != 0) {
        std::cout << "Can't open " << req.source << "\n";
        return zip2execode::CannotOpen;
    }
    ZipFacts facts = readZipFacts(src.path);
    if (!facts.hasEndRecord || !facts.centralRead) {
        std::cout << req.source << " is not a ZIP file, or it is damaged.\n";
        return zip2execode::NotZip;
    }
    if (!req.reverse)
        for (const auto& e : facts.entries)
            if (!sfxSupportsMethod(e.method)) {
                std::cout << e.name << " is compressed with a method the self-extractor lacks.\n";
                return zip2execode::Unsupported;
            }
    fs::path destDir = req.destination.empty() ? plat::DosWorld::instance().currentHostDirectory()
                                               : toHost(req.destination).path;
    if (!fs::is_directory(destDir, ec)) {
        std::cout << "Can't find " << req.destination << "\n";
        return zip2execode::CannotWrite;
    }
    fs::path out = destDir / (src.path.stem().string() + (req.reverse ? ".zip" : ".exe"));
    PrivateDir work(destDir, "zip2exe");
    if (!work.ok()) {
        std::cout << "Can't write to " << destDir.string() << ": " << std::strerror(work.error()) << "\n";
        return work.error() == ENOSPC ? zip2execode::DiskFull : zip2execode::CannotWrite;
    }
    fs::path tmp = work.path() / (req.reverse ? "out.zip" : "out.exe");
    {
        std::ofstream o(tmp, std::ios::binary);
        if (!req.reverse) {
            std::ifstream stub("/usr/bin/unzipsfx", std::ios::binary);
            if (!stub) {
                std::cout << "The self-extractor stub (unzipsfx) is missing.\n";
                return zip2execode::CannotOpen;
            }
            o << stub.rdbuf();
        }
        std::ifstream in(src.path, std::ios::binary);
        o << in.rdbuf();
        o.flush();
        if (!o) {
            int e = errno;
            std::cout << "Can't write " << out.string() << ": " << std::strerror(e) << "\n";
            return e == ENOSPC ? zip2execode::DiskFull : zip2execode::CannotWrite;
        }
    }
    ToolCall c = zipCall({req.reverse ? "-J" : "-A", "-q", tmp.string()});
    ToolResult r = runTool(c);
    if (r.exited && r.code == 14) return zip2execode::DiskFull;
    if ((!r.exited || r.code != 0) && req.reverse) {
        // A program simply put in front of the archive, its offsets left as they were: the
        // archive begins where the end record says it does.
        const std::string whole = wholeFile(src.path);
        const std::optional<std::uint64_t> start = archiveStart(whole);
        if (start && *start < whole.size()) {
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o.write(whole.data() + *start, std::streamsize(whole.size() - *start));
            o.flush();
            if (o && testsOk(tmp)) r.code = 0;
        }
    }
    if (!r.exited || r.code != 0) {
        std::cout << "The offsets could not be adjusted.\n";
        return zip2execode::BadZip;
    }
    ::chmod(tmp.c_str(), req.reverse ? 0644 : 0755);
    if (::rename(tmp.c_str(), out.c_str()) != 0) {
        std::cout << "Can't write " << out.string() << ": " << std::strerror(errno) << "\n";
        return zip2execode::CannotWrite;
    }
    std::cout << "Written: " << out.filename().string() << "\n";
    return zip2execode::Ok;
}

}  // namespace dosprogs
