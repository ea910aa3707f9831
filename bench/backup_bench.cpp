// Backup benchmark: generated trees and a tree of real files backed up through the backup job
// (TVNDEXIN + the stand-in PKZIP, "&Recurse subdirectories" and "&Store pathnames") against
// `zip -r -q` and, where it is installed, `7zz a -tzip -mx=1` of the same tree, in one run,
// several rounds, each round starting with another of them. For each tree it prints the median
// times, the job's median ratio to each with its spread, the goal, the three archive sizes,
// checks both the job's and zip's archives with `unzip -t` and restores the job's archive with
// `unzip` byte for byte. Run by hand:
//   build/bin/backup_bench [rounds] [big-MB] [small-files] [cores] [real-MB]
// cores > 0 pins the whole run (the backup job, PKZIP, zip and 7zz alike) to the first that
// many processors, as on a small machine.
// Trees: "big" (compressible files of about 3 MB, big-MB in all; goal <= 0.6 of zip -r), "small"
// (small-files files of 1 to 10 KB; goal <= 1.05) and "real" (real files of this machine:
// libraries, programs, documentation, real-MB in all, 1000 by default, 0 for none; goal <= 0.6).
// Pinned to 2 cores the goal of every tree is <= 0.35 of zip -r and below 7zz.
// Each round also backs the tree up with a password (AES-256, a random password made for the
// run and kept in memory only) and prints the time against the same backup without one (goal
// <= 1.15); that archive is tested with PKUNZIP's own AES reader.
// Once per tree, PKZIP is run once more with the job's own command line, directly below this
// program, for its peak memory (goal < 128 MB): the largest resident size of PKZIP and of every
// program it waited for, as wait4 reports it.
#include <QApplication>
#include <QElapsedTimer>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "bench_realfiles.h"
#include "bench_text.h"
#include "platform/cmdline.h"
#include "platform/launcher.h"
#include "platform/prefix.h"

// Builds one tree on the prefix's drive C: and archives it twice per round, first through the
// backup job, then through zip started inside that tree. fillFile derives the contents from a
// seed, so runs with the same arguments pack the same data. The prefix and the startup state are
// set up before the job runs. The smaller time of each side makes the ratio, and a failed job ends
// the benchmark without one.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Any box the job shows is printed and answered with its default.
class PrintingBoxes : public plat::MessageBoxHandler {
public:
    int show(const QString& text, int style, const QString&) override {
        std::printf("message box: %s\n", qPrintable(QString(text).replace(u'\r', u'\n')));
        // Only the low four bits of style decide the reply: 4 gets Yes, other values get OK.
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
    std::string dirName;   // the tree's directory on drive C:
    double goal;           // of the backup job / zip -r -q (off two cores)
    std::function<void(const fs::path&)> make;
    bool skip = false;
};

// The program `name` as the host PATH finds it (an executable file), or nothing.
std::optional<std::string> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const fs::path cand = fs::path(end > start ? p.substr(start, end - start) : ".") / name;
        std::error_code ec;
        if (fs::is_regular_file(cand, ec) && ::access(cand.c_str(), X_OK) == 0) return cand.string();
        start = end + 1;
    }
    return std::nullopt;
}

