#include "infozip.h"

#include "aesmembers.h"
#include "dosargs.h"
#include "toolreports.h"

namespace dosprogs {

namespace {

const char* kUtf8Locale = "LC_ALL=C.UTF-8";

// One of Info-ZIP's tools in a session of its own, with UTF-8 names, the entries `setEnv`
// added to its environment and the names `unsetEnv` taken out of it.
ToolCall infoZipCall(const char* program, std::vector<std::string> args, std::vector<std::string> setEnv,
                     std::vector<std::string> unsetEnv) {
    ToolCall c;
    c.program = program;
    c.args = std::move(args);
    c.setEnv = {kUtf8Locale};
    c.setEnv.insert(c.setEnv.end(), setEnv.begin(), setEnv.end());
    c.unsetEnv = std::move(unsetEnv);
    c.newSession = true;
    return c;
}

// The option variable's entry: always set by us, so that a user's own cannot change what the
// tool does here; it holds the password when there is one.
std::string optionEntry(const char* name, const std::string& password) {
    std::string opt;
    if (!password.empty()) opt = passwordOptionValue(password).value_or("");
    return std::string(name) + "=" + opt;
}

}  // namespace

std::optional<std::string> passwordOptionValue(const std::string& password) {
    if (passwordRefusal(password, password)) return std::nullopt;
    return "-P \"" + password + "\"";
}

ToolCall zipCall(std::vector<std::string> args, const std::string& password) {
    ToolCall c = infoZipCall("zip", std::move(args), {optionEntry("ZIPOPT", password)}, {"ZIP"});
    c.tempPrefix = "zi";   // zip's temporary archive: "zi" and six letters or digits
    return c;
}

ToolCall unzipCall(std::vector<std::string> args, const std::string& password) {
    return infoZipCall("unzip", std::move(args), {optionEntry("UNZIP", password)},
                       {"UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"});
}

ToolCall zipinfoCall(std::vector<std::string> args) {
    return infoZipCall("zipinfo", std::move(args), {"ZIPINFO=", "UNZIP="}, {"ZIPINFOOPT", "UNZIPOPT"});
}

std::string unzipLiteral(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '[' || c == '*' || c == '?' || (i == 0 && c == '-')) {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

MemberList listMembers(const std::string& archive) {
    MemberList ml;
    ToolCall c = zipinfoCall({"-1", archive});
    c.output = ToolCall::Output::Capture;
    ToolResult r = runTool(c);
    if (!r.started || !r.exited) return ml;
    ml.code = r.code;
    ml.names = zipinfoNames(r.output);
    return ml;
}

int testArchive(const std::string& archive, const std::string& password, bool showOutput) {
    if (hasAesMembers(archive)) return testArchiveWithAes(archive, password, showOutput);
    ToolCall c = unzipCall({showOutput ? "-tq" : "-tqq", archive}, password);
    if (!showOutput) c.output = ToolCall::Output::Discard;
    ToolResult r = runTool(c);
    if (!r.started || !r.exited) return -1;
    return r.code;
}

}  // namespace dosprogs
