#pragma once
// A temporary prefix with a small tree on drive C: for the list tests.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_prefix.h"

namespace fs = std::filesystem;

class PrefixTest : public ::testing::Test {
protected:
    testsupport::TempPrefix prefix;

    fs::path c(const std::string& rel) const { return prefix.driveC() / rel; }
    void dir(const std::string& rel) const { fs::create_directories(c(rel)); }
    void file(const std::string& rel, const std::string& content = "x") const {
        fs::create_directories(c(rel).parent_path());
        std::ofstream(c(rel), std::ios::binary) << content;
    }
    // A drive whose link points nowhere (a floppy drive without a disk).
    void danglingDrive(char letter) const {
        fs::create_symlink(prefix.root() / "no_such_disk",
                           prefix.root() / "dosdevices" / (std::string(1, letter) + ":"));
    }
};
