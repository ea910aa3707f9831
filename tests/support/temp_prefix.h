#pragma once
// A fresh prefix in a temporary directory for one test (or fixture): created with
// plat::ensurePrefix, the DOS world reset to drive C: at its root, removed afterwards.
#include <filesystem>
#include <initializer_list>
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

    // ---- DOS paths, as the DOS world resolves them ----------------------------------------
    std::filesystem::path host(const std::string& dosPath) const;
    bool exists(const std::string& dosPath) const;
    std::string read(const std::string& dosPath) const;
    // Writes a file, creating its directories.
    void write(const std::string& dosPath, const std::string& content) const;
    void mkdir(const std::string& dosPath) const;
    // The whole content of a host file ("" when it cannot be read).
    static std::string readHost(const std::filesystem::path& hostPath);

    // ---- the fake archiver (tests/support/fake_archiver.cpp) ---------------------------------
    // Puts the fake archiver into "c:\fake\" under each of `programs` ("pkunzip", "arj", ...)
    // and has it log to the prefix; returns "c:\fake\". The TVN_FAKE_* variables are cleared
    // when the prefix goes.
    std::string useFakeArchiver(std::initializer_list<const char*> programs) const;
    std::string fakeLog() const;   // the command tail it was given last
    bool fakeRan() const;

private:
    std::filesystem::path root_;
    std::string previousPrefix_;
    bool hadPrevious_ = false;
};

}  // namespace testsupport
