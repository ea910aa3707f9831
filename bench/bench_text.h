#pragma once
// Generated files for the benchmarks: text that compresses roughly as real documents do
// (neither all zeros nor random), the same bytes for the same seed.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

inline void fillFile(const std::filesystem::path& p, std::uint64_t bytes, std::uint64_t seed) {
    static const char* words[] = {"backup ", "archive ", "tolvane ", "file ", "disk ", "zip ",
                                  "data\r\n", "0x3f27 ", "letter ", "report "};
    std::ofstream f(p, std::ios::binary);
    std::string block;
    std::uint64_t x = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    while (bytes > 0) {
        block.clear();
        while (block.size() < 65536) {
            x ^= x << 13; x ^= x >> 7; x ^= x << 17;
            if (x % 5 == 0) block += char('a' + x % 26), block += char('A' + (x >> 8) % 26);
            else block += words[x % 10];
        }
        const std::uint64_t n = std::min<std::uint64_t>(bytes, block.size());
        f.write(block.data(), std::streamsize(n));
        bytes -= n;
    }
}

}  // namespace bench
