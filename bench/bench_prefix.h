#pragma once
// A prefix of its own for one benchmark run: a new directory below `base`, made into a prefix,
// the DOS world on drive C: at its root. Empty (the reason printed) when it cannot be made.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dospath.h"
#include "platform/prefix.h"

inline std::filesystem::path MakeBenchPrefix(
    const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string tmpl = (base / "tvnbench.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror(tmpl.c_str());
        return {};
    }
    plat::setPrefixRoot(tmpl);
    std::string err;
    if (!plat::ensurePrefix(&err)) {
        std::fprintf(stderr, "prefix: %s\n", err.c_str());
        return {};
    }
    plat::DosWorld::instance().reset();
    return tmpl;
}
