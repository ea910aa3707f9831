#pragma once
// LHA: restores LHA archives with lhasa.
//
// Command lines accepted: "x|e <archive> <destdir>\ ". "x" keeps the stored directories, "e"
// drops them. lhasa extracts into a private directory inside the destination; the files are
// then moved in, so that no stored name ("../x", "/x", links) can reach outside it and no
// existing file is replaced without the user's yes on the terminal.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "arcextract.h"
#include "exitmap.h"

namespace dosprogs {

ExtractRequest parseLha(std::string_view tail);

// lhasa's argument vector for extracting `archive` into `into`.
std::vector<std::string> lhasaArguments(const ExtractRequest& req, const std::string& archive,
                                        const std::string& into);

// True when the file holds an LHA header in its first 64 KB (a self-extractor included).
bool looksLikeLha(const std::filesystem::path& file);

const std::vector<CodeRow>& lhaExitTable();

namespace lhacode {
inline constexpr int Ok = 0, Warning = 1, Fatal = 2;
}

int runLha(std::string_view tail);

}  // namespace dosprogs
