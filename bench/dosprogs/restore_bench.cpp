// Restore benchmark: three archives (made by `zip -r -q`) restored by the stand-in PKUNZIP
// ("-d", into an empty directory, as the restore job runs it) against `unzip -q -d`, and, where
// they are installed, `7zz x` and `bsdtar -xf`, of the same archive, in one run, in turn, several
// rounds. For each archive it prints the median time of each tool and PKUNZIP's ratio to each
// (median, min, max), and checks that PKUNZIP's restore holds the same files as unzip's. Run by
// hand:
//   build/bin/restore_bench [rounds] [mixed-MB] [small-files] [big-MB] [cores] [pkunzip program]
// Archives: "mixed" (real files of this machine: libraries, programs, documentation; mixed-MB in
// all), "small" (small-files files of 1 to 10 KB) and "big" (one compressible file of big-MB),
// and "pieces": one member of half big-MB made of this machine's real files joined, archived by
// the stand-in PKZIP, whose central header lists where its pieces start afresh (PKUNZIP then
// inflates it on several processors).
// cores > 0 pins the whole run (and so every tool) to the first that many processors. For the
// small files it also prints the floor: writing the same files with one thread, no archive.
// It ends with 1 when a restore failed or the two differ.
#include <fcntl.h>
#include <sched.h>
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
#include "bench_realfiles.h"
#include "bench_text.h"
#include "dosprogs/spawn.h"
#include "platform/dospath.h"
#include "platform/prefix.h"

namespace fs = std::filesystem;

