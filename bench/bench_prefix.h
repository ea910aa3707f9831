#pragma once
// A prefix of its own for a benchmark, in a fresh directory below `base` (the temporary
// directory by default): made, the DOS world reset to it. Returns its root, or nothing (after a
// message) when it cannot be made. The caller removes it.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dospath.h"
#include "platform/prefix.h"

namespace bench {

inline std::optional<std::filesystem::path> MakeBenchPrefix(
    const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string tmpl = (base / "tvnbench.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror(tmpl.c_str());
        return std::nullopt;
    }
    plat::setPrefixRoot(tmpl);
    std::string err;
    if (!plat::ensurePrefix(&err)) {
        std::fprintf(stderr, "prefix: %s\n", err.c_str());
        return std::nullopt;
    }
    plat::DosWorld::instance().reset();
    return std::filesystem::path(tmpl);
}

}  // namespace bench