// PKZIP once more with the command line the backup job gives it (the job's line to TVNDEXIN,
// split as TVNDEXIN splits it, started as TVNDEXIN starts it), in the DOS world the job left,
// directly below this program, its output discarded. Its peak memory in KB: wait4 reports the
// largest resident size of PKZIP and of every program it waited for. -1 when it could not be
// run or did not end with 0.
long pkzipPeakKb(const core::BackupInputs& in) {
    const QString listFile = core::G().listFileName.isEmpty() ? core::G().backupListFile : core::G().listFileName;
    const std::string line =
        core::backupCommandLine(in, core::G().programDir, core::G().settings.pkzipDir, listFile).toStdString();
    const std::string lead = (core::G().programDir + QStringLiteral("tvndexin ")).toStdString();
    if (line.compare(0, lead.size(), lead) != 0) return -1;
    const std::vector<std::string> args = plat::splitTvndexinLine(std::string_view(line).substr(lead.size()));
    if (args.size() < 3) return -1;
    plat::StartError why = plat::StartError::None;
    std::optional<plat::StartPlan> plan =
        plat::planStart(plat::quoteCrtArgument(args[0]) + "  " + args[1], plat::ShowState::Normal, &why);
    if (!plan || plan->terminal || !plan->dosAware) return -1;
    std::vector<char*> argv, envp;
    for (auto& a : plan->argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : plan->env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, plan->workingDirectory.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid;
    const int started = posix_spawn(&pid, plan->program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (started != 0) return -1;
    int st = 0;
    struct rusage ru {};
    while (::wait4(pid, &st, 0, &ru) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? ru.ru_maxrss : -1;
}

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
    const std::uint64_t realMb = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1000;
    if (cores > 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < cores; ++i) CPU_SET(i, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
        std::printf("pinned to %d cores\n", cores);
    }
    // On two cores the job is to beat zip -r by far and 7zz outright.
    const bool twoCores = cores == 2;
    const std::optional<std::string> sevenZip = findOnPath("7zz");
    if (!sevenZip) std::printf("7zz is not installed: no 7zz a -tzip -mx=1 column\n");
    QApplication app(argc, argv);
    PrintingBoxes boxes;
    plat::setMessageBoxHandler(&boxes);

    const std::optional<fs::path> made = bench::MakeBenchPrefix("/tmp");
    if (!made) return 1;
    const fs::path root = *made;
    std::ofstream(plat::windowsDirHost() / "tvndexin.pif") << "window=none\n";
    core::InitStartupState();

    const std::vector<Scenario> scenarios = {
        {"big files", "big", 0.6,
         [&](const fs::path& tree) {
             const std::uint64_t each = 3000000;
             for (std::uint64_t i = 0; i * each < bigMb * 1000000; ++i) {
                 fs::create_directories(tree / ("d" + std::to_string(i % 5)));
                 bench::fillFile(tree / ("d" + std::to_string(i % 5)) / ("f" + std::to_string(i) + ".dat"), each, i + 1);
             }
         }},
        {"small files", "small", 1.05,
         [&](const fs::path& tree) {
             for (int i = 0; i < smallFiles; ++i) {
                 fs::path dir = tree / ("dir" + std::to_string(i / 100)) / ("sub" + std::to_string(i % 4));
                 fs::create_directories(dir);
                 bench::fillFile(dir / ("file" + std::to_string(i) + ".txt"), 1000 + (i * 7919) % 9000, i);
             }
         }},
        {"real files", "real", 0.6,
         [&](const fs::path& tree) {
             fs::create_directories(tree);
             const std::size_t n = bench::copyRealFiles(tree, realMb);
             std::printf("  %zu files of this machine copied\n", n);
         },
         realMb == 0},
    };
    bool allMet = true;
    std::vector<std::string> summary;
    for (const auto& sc : scenarios) {
        if (sc.skip) continue;
        const std::string& dirName = sc.dirName;
        const double zipGoal = twoCores ? 0.35 : sc.goal;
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
        const fs::path job = root / "drive_c" / "BENCH.ZIP", ref = root / "ref.zip", ref7 = root / "ref7.zip";
        std::vector<double> ratios, jobs, zips, aesRatios, sevens, ratios7;
        double size7 = 0;
        const fs::path aesJob = root / "drive_c" / "BENCHPW.ZIP";
        unsigned char rnd[12];
        if (::getrandom(rnd, sizeof rnd, 0) != sizeof rnd) return 1;
        QString password;
        for (unsigned char c : rnd) password += QChar(u'a' + c % 26);
        for (int round = 0; round < rounds; ++round) {
            double j = 0, a = 0, z = 0, s7 = 0;
            // The backup job (with and without a password, one after the other), zip -r and 7zz:
            // each round starts with another of them, so that none is always first or last.
            auto backupJob = [&]() -> bool {
                fs::remove(job);
                QElapsedTimer t;
                t.start();
                int status = -1;
                core::BackupRunResult r = core::runBackupJob(in, &status);
                j = double(t.nsecsElapsed()) / 1e9;
                if (r != core::BackupRunResult::Ran || status != 0) {
                    std::fprintf(stderr, "backup job failed (status %d)\n", status);
                    return false;
                }
                fs::remove(aesJob);
                core::BackupInputs withPw = in;
                withPw.archiveName = "BENCHPW.ZIP";
                withPw.password = withPw.passwordRepeat = password;
                t.restart();
                r = core::runBackupJob(withPw, &status);
                a = double(t.nsecsElapsed()) / 1e9;
                if (r != core::BackupRunResult::Ran || status != 0) {
                    std::fprintf(stderr, "backup job with a password failed (status %d)\n", status);
                    return false;
                }
                return true;
            };
            auto zipR = [&]() -> bool {
                fs::remove(ref);
                int code = 0;
                z = runProgram({"zip", "-r", "-q", ref.string(), "."}, tree, &code);
                return true;
            };
            auto sevenZ = [&]() -> bool {
                fs::remove(ref7);
                int code = 0;
                s7 = runProgram({*sevenZip, "a", "-tzip", "-mx=1", "-bd", "-bso0", "-bsp0", ref7.string(), "."}, tree,
                                &code);
                std::error_code ec;
                size7 = double(fs::file_size(ref7, ec));
                if (code != 0 || ec) {
                    std::fprintf(stderr, "7zz a -tzip -mx=1 failed (code %d)\n", code);
                    return false;
                }
                fs::remove(ref7, ec);
                return true;
            };
            std::vector<std::function<bool()>> steps = {backupJob, zipR};
            if (sevenZip) steps.push_back(sevenZ);
            for (std::size_t k = 0; k < steps.size(); ++k)
                if (!steps[(k + std::size_t(round)) % steps.size()]()) return 1;
            aesRatios.push_back(a / j);
            std::printf("  round %d: backup job %.3f s, with AES-256 %.3f s (%.3f), zip -r -q %.3f s, ratio %.3f",
                        round + 1, j, a, a / j, z, j / z);
            if (sevenZip) std::printf(", 7zz %.3f s, ratio %.3f", s7, j / s7);
            std::printf("\n");
            std::fflush(stdout);
            jobs.push_back(j);
            zips.push_back(z);
            ratios.push_back(j / z);
            if (sevenZip) {
                sevens.push_back(s7);
                ratios7.push_back(j / s7);
            }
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
        const double med7 = sevenZip ? median(ratios7) : 0;
        const bool met7 = !twoCores || !sevenZip || med7 < 1.0;
        // PKZIP's peak memory, from a run of its own into an archive of its own.
        core::BackupInputs memIn = in;
        memIn.archiveName = "BENCHMEM.ZIP";
        const fs::path memJob = root / "drive_c" / "BENCHMEM.ZIP";
        fs::remove(memJob);
        long peakKb = pkzipPeakKb(memIn);
        std::error_code memEc;
        if (fs::file_size(memJob, memEc) == 0 || memEc) peakKb = -1;   // it wrote no archive
        const bool memMet = peakKb >= 0 && peakKb < 128L * 1024;
        const bool met = med <= zipGoal && met7 && memMet && tJob == 0 && same && tAes == 0 && aesMed <= 1.15;
        allMet = allMet && met;
        char line[512];
        std::snprintf(line, sizeof line,
                      "%-11s backup job / zip -r -q = %.3f (median of %d, spread %.3f .. %.3f; "
                      "%.3f s vs %.3f s) goal <= %.2f %s; sizes %.0f vs %.0f bytes (%+.2f %%); "
                      "unzip -t %s, restored by unzip %s",
                      sc.name, med, rounds, *std::min_element(ratios.begin(), ratios.end()),
                      *std::max_element(ratios.begin(), ratios.end()), median(jobs), median(zips), zipGoal,
                      med <= zipGoal ? "OK" : "SLOW", jobSize, refSize, (jobSize / refSize - 1) * 100,
                      tJob == 0 ? "OK" : "FAILED", same ? "byte-identical" : "DIFFERENT");
        std::error_code ec;
        summary.push_back(line);
        if (sevenZip) {
            char goal7[32] = "no goal";
            if (twoCores) std::snprintf(goal7, sizeof goal7, "goal < 1.00 %s", med7 < 1.0 ? "OK" : "SLOW");
            std::snprintf(line, sizeof line,
                          "%-11s backup job / 7zz a -tzip -mx=1 = %.3f (median of %d, spread %.3f .. %.3f; "
                          "%.3f s vs %.3f s) %s; sizes: job %.0f, zip -r %.0f, 7zz %.0f bytes",
                          sc.name, med7, rounds, *std::min_element(ratios7.begin(), ratios7.end()),
                          *std::max_element(ratios7.begin(), ratios7.end()), median(jobs), median(sevens), goal7,
                          jobSize, refSize, size7);
        } else {
            std::snprintf(line, sizeof line, "%-11s 7zz not installed, skipped; sizes: job %.0f, zip -r %.0f bytes",
                          sc.name, jobSize, refSize);
        }
        summary.push_back(line);
        std::snprintf(line, sizeof line,
                      "%-11s with AES-256 / without a password = %.3f (median of %d, spread %.3f .. %.3f) "
                      "goal <= 1.15 %s; its test %s",
                      sc.name, aesMed, rounds, *std::min_element(aesRatios.begin(), aesRatios.end()),
                      *std::max_element(aesRatios.begin(), aesRatios.end()), aesMed <= 1.15 ? "OK" : "SLOW",
                      tAes == 0 ? "OK" : "FAILED");
        summary.push_back(line);
        if (peakKb >= 0)
            std::snprintf(line, sizeof line, "%-11s PKZIP peak memory (max RSS) %.1f MB, goal: peak memory < 128 MB %s",
                          sc.name, double(peakKb) / 1024, memMet ? "OK" : "HIGH");
        else
            std::snprintf(line, sizeof line, "%-11s PKZIP peak memory: its run FAILED, goal: peak memory < 128 MB not met",
                          sc.name);
        summary.push_back(line);
        fs::remove(memJob, ec);
        fs::remove(aesJob, ec);
        fs::remove_all(tree, ec);
        fs::remove(job, ec);
        fs::remove(ref, ec);
        fs::remove(ref7, ec);
    }
    for (const auto& l : summary) std::printf("%s\n", l.c_str());
    std::error_code ec;
    fs::remove_all(root, ec);
    return allMet ? 0 : 2;
}