namespace {

double seconds(const dosprogs::ToolCall& c, bool* ok) {
    auto t0 = std::chrono::steady_clock::now();
    dosprogs::ToolResult r = dosprogs::runTool(c);
    auto t1 = std::chrono::steady_clock::now();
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

// Writes every file of `src` once more below `dst` with one thread: what creating the files
// costs without any archive.
double floorSeconds(const fs::path& src, const fs::path& dst) {
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& e : fs::recursive_directory_iterator(src))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            files.emplace_back(e.path().lexically_relative(src), std::string(std::istreambuf_iterator<char>(in), {}));
        }
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& [rel, data] : files) {
        fs::create_directories((dst / rel).parent_path());
        int fd = ::open((dst / rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        if (::write(fd, data.data(), data.size()) < 0) std::perror("write");
        ::close(fd);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool installed(const char* tool) {
    dosprogs::ToolCall c;
    c.program = "which";
    c.args = {tool};
    c.output = dosprogs::ToolCall::Output::Discard;
    return dosprogs::runTool(c).ok();
}

struct Tool {
    std::string name;
    std::function<dosprogs::ToolCall(const fs::path& zip, const fs::path& out)> call;
    std::vector<double> times;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int mixedMb = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int smallFiles = argc > 3 ? std::atoi(argv[3]) : 20000;
    const int bigMb = argc > 4 ? std::atoi(argv[4]) : 2048;
    const int cores = argc > 5 ? std::atoi(argv[5]) : 0;
    const std::string program = argc > 6 ? argv[6] : (plat::binDir() / "pkunzip").string();
    if (cores > 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < cores; ++i) CPU_SET(i, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
    }
    auto root = bench::MakeBenchPrefix();
    if (!root) return 1;
    const fs::path c = plat::DosWorld::instance().driveRoot('c');
    std::printf("restore benchmark: %d rounds, mixed %d MB, small %d files, big %d MB, %s\n  PKUNZIP: %s\n", rounds,
                mixedMb, smallFiles, bigMb, cores > 0 ? (std::to_string(cores) + " cores").c_str() : "all cores",
                program.c_str());

    std::vector<Tool> tools;
    tools.push_back({"PKUNZIP", [&](const fs::path& zip, const fs::path&) {
                         dosprogs::ToolCall pk;
                         pk.program = program;
                         pk.setEnv = plat::DosWorld::instance().exportEnvironment();
                         pk.setEnv.push_back("TOLVANE_CMDLINE=-d c:\\" + zip.filename().string() + " c:\\out-0\\");
                         pk.cwd = c.string();
                         pk.output = dosprogs::ToolCall::Output::Capture;
                         pk.stderrToOutput = true;
                         pk.newSession = true;
                         return pk;
                     }, {}});
    auto plain = [](std::string program, std::function<std::vector<std::string>(const fs::path&, const fs::path&)> args) {
        return [program, args](const fs::path& zip, const fs::path& out) {
            dosprogs::ToolCall t;
            t.program = program;
            t.args = args(zip, out);
            t.output = dosprogs::ToolCall::Output::Capture;
            t.stderrToOutput = true;
            return t;
        };
    };
    tools.push_back({"unzip -q", plain("unzip", [](const fs::path& z, const fs::path& o) {
                         return std::vector<std::string>{"-q", "-d", o.string(), z.string()};
                     }), {}});
    if (installed("7zz"))
        tools.push_back({"7zz x", plain("7zz", [](const fs::path& z, const fs::path& o) {
                             return std::vector<std::string>{"x", "-y", "-bso0", "-bsp0", "-o" + o.string(), z.string()};
                         }), {}});
    if (installed("bsdtar"))
        tools.push_back({"bsdtar -xf", plain("bsdtar", [](const fs::path& z, const fs::path& o) {
                             return std::vector<std::string>{"-xf", z.string(), "-C", o.string()};
                         }), {}});

    std::vector<std::pair<std::string, int>> archives = {
        {"mixed", mixedMb}, {"small", smallFiles}, {"big", bigMb}, {"pieces", bigMb / 2}};
    bool allOk = true;
    for (const auto& [name, amount] : archives) {
        if (amount <= 0) continue;
        const fs::path src = c / ("src-" + name);
        fs::create_directories(src);
        if (name == "mixed") {
            bench::copyRealFiles(src, std::uint64_t(amount));
        } else if (name == "big") {
            bench::fillFile(src / "big.dat", std::uint64_t(amount) << 20, 1);
        } else if (name == "pieces") {
            const fs::path parts = c / "parts";
            bench::copyRealFiles(parts, std::uint64_t(amount));
            std::ofstream joined(src / "joined.bin", std::ios::binary);
            for (const auto& e : fs::recursive_directory_iterator(parts))
                if (e.is_regular_file()) joined << std::ifstream(e.path(), std::ios::binary).rdbuf();
            fs::remove_all(parts);
        } else {
            for (int i = 0; i < amount; ++i) {
                fs::path d = src / ("d" + std::to_string(i / 500));
                if (i % 500 == 0) fs::create_directories(d);
                bench::fillFile(d / ("f" + std::to_string(i) + ".txt"), 1024 + std::uint64_t(i * 7919) % 9216, std::uint64_t(i + 7));
            }
        }
        const fs::path zip = c / (name + ".zip");
        dosprogs::ToolCall z;
        if (name == "pieces") {
            z.program = (plat::binDir() / "pkzip").string();
            z.setEnv = plat::DosWorld::instance().exportEnvironment();
            z.setEnv.push_back("TOLVANE_CMDLINE=c:\\" + zip.filename().string() + " c:\\src-pieces\\*.*");
            z.cwd = c.string();
            z.output = dosprogs::ToolCall::Output::Discard;
        } else {
            z.program = "zip";
            z.args = {"-qr", zip.string(), "."};
            z.cwd = src.string();
            z.setEnv = {"ZIPOPT="};
        }
        bool ok = false;
        seconds(z, &ok);
        if (!ok) return 1;
        for (Tool& t : tools) t.times.clear();
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t k = 0; k < tools.size(); ++k) {
                // Each round starts with another tool, so that none is always first or last.
                const std::size_t i = (k + std::size_t(r)) % tools.size();
                const fs::path out = c / ("out-" + std::to_string(i));
                fs::remove_all(out);
                fs::create_directories(out);
                bool okT = false;
                tools[i].times.push_back(seconds(tools[i].call(zip, out), &okT));
                if (!okT) allOk = false;
            }
            if (r == 0 && filesBelow(c / "out-0") != filesBelow(c / "out-1")) {
                std::printf("  %s: PKUNZIP's and unzip's restores differ\n", name.c_str());
                allOk = false;
            }
        }
        std::printf("%-6s %.0f MB archive:", name.c_str(), double(fs::file_size(zip)) / 1e6);
        for (const Tool& t : tools) std::printf("  %s %.3f s", t.name.c_str(), median(t.times));
        std::printf("\n");
        for (std::size_t i = 1; i < tools.size(); ++i) {
            std::vector<double> ratio;
            for (std::size_t r = 0; r < tools[0].times.size(); ++r) ratio.push_back(tools[0].times[r] / tools[i].times[r]);
            std::sort(ratio.begin(), ratio.end());
            std::printf("       PKUNZIP / %-10s median %.2f (min %.2f, max %.2f)\n", tools[i].name.c_str(), median(ratio),
                        ratio.front(), ratio.back());
        }
        if (name == "small") {
            fs::remove_all(c / "out-floor");
            std::printf("       floor: the same files written by one thread, no archive: %.3f s\n",
                        floorSeconds(src, c / "out-floor"));
            fs::remove_all(c / "out-floor");
        }
        fs::remove_all(src);
        fs::remove(zip);
    }
    fs::remove_all(*root);
    return allOk ? 0 : 1;
}
