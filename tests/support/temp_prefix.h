#pragma once
// A fresh prefix in a temporary directory for one test (or fixture): created with
// plat::ensurePrefix, the DOS world reset to drive C: at its root, removed afterwards.
#include <filesystem>
#include <string>

namespace testsupport {

class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path driveC() const { return root_ / "drive_c"; }
    // Writes a file (creating parent directories) under the prefix root.
    void writeFile(const std::filesystem::path& relative, const std::string& content) const;

private:
    std::filesystem::path root_;
    std::string previousPrefix_;
    bool hadPrevious_ = false;
};

}  // namespace testsupport
