#include "lha.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "dosexec/critical_error.h"
#include "dospaths.h"
#include "platform/dospath.h"
#include "spawn.h"

namespace dosprogs {

namespace {

constexpr int kWriteProtected = 0;

}  // namespace

ExtractRequest parseLha(std::string_view tail) {
    return parseExtractLine(tail, {".lzh", ".lha", ".exe"}, {});
}

std::vector<std::string> lhasaArguments(const ExtractRequest& req, const std::string& archive,
                                        const std::string& into) {
    std::string cmd = "-x";
    if (req.command == 'e') cmd += "i";   // lhasa's own "e" keeps paths; "i" drops them
    // The staging directory is ours: a later member of the same name replaces an earlier one
    // there, as it would in the destination, instead of a question nobody can answer.
    cmd += "f";
    cmd += "w=" + into;
    return {cmd, archive};
}

bool looksLikeLha(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string buf(65536, '\0');
    in.read(buf.data(), std::streamsize(buf.size()));
    buf.resize(std::size_t(in.gcount()));
    for (std::size_t i = 2; i + 5 <= buf.size(); ++i)
        if (buf[i] == '-' && buf[i + 1] == 'l' && (buf[i + 2] == 'h' || buf[i + 2] == 'z') &&
            buf[i + 4] == '-')
            return true;
    return false;
}

const std::vector<CodeRow>& lhaExitTable() {
    static const std::vector<CodeRow> t = {
        {0, 0, lhacode::Ok, "done"},
        {1, 1, lhacode::Warning, "CRC error, archive cut short, or disk full"},
        {255, 255, lhacode::Fatal, "archive missing or unreadable"},
    };
    return t;
}

int runLha(std::string_view tail) {
    setInterruptExitCode(-1);
    ExtractRequest req = parseLha(tail);
    std::cout << "LHA (lhasa)\n";
    if (!req.error.empty() || !req.unknownSwitches.empty()) {
        std::cout << (req.error.empty() ? "Unknown switch: " + req.unknownSwitches.front() : req.error)
                  << "\n";
        return lhacode::Fatal;
    }
    HostPath arch = toHost(req.archive);
    std::error_code ec;
    if (!arch.exists() && fs::path(req.archive).extension().empty()) {
        HostPath withExt = toHost(req.archive + ".lzh");
        if (withExt.exists()) arch = withExt;
    }
    if (!arch.exists() || !fs::is_regular_file(arch.path, ec)) {
        std::cout << "Can't find " << req.archive << "\n";
        return lhacode::Fatal;
    }
    if (!looksLikeLha(arch.path)) {
        std::cout << req.archive << " is not an LHA archive.\n";
        return lhacode::Fatal;
    }
    fs::path dest = req.destination.empty() ? plat::DosWorld::instance().currentHostDirectory()
                                            : toHost(req.destination).path;
    int why = prepareDestination(dest);
    if (why != 0) {
        std::cout << "Can't write to " << (req.destination.empty() ? dest.string() : req.destination)
                  << ": " << std::strerror(why) << "\n";
        if (isWriteProtectError(why)) dosexec::exitWithCriticalError(kWriteProtected);
        return lhacode::Warning;
    }
    PrivateDir work(dest, "lha");
    if (!work.ok()) {
        std::cout << "Can't write to " << dest.string() << ": " << std::strerror(work.error()) << "\n";
        if (isWriteProtectError(work.error())) dosexec::exitWithCriticalError(kWriteProtected);
        return work.error() == ENOSPC ? lhacode::Warning : lhacode::Fatal;
    }
    ToolCall c;
    c.program = "lha";
    c.args = lhasaArguments(req, arch.path.string(), work.path().string());
    c.input = ToolCall::Input::Null;   // the private directory is empty: lhasa has nothing to ask
    c.newSession = true;
    c.output = ToolCall::Output::Discard;   // it names the private directory; we list the files
    ToolResult r = runTool(c);
    if (!r.started) {
        std::cout << "Cannot run lha: " << std::strerror(r.startErrno) << "\n";
        return lhacode::Fatal;
    }
    if (!r.exited && r.signal == SIGINT) dieOfInterrupt();
    Existing existing = req.newer ? Existing::IfNewer : Existing::Ask;
    MoveResult m = moveExtracted(work.path(), dest, req.command == 'e', existing);
    std::cout << m.moved << " file(s) restored";
    if (m.kept) std::cout << ", " << m.kept << " existing file(s) kept";
    if (m.refused) std::cout << ", " << m.refused << " unsafe name(s) or link(s) left out";
    std::cout << ".\n";
    if (!r.exited) return lhacode::Fatal;
    int code = mapExitCode(lhaExitTable(), r.code, lhacode::Fatal);
    if (code == lhacode::Ok && m.failed > 0) code = m.lastErrno == ENOSPC ? lhacode::Warning : lhacode::Fatal;
    if (code == lhacode::Ok && m.tooLong > 0) code = lhacode::Fatal;   // as any file not placed
    return code;
}

}  // namespace dosprogs
