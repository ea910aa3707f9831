// Restore benchmark: archives of generated trees (made by `zip -r -q`) restored by the stand-in
// PKUNZIP ("-d", into an empty directory, as the restore job runs it) against `unzip -q -d` of
// the same archive, in one run, alternating, several rounds. For each tree it prints the
// median time of both and the median ratio with its spread, the median processor time of
// both (steadier than the time on a shared machine), and checks that both
// restores hold the same files. Run by hand:
//   build/bin/restore_bench [rounds] [big-MB] [small-files] [pkunzip program]
// Trees: "big" (compressible files of about 8 MB, big-MB in all) and "small" (small-files files
// of 1 to 10 KB). It ends with 1 when a restore failed or the two differ.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_prefix.h"
#include "dosprogs/spawn.h"
#include "platform/dospath.h"
#include "platform/prefix.h"

namespace fs = std::filesystem;

namespace {

void fillFile(const fs::path& p, std::uint64_t bytes, std::uint64_t seed) {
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
        std::size_t n = std::size_t(std::min<std::uint64_t>(bytes, block.size()));
        f.write(block.data(), std::streamsize(n));
        bytes -= n;
    }
}

double childCpu() {
    struct rusage u {};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall time of one run; `cpu` gets the processor time it and its own children used.
double seconds(const dosprogs::ToolCall& c, bool* ok, double* cpu) {
    const double c0 = childCpu();
    auto t0 = std::chrono::steady_clock::now();
    dosprogs::ToolResult r = dosprogs::runTool(c);
    auto t1 = std::chrono::steady_clock::now();
    *cpu = childCpu() - c0;
    *ok = r.ok();
    if (!r.ok()) std::printf("  %s ended with %d (signal %d): %s\n", c.program.c_str(), r.code, r.signal,
                             r.output.substr(0, 400).c_str());
    return std::chrono::duration<double>(t1 - t0).count();
}

std::vector<std::string> filesBelow(const fs::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) v.push_back(e.path().lexically_relative(dir).generic_string() + ":" +
                                             std::to_string(e.file_size()));
    std::sort(v.begin(), v.end());
    return v;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int bigMb = argc > 2 ? std::atoi(argv[2]) : 256;
    const int smallFiles = argc > 3 ? std::atoi(argv[3]) : 10000;
    const std::string program = argc > 4 ? argv[4] : (plat::binDir() / "pkunzip").string();
    auto root = bench::MakeBenchPrefix();
    if (!root) return 1;
    const fs::path c = plat::DosWorld::instance().driveRoot('c');
    std::printf("restore benchmark: %d rounds, big tree %d MB, small tree %d files\n  PKUNZIP: %s\n", rounds,
                bigMb, smallFiles, program.c_str());
    std::vector<std::pair<std::string, int>> trees = {{"big", bigMb}, {"small", smallFiles}};
    bool allOk = true;
    for (const auto& [name, amount] : trees) {
        const fs::path src = c / ("src-" + name);
        fs::create_directories(src);
        if (name == "big") {
            for (int i = 0; i * 8 < amount; ++i) fillFile(src / ("big" + std::to_string(i) + ".dat"), 8u << 20, std::uint64_t(i + 1));
        } else {
            for (int i = 0; i < amount; ++i) {
                fs::path d = src / ("d" + std::to_string(i / 500));
                if (i % 500 == 0) fs::create_directories(d);
                fillFile(d / ("f" + std::to_string(i) + ".txt"), 1024 + std::uint64_t(i * 7919) % 9216, std::uint64_t(i + 7));
            }
        }
        const std::string zipName = name + ".zip";
        dosprogs::ToolCall z;
        z.program = "zip";
        z.args = {"-qr", (c / zipName).string(), "."};
        z.cwd = src.string();
        z.setEnv = {"ZIPOPT="};
        bool ok = false;
        double cpu = 0;
        seconds(z, &ok, &cpu);
        if (!ok) return 1;
        std::vector<double> tPk, tUz, ratio, cpuPk, cpuUz;
        for (int r = 0; r < rounds; ++r) {
            const fs::path outPk = c / "out-pk", outUz = c / "out-uz";
            fs::remove_all(outPk);
            fs::remove_all(outUz);
            fs::create_directories(outPk);
            fs::create_directories(outUz);
            dosprogs::ToolCall pk;
            pk.program = program;
            plat::DosWorld& w = plat::DosWorld::instance();
            pk.setEnv = w.exportEnvironment();
            pk.setEnv.push_back("TOLVANE_CMDLINE=-d c:\\" + zipName + " c:\\out-pk\\");
            pk.cwd = c.string();
            pk.output = dosprogs::ToolCall::Output::Capture;
            pk.stderrToOutput = true;
            pk.newSession = true;
            dosprogs::ToolCall uz;
            uz.program = "unzip";
            uz.args = {"-q", "-d", outUz.string(), (c / zipName).string()};
            uz.output = dosprogs::ToolCall::Output::Capture;
            uz.stderrToOutput = true;
            bool okPk = false, okUz = false;
            double a, b, ca = 0, cb = 0;
            if (r % 2 == 0) {
                a = seconds(pk, &okPk, &ca);
                b = seconds(uz, &okUz, &cb);
            } else {
                b = seconds(uz, &okUz, &cb);
                a = seconds(pk, &okPk, &ca);
            }
            cpuPk.push_back(ca);
            cpuUz.push_back(cb);
            if (!okPk || !okUz) allOk = false;
            if (r == 0 && filesBelow(outPk) != filesBelow(outUz)) {
                std::printf("  %s: the restores differ\n", name.c_str());
                allOk = false;
            }
            tPk.push_back(a);
            tUz.push_back(b);
            ratio.push_back(a / b);
        }
        std::sort(ratio.begin(), ratio.end());
        std::printf("%-6s PKUNZIP %.3f s, unzip -q %.3f s, ratio median %.2f (min %.2f, max %.2f); "
                    "processor time %.3f s / %.3f s\n",
                    name.c_str(), median(tPk), median(tUz), median(ratio), ratio.front(), ratio.back(),
                    median(cpuPk), median(cpuUz));
        fs::remove_all(src);
    }
    fs::remove_all(*root);
    return allOk ? 0 : 1;
}
