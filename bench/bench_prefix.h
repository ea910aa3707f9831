#pragma once
// A benchmark's own prefix in a fresh temporary directory, the DOS world on drive C: at its
// root. The caller removes the directory at the end.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dospath.h"
#include "platform/prefix.h"

namespace bench {

// The prefix's root, or nothing (the reason on standard error).
inline std::optional<std::filesystem::path> MakeBenchPrefix(const char* name = "tvnbench") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(name) + ".XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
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
