#include "arj.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "dosexec/critical_error.h"
#include "dospaths.h"
#include "platform/dospath.h"
#include "spawn.h"

namespace dosprogs {

namespace {

const std::vector<SwitchSpec>& arjSwitches() {
    static const std::vector<SwitchSpec> t = {{'g', ValueKind::Rest}, {'u', ValueKind::None}};
    return t;
}

// DOS critical error "write-protected disk".
constexpr int kWriteProtected = 0;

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
    setInterruptExitCode(-1);
    ExtractRequest req = parseArj(tail);
    std::cout << "ARJ (Debian arj)\n";
    if (!req.error.empty()) {
        std::cout << req.error << "\n";
        return arjcode::BadSwitch;
    }
    if (!req.unknownSwitches.empty()) {
        std::cout << "Unknown switch: " << req.unknownSwitches.front() << "\n";
        return arjcode::BadSwitch;
    }
    HostPath arch = toHost(req.archive);
    std::error_code ec;
    if (!arch.exists() && fs::path(req.archive).extension().empty()) {
        HostPath withExt = toHost(req.archive + ".arj");
        if (withExt.exists()) arch = withExt;
    }
    if (!arch.exists() || !fs::is_regular_file(arch.path, ec)) {
        std::cout << "Can't find " << req.archive << "\n";
        return arjcode::NotFound;
    }
    fs::path dest = req.destination.empty() ? plat::DosWorld::instance().currentHostDirectory()
                                            : toHost(req.destination).path;
    int why = prepareDestination(dest);
    if (why != 0) {
        std::cout << "Can't write to " << (req.destination.empty() ? dest.string() : req.destination)
                  << ": " << std::strerror(why) << "\n";
        if (isWriteProtectError(why)) dosexec::exitWithCriticalError(kWriteProtected);
        return why == ENOSPC ? arjcode::DiskFull : arjcode::Fatal;
    }

    bool terminal = haveTerminal();
    ToolResult r;
    MoveResult m;
    {
        // arj extracts into a staging directory inside the destination; the files are then
        // moved in one by one (no link followed, none taken over that leads outside). The
        // response file holds the password: it goes as soon as arj has ended, and the staging
        // directory with it, before any way out that skips destructors (the critical error
        // below ends by a signal).
        PrivateDir stage(dest, "arj");
        if (!stage.ok()) {
            int e = stage.error();
            std::cout << "Can't write to " << dest.string() << ": " << std::strerror(e) << "\n";
            if (isWriteProtectError(e)) dosexec::exitWithCriticalError(kWriteProtected);
            return e == ENOSPC ? arjcode::DiskFull : arjcode::Fatal;
        }
        {
            PrivateDir priv;
            if (!priv.ok()) {
                std::cout << "Cannot make a private directory: " << std::strerror(priv.error()) << "\n";
                return arjcode::Fatal;
            }
            fs::path resp = priv.path() / "arj.rsp";
            {
                int fd = ::open(resp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0) {
                    std::cout << "Cannot write the response file: " << std::strerror(errno) << "\n";
                    return arjcode::Fatal;
                }
                std::string text;
                // The staging directory is empty: arj finds no existing file there; questions
                // about those are asked while the files are moved in.
                for (const auto& l : arjResponseLines(req, arch.path.string(), stage.path().string() + "/", terminal))
                    text += l + "\n";
                bool written = writeAll(fd, text.data(), text.size());
                ::close(fd);
                if (!written) {
                    std::cout << "Cannot write the response file.\n";
                    return arjcode::Fatal;
                }
            }
            ToolCall c;
            c.program = "arj";
            c.args = {"@" + resp.string()};
            c.unsetEnv = {"ARJ_SW"};
            c.cwd = stage.path().string();
            if (terminal) {
                c.input = ToolCall::Input::Inherit;   // arj may ask for a password there
            } else {
                c.input = ToolCall::Input::Null;
                c.newSession = true;
            }
            r = runTool(c);
        }
        if (r.started && r.exited && r.code != arjcode::UserBreak) {
            Existing existing = req.newer ? Existing::IfNewer : terminal ? Existing::Ask : Existing::Keep;
            m = moveExtracted(stage.path(), dest, req.command == 'e', existing);
        }
    }
    if (!r.started) {
        std::cout << "Cannot run arj: " << std::strerror(r.startErrno) << "\n";
        return arjcode::Fatal;
    }
    if (!r.exited) return r.signal == SIGINT ? (dieOfInterrupt(), 0) : arjcode::Fatal;
    if (r.code == arjcode::UserBreak) dieOfInterrupt();
    if (r.code == arjcode::Fatal && ::access(dest.c_str(), W_OK) != 0 && isWriteProtectError(errno))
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
