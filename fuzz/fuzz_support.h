#pragma once
// What the harnesses share: the input as a file (in memory, or on disk where the code under test
// renames files), a private scratch directory, and the input cut into pieces.
//
// Every harness defines LLVMFuzzerTestOneInput. Built with clang and libFuzzer (the fuzz build)
// it is a fuzzer; built with the normal compiler against replay_main.cpp it replays the corpus
// and the past findings as a test.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {

// Ends the run with a message when a harness finds its own check broken (libFuzzer and the
// replay both take the abort for a finding).
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
#define FUZZ_CHECK(cond) \
    do { if (!(cond)) ::fuzz::fail(#cond); } while (0)

inline bool writeAll(int fd, const void* data, std::size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// The input as an anonymous file in memory; path() names it for code that opens by name.
class MemFile {
public:
    MemFile(const std::uint8_t* data, std::size_t size) {
        fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd_ < 0 || !writeAll(fd_, data, size)) fail("memfd");
        ::lseek(fd_, 0, SEEK_SET);
    }
    ~MemFile() { ::close(fd_); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    int fd() const { return fd_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// A directory of this process, made on first use, removed at exit; in memory (/dev/shm) where
// there is one, so that a writer's fsync costs nothing.
inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path base = ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path(ec);
        std::string tmpl = (base / "tvnfuzz.XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) fail("mkdtemp");
        static std::filesystem::path keep;
        keep = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
        });
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

// Writes the bytes into `file` (replacing it).
inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !writeAll(fd, bytes.data(), bytes.size())) fail("write scratch file");
    ::close(fd);
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each `sep` into at most `most` pieces (the last one keeps the rest).
inline std::vector<std::string_view> pieces(std::string_view text, char sep, std::size_t most) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < most) {
        std::size_t at = text.find(sep);
        if (at == std::string_view::npos) break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    out.push_back(text);
    return out;
}

}  // namespace fuzz
