#pragma once
// Calls of Info-ZIP's zip, unzip and zipinfo as the stand-ins make them: UTF-8 names, the
// password only in the environment variable the tool reads (ZIPOPT, UNZIP), unzip in a session
// of its own so that it can never wait on a terminal.
#include <optional>
#include <string>
#include <vector>

#include "spawn.h"

namespace dosprogs {

// The environment entry value "-P "<password>"" for ZIPOPT/UNZIP; nothing when the password
// cannot be written there (it holds a double quote or a line end).
std::optional<std::string> passwordOptionValue(const std::string& password);

ToolCall zipCall(std::vector<std::string> args, const std::string& password = {});
ToolCall unzipCall(std::vector<std::string> args, const std::string& password = {});
ToolCall zipinfoCall(std::vector<std::string> args);

// Escapes a literal member name for unzip's and zipinfo's patterns: "[", "*", "?" become
// "[[]", "[*]", "[?]"; a leading "-" becomes "[-]" so that it is never read as an option.
std::string unzipLiteral(const std::string& name);

// The names of an archive's members (zipinfo -1); directory entries end in "/".
struct MemberList {
    int code = -1;     // zipinfo's exit code (-1: could not run)
    std::vector<std::string> names;
};
MemberList listMembers(const std::string& archive);

// Tests an archive with unzip (password through UNZIP). Returns unzip's exit code, -1 when it
// could not run.
int testArchive(const std::string& archive, const std::string& password, bool showOutput);

}  // namespace dosprogs
