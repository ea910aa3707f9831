// Backup benchmark: generated trees backed up through the backup job (TVNDEXIN + the stand-in
// PKZIP, "&Recurse subdirectories" and "&Store pathnames") against `zip -r -q` of the same tree,
// in one run, alternating, several rounds. For each tree it prints the median ratio with its
// spread and the goal, checks both archives with `unzip -t` and restores the job's archive with
// `unzip` byte for byte. Run by hand:
//   build/bin/backup_bench [rounds] [big-MB] [small-files] [cores]
// cores > 0 pins the whole run (the backup job, PKZIP and zip alike) to the first that many
// processors, as on a small machine.
// Trees: "big" (compressible files of about 3 MB, big-MB in all; goal <= 0.6) and "small"
// (small-files files of 1 to 10 KB; goal <= 1.05).
// Each round also backs the tree up with a password (AES-256, a random password made for the
// run and kept in memory only) and prints the time against the same backup without one (goal
// <= 1.15); that archive is tested with PKUNZIP's own AES reader.
#include <QApplication>
#include <QElapsedTimer>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/random.h>

#include "core/backupjob.h"
#include "dosprogs/infozip.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "bench_prefix.h"
#include "bench_text.h"
#include "platform/prefix.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// Any box the job shows is printed and answered with its default.
class PrintingBoxes : public plat::MessageBoxHandler {
public:
    int show(const QString& text, int style, const QString&) override {
        std::printf("message box: %s\n", qPrintable(QString(text).replace(u'\r', u'\n')));
        return (style & 0x0F) == 4 ? plat::IDYES : plat::IDOK;
    }
};

// Runs a program (no shell) in `cwd`; its time in seconds, the exit code in *code.
double runProgram(const std::vector<std::string>& args, const fs::path& cwd, int* code) {
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& x : a) argv.push_back(x.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    QElapsedTimer t;
    t.start();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    posix_spawn_file_actions_destroy(&fa);
    *code = WIFEXITED(st) ? WEXITSTATUS(st) : 256;
    return double(t.nsecsElapsed()) / 1e9;
}

bool sameTrees(const fs::path& a, const fs::path& b) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(a)) {
        if (!e.is_regular_file()) continue;
        ++n;
        const fs::path other = b / e.path().lexically_relative(a);
        std::ifstream x(e.path(), std::ios::binary), y(other, std::ios::binary);
        if (!y || !std::equal(std::istreambuf_iterator<char>(x), {}, std::istreambuf_iterator<char>(y), {})) {
            std::printf("  restored file differs or is missing: %s\n", other.c_str());
            return false;
        }
    }
    std::size_t m = 0;
    for (const auto& e : fs::recursive_directory_iterator(b))
        if (e.is_regular_file()) ++m;
    return n == m;
}

struct Scenario {
    const char* name;
    double goal;
    std::function<void(const fs::path&)> make;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::uint64_t bigMb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 150;
    const int smallFiles = argc > 3 ? std::atoi(argv[3]) : 10000;
    const int cores = argc > 4 ? std::atoi(argv[4]) : 0;
    if (cores > 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < cores; ++i) CPU_SET(i, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
        std::printf("pinned to %d cores\n", cores);
    }
    QApplication app(argc, argv);
    PrintingBoxes boxes;
    plat::setMessageBoxHandler(&boxes);

    const std::optional<fs::path> made = bench::MakeBenchPrefix("/tmp");
    if (!made) return 1;
    const fs::path root = *made;
    std::ofstream(plat::windowsDirHost() / "tvndexin.pif") << "window=none\n";
    core::InitStartupState();

