#include "infozip.h"

#include "dosargs.h"
#include "toolreports.h"

namespace dosprogs {

namespace {

const char* kUtf8Locale = "LC_ALL=C.UTF-8";

}  // namespace

std::optional<std::string> passwordOptionValue(const std::string& password) {
    if (passwordRefusal(password, password)) return std::nullopt;
    return "-P \"" + password + "\"";
}

ToolCall zipCall(std::vector<std::string> args, const std::string& password) {
    ToolCall c;
    c.program = "zip";
    c.args = std::move(args);
    c.setEnv = {kUtf8Locale};
    // ZIPOPT is always set by us: a user's own ZIPOPT must not change what zip does here.
    std::string opt;
    if (!password.empty()) opt = passwordOptionValue(password).value_or("");
    c.setEnv.push_back("ZIPOPT=" + opt);
    c.unsetEnv = {"ZIP"};
    c.newSession = true;
    return c;
}

ToolCall unzipCall(std::vector<std::string> args, const std::string& password) {
    ToolCall c;
    c.program = "unzip";
    c.args = std::move(args);
    c.setEnv = {kUtf8Locale};
    std::string opt;
    if (!password.empty()) opt = passwordOptionValue(password).value_or("");
    c.setEnv.push_back("UNZIP=" + opt);
    c.unsetEnv = {"UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"};
    c.newSession = true;
    return c;
}

ToolCall zipinfoCall(std::vector<std::string> args) {
    ToolCall c;
    c.program = "zipinfo";
    c.args = std::move(args);
    c.setEnv = {kUtf8Locale, "ZIPINFO=", "UNZIP="};
    c.unsetEnv = {"ZIPINFOOPT", "UNZIPOPT"};
    c.newSession = true;
    return c;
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
    ToolCall c = unzipCall({showOutput ? "-tq" : "-tqq", archive}, password);
    if (!showOutput) c.output = ToolCall::Output::Discard;
    ToolResult r = runTool(c);
    if (!r.started || !r.exited) return -1;
    return r.code;
}

}  // namespace dosprogs
