#pragma once
// A tree of real files of this machine for the benchmarks: what a home directory or a program
// folder holds (compressible text, programs, libraries that barely compress), copied below
// `dst` until about `mb` MB (2^20 bytes) are there, 200 files to a directory, each named by its
// number and its own name (no two alike). Only regular files that can be read are taken: links,
// sockets, devices and files that cannot be opened are skipped. The copies can be read and
// written by their owner whatever the original allowed (no set-user-ID copies). Returns the
// number of files copied.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

inline std::size_t copyRealFiles(const std::filesystem::path& dst, std::uint64_t mb) {
    namespace fs = std::filesystem;
    std::uint64_t left = mb << 20;
    std::size_t n = 0;
    for (const char* from : {"/usr/lib/x86_64-linux-gnu", "/usr/share/doc", "/usr/bin", "/usr/lib", "/usr/share"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator() && left > 0; it.increment(ec)) {
            if (ec) break;
            std::error_code e2;
            // symlink_status: a link is a link, whatever it points to.
            if (!fs::is_regular_file(it->symlink_status(e2)) || e2) continue;
            const std::uint64_t size = it->file_size(e2);
            if (e2 || size == 0 || size > left + (1u << 20)) continue;
            const fs::path d = dst / ("d" + std::to_string(n / 200));
            fs::create_directories(d, e2);
            const fs::path to = d / (std::to_string(n) + "-" + it->path().filename().string());
            if (!fs::copy_file(it->path(), to, e2) || e2) {
                fs::remove(to, e2);
                continue;
            }
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read, e2);
            ++n;
            left -= std::min(left, size);
        }
        if (left == 0) break;
    }
    return n;
}

}  // namespace bench
