#include "lha.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>

#include "dospaths.h"
#include "spawn.h"
#include "standin.h"

namespace dosprogs {

namespace {

// A destination that cannot be made is a warning, as lhasa's own "cannot write" is.
const StandIn kLha = {.banner = "LHA (lhasa)",
                      .badCommand = lhacode::Fatal,
                      .archiveExtension = ".lzh",
                      .notFoundWords = "Can't find ",
                      .notFound = lhacode::Fatal,
                      .destinationFull = lhacode::Warning,
                      .destinationFailed = lhacode::Warning,
                      .stagingFailed = lhacode::Fatal};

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
    announce(kLha);
    ExtractRequest req = parseLha(tail);
    if (auto refused = refuseRequest(kLha, requestError(req), req.password)) return *refused;
    int code = 0;
    std::optional<fs::path> archive = findArchive(kLha, req.archive, &code);
    if (!archive) return code;
    if (!looksLikeLha(*archive)) {
        std::cout << req.archive << " is not an LHA archive.\n";
        return lhacode::Fatal;
    }
    const Destination dest = destinationOf(req.destination);
    if (auto refused = refuseDestination(kLha, dest)) return *refused;
    StagingDir work(dest.path, "lha");
    if (!work.ok()) return stagingRefused(kLha, dest, work.error());
    ToolCall c;
    c.program = "lha";
    c.args = lhasaArguments(req, archive->string(), work.path().string());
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
    MoveResult m = moveExtracted(work.path(), dest.path, req.command == 'e', existing);
    std::cout << m.moved << " file(s) restored";
    if (m.kept) std::cout << ", " << m.kept << " existing file(s) kept";
    if (m.refused) std::cout << ", " << m.refused << " unsafe name(s) or link(s) left out";
    std::cout << ".\n";
    if (!r.exited) return lhacode::Fatal;
    code = mapExitCode(lhaExitTable(), r.code, lhacode::Fatal);
    if (code == lhacode::Ok && m.failed > 0) code = m.lastErrno == ENOSPC ? lhacode::Warning : lhacode::Fatal;
    if (code == lhacode::Ok && m.tooLong > 0) code = lhacode::Fatal;   // as any file not placed
    return code;
}

}  // namespace dosprogs
