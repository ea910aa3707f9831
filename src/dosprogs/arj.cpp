#include "arj.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "dosexec/critical_error.h"
#include "dospaths.h"
#include "spawn.h"
#include "standin.h"

namespace dosprogs {

namespace {

const std::vector<SwitchSpec>& arjSwitches() {
    static const std::vector<SwitchSpec> t = {{'g', ValueKind::Rest}, {'u', ValueKind::None}};
    return t;
}

const StandIn kArj = {.banner = "ARJ (Debian arj)",
                      .badCommand = arjcode::BadSwitch,
                      .archiveExtension = ".arj",
                      .notFoundWords = "Can't find ",
                      .notFound = arjcode::NotFound,
                      .destinationFull = arjcode::DiskFull,
                      .destinationFailed = arjcode::Fatal,
                      .stagingFailed = arjcode::Fatal};

}  // namespace

ExtractRequest parseArj(std::string_view tail) {
    return parseExtractLine(tail, {".arj", ".a01", ".exe"}, arjSwitches());
}

std::vector<std::string> arjResponseLines(const ExtractRequest& req, const std::string& archive,
                                          const std::string& destination, bool terminal) {
    std::vector<std::string> l = {"-@", std::string(1, req.command)};
    if (req.password && !req.password->empty()) l.push_back("-g" + *req.password);
    l.push_back("-jyc");   // create directories without asking
    if (req.newer) {
        l.push_back("-u");
        l.push_back("-jyo");   // newer files replace older ones without asking
    } else if (!terminal) {
        l.push_back("-n");     // nobody to ask: existing files are kept
    }
    l.push_back(archive);
    l.push_back(destination);
    return l;
}

const std::vector<CodeRow>& arjExitTable() {
    static const std::vector<CodeRow> t = {
        {0, 0, arjcode::Ok, "done"},
        {1, 1, arjcode::Warning, "nothing extracted, or an encrypted file skipped"},
        {2, 2, arjcode::Fatal, "fatal error"},
        {3, 3, arjcode::CrcError, "CRC error or wrong password"},
        {4, 4, 4, "ARJ-SECURITY error"},
        {5, 5, arjcode::DiskFull, "disk full"},
        {6, 6, arjcode::NotFound, "archive not found"},
        {7, 7, arjcode::BadSwitch, "bad switch"},
        {8, 8, 8, "out of memory"},
        {9, 9, 9, "not an ARJ archive"},
        {10, 10, 10, "XMS memory error"},
    };
    return t;
}

int runArj(std::string_view tail) {
    announce(kArj);
    ExtractRequest req = parseArj(tail);
    if (auto refused = refuseRequest(kArj, requestError(req), req.password)) return *refused;
    int code = 0;
    std::optional<fs::path> archive = findArchive(kArj, req.archive, &code);
    if (!archive) return code;
    const Destination dest = destinationOf(req.destination);
    if (auto refused = refuseDestination(kArj, dest)) return *refused;

    bool terminal = haveTerminal();
    ToolResult r;
    MoveResult m;
    {
        // arj extracts into a staging directory inside the destination; the files are then
        // moved in one by one (no link followed, none taken over that leads outside). The
        // response file holds the password: it has no name (arj reads it as /dev/fd/N), so it
        // is never in any directory and goes with the last of arj and us, however we end. The
        // staging directory goes before any way out that skips destructors (the critical error
        // below ends by a signal).
        StagingDir stage(dest.path, "arj");
        if (!stage.ok()) return stagingRefused(kArj, dest, stage.error());
        {
            std::string text;
            // The staging directory is empty: arj finds no existing file there; questions
            // about those are asked while the files are moved in.
            for (const auto& l : arjResponseLines(req, archive->string(), stage.path().string() + "/", terminal))
                text += l + "\n";
            const int resp = unnamedFile(text);
            if (resp < 0) {
                std::cout << "Cannot write the response file: " << std::strerror(errno) << "\n";
                return arjcode::Fatal;
            }
            ToolCall c;
            c.program = "arj";
            c.args = {"@/dev/fd/" + std::to_string(resp)};
            c.keepFds = {resp};
            c.unsetEnv = {"ARJ_SW"};
            c.cwd = stage.path().string();
            if (terminal) {
                c.input = ToolCall::Input::Inherit;   // arj may ask for a password there
            } else {
                c.input = ToolCall::Input::Null;
                c.newSession = true;
            }
            r = runTool(c);
            ::close(resp);
        }
        if (r.started && r.exited && r.code != arjcode::UserBreak) {
            Existing existing = req.newer ? Existing::IfNewer : terminal ? Existing::Ask : Existing::Keep;
            m = moveExtracted(stage.path(), dest.path, req.command == 'e', existing);
        }
    }
    if (!r.started) {
        std::cout << "Cannot run arj: " << std::strerror(r.startErrno) << "\n";
        return arjcode::Fatal;
    }
    if (!r.exited) return r.signal == SIGINT ? (dieOfInterrupt(), 0) : arjcode::Fatal;
    if (r.code == arjcode::UserBreak) dieOfInterrupt();
    if (r.code == arjcode::Fatal && ::access(dest.path.c_str(), W_OK) != 0 && isWriteProtectError(errno))
        dosexec::exitWithCriticalError(kWriteProtected);
    // What placing the files found: nothing placed is "nothing extracted" (1); a file that
    // could not be placed beside others that were is an error (2), never success.
    if (r.code == arjcode::Ok) {
        if (m.failed > 0) return m.lastErrno == ENOSPC ? arjcode::DiskFull : arjcode::Fatal;
        if (m.moved == 0 && (m.kept > 0 || m.refused > 0 || m.tooLong > 0)) return arjcode::Warning;
        if (m.tooLong > 0) return arjcode::Fatal;
    }
    return mapExitCode(arjExitTable(), r.code, arjcode::Fatal);
}

}  // namespace dosprogs