    const std::vector<Scenario> scenarios = {
        {"big files", 0.6,
         [&](const fs::path& tree) {
             const std::uint64_t each = 3000000;
             for (std::uint64_t i = 0; i * each < bigMb * 1000000; ++i) {
                 fs::create_directories(tree / ("d" + std::to_string(i % 5)));
                 bench::fillFile(tree / ("d" + std::to_string(i % 5)) / ("f" + std::to_string(i) + ".dat"), each, i + 1);
             }
         }},
        {"small files", 1.05,
         [&](const fs::path& tree) {
             for (int i = 0; i < smallFiles; ++i) {
                 fs::path dir = tree / ("dir" + std::to_string(i / 100)) / ("sub" + std::to_string(i % 4));
                 fs::create_directories(dir);
                 bench::fillFile(dir / ("file" + std::to_string(i) + ".txt"), 1000 + (i * 7919) % 9000, i);
             }
         }},
    };
    bool allMet = true;
    std::vector<std::string> summary;
    for (const auto& sc : scenarios) {
        const std::string dirName = sc.name[0] == 'b' ? "big" : "small";
        const fs::path tree = root / "drive_c" / dirName;
        std::printf("%s: generating ...\n", sc.name);
        std::fflush(stdout);
        sc.make(tree);
        core::BackupInputs in;
        in.sourceDrive = "c:";
        in.sourceDir = in.fileListDir = QString::fromStdString("c:\\" + dirName);
        in.fileSpec = "*.*";
        in.archiveDir = "c:\\";
        in.archiveName = "BENCH.ZIP";
        in.recurseChecked = true;
        in.storePathsChecked = true;
        const fs::path job = root / "drive_c" / "BENCH.ZIP", ref = root / "ref.zip";
        std::vector<double> ratios, jobs, zips, aesRatios;
        const fs::path aesJob = root / "drive_c" / "BENCHPW.ZIP";
        unsigned char rnd[12];
        if (::getrandom(rnd, sizeof rnd, 0) != sizeof rnd) return 1;
        QString password;
        for (unsigned char c : rnd) password += QChar(u'a' + c % 26);
        for (int round = 0; round < rounds; ++round) {
            fs::remove(job);
            fs::remove(ref);
            QElapsedTimer t;
            t.start();
            int status = -1;
            core::BackupRunResult r = core::runBackupJob(in, &status);
            const double j = double(t.nsecsElapsed()) / 1e9;
            if (r != core::BackupRunResult::Ran || status != 0) {
                std::fprintf(stderr, "backup job failed (status %d)\n", status);
                return 1;
            }
            fs::remove(aesJob);
            core::BackupInputs withPw = in;
            withPw.archiveName = "BENCHPW.ZIP";
            withPw.password = withPw.passwordRepeat = password;
            t.restart();
            r = core::runBackupJob(withPw, &status);
            const double a = double(t.nsecsElapsed()) / 1e9;
            if (r != core::BackupRunResult::Ran || status != 0) {
                std::fprintf(stderr, "backup job with a password failed (status %d)\n", status);
                return 1;
            }
            aesRatios.push_back(a / j);
            int code = 0;
            const double z = runProgram({"zip", "-r", "-q", ref.string(), "."}, tree, &code);
            std::printf("  round %d: backup job %.3f s, with AES-256 %.3f s (%.3f), zip -r -q %.3f s, ratio %.3f\n",
                        round + 1, j, a, a / j, z, j / z);
            std::fflush(stdout);
            jobs.push_back(j);
            zips.push_back(z);
            ratios.push_back(j / z);
        }
        const double jobSize = double(fs::file_size(job)), refSize = double(fs::file_size(ref));
        int tJob = 0, tRef = 0, unz = 0;
        runProgram({"unzip", "-tqq", job.string()}, root, &tJob);
        runProgram({"unzip", "-tqq", ref.string()}, root, &tRef);
        const fs::path out = root / "restored";
        fs::remove_all(out);
        runProgram({"unzip", "-qq", "-d", out.string(), job.string()}, root, &unz);
        const bool same = unz == 0 && sameTrees(tree, out);
        fs::remove_all(out);
        const double med = median(ratios);
        const int tAes = dosprogs::testArchive(aesJob.string(), password.toStdString(), false);
        const double aesMed = median(aesRatios);
        const bool met = med <= sc.goal && tJob == 0 && same && tAes == 0 && aesMed <= 1.15;
        allMet = allMet && met;
        char line[512];
        std::snprintf(line, sizeof line,
                      "%-11s backup job / zip -r -q = %.3f (median of %d, spread %.3f .. %.3f; "
                      "%.3f s vs %.3f s) goal <= %.2f %s; sizes %.0f vs %.0f bytes (%+.2f %%); "
                      "unzip -t %s, restored by unzip %s",
                      sc.name, med, rounds, *std::min_element(ratios.begin(), ratios.end()),
                      *std::max_element(ratios.begin(), ratios.end()), median(jobs), median(zips), sc.goal,
                      med <= sc.goal ? "OK" : "SLOW", jobSize, refSize, (jobSize / refSize - 1) * 100,
                      tJob == 0 ? "OK" : "FAILED", same ? "byte-identical" : "DIFFERENT");
        std::error_code ec;
        summary.push_back(line);
        std::snprintf(line, sizeof line,
                      "%-11s with AES-256 / without a password = %.3f (median of %d, spread %.3f .. %.3f) "
                      "goal <= 1.15 %s; its test %s",
                      sc.name, aesMed, rounds, *std::min_element(aesRatios.begin(), aesRatios.end()),
                      *std::max_element(aesRatios.begin(), aesRatios.end()), aesMed <= 1.15 ? "OK" : "SLOW",
                      tAes == 0 ? "OK" : "FAILED");
        summary.push_back(line);
        fs::remove(aesJob, ec);
        fs::remove_all(tree, ec);
        fs::remove(job, ec);
        fs::remove(ref, ec);
    }
    for (const auto& l : summary) std::printf("%s\n", l.c_str());
    std::error_code ec;
    fs::remove_all(root, ec);
    return allMet ? 0 : 2;
}
