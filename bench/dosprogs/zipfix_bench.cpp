// PKZIPFIX and ZIP2EXE's EXE => ZIP on a large archive: each reads the file in blocks, so its
// peak memory stays the same whatever the archive's size.
//
//   zipfix_bench [archive-MB]     (default 512)
//
// Makes a stored archive of that size (Info-ZIP's zip -0 of a generated file), cuts its end off
// (PKZIPFIX then rebuilds its directory) and puts a program in front without fixing the offsets
// (ZIP2EXE -e then finds the archive through the end record). Prints each run's time and peak
// resident memory; ends with 0 when both stay under 64 MB and the results test OK with unzip.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_prefix.h"
#include "platform/prefix.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr long kGoalKb = 64 * 1024;

struct Run {
    int code = -1;
    double seconds = 0;
    long maxRssKb = 0;
};

Run run(const std::vector<std::string>& argv, const fs::path& cwd) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    Run r;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) return r;
    int status = 0;
    struct rusage ru {};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.maxRssKb = ru.ru_maxrss;
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

bool testsOk(const fs::path& zip) {
    return run({"unzip", "-tqq", zip.string()}, zip.parent_path()).code == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long mb = argc > 1 ? std::atol(argv[1]) : 512;
    const auto root = bench::MakeBenchPrefix();
    if (!root) return 2;
    const fs::path work = *root / "work";
    fs::create_directories(work);
    {
        std::ofstream big(work / "big.bin", std::ios::binary);
        std::mt19937_64 rng(7);
        std::string block(1 << 20, '\0');
        for (long i = 0; i < mb; ++i) {
            for (std::size_t k = 0; k + 8 <= block.size(); k += 8) {
                const std::uint64_t v = rng();
                std::memcpy(block.data() + k, &v, 8);
            }
            big.write(block.data(), std::streamsize(block.size()));
        }
    }
    if (run({"zip", "-q", "-0", "whole.zip", "big.bin", "-x", "whole.zip"}, work).code != 0) return 2;
    fs::remove(work / "big.bin");
    const auto size = fs::file_size(work / "whole.zip");
    fs::resize_file(work / "whole.zip", size - 30);   // the end record gone
    const fs::path bin = plat::binDir();

    const Run fix = run({(bin / "pkzipfix").string(), (work / "whole.zip").string()}, work);
    // PKZIPFIX writes in the DOS current directory.
    fs::path fixedAt;
    for (const auto& e : fs::recursive_directory_iterator(*root))
        if (e.path().filename() == "pkfixed.zip") fixedAt = e.path();
    const bool fixOk = fix.code == 0 && testsOk(fixedAt);
    std::printf("PKZIPFIX on %ld MB: %.2f s, peak %ld kB, %s\n", mb, fix.seconds, fix.maxRssKb,
                fixOk ? "tests OK" : "FAILED");

    // A program in front of the repaired archive, the offsets as they were.
    {
        std::ofstream exe(work / "prog.exe", std::ios::binary);
        exe << "MZ" << std::string(100000, 'p');
        std::ifstream in(fixedAt, std::ios::binary);
        exe << in.rdbuf();
    }
    fs::remove(fixedAt);
    fs::create_directories(work / "back");
    const Run back = run({(bin / "zip2exe").string(), "-e", (work / "prog.exe").string(),
                          (work / "back").string()}, work);
    const bool backOk = back.code == 0 && testsOk(work / "back" / "prog.zip");
    std::printf("ZIP2EXE -e on %ld MB: %.2f s, peak %ld kB, %s\n", mb, back.seconds, back.maxRssKb,
                backOk ? "tests OK" : "FAILED");
    fs::remove_all(*root);
    const bool goal = fixOk && backOk && fix.maxRssKb < kGoalKb && back.maxRssKb < kGoalKb;
    std::printf("goal (peak < %ld kB each): %s\n", kGoalKb, goal ? "met" : "NOT met");
    return goal ? 0 : 1;
}
