// Backup benchmark: a generated tree (about 2,000 small files and one 200 MB file) backed up
// through the backup job (TVNDEXIN + the stand-in PKZIP, "&Recurse subdirectories" and
// "&Store pathnames") against `zip -r` of the same tree, in one run. Prints both times and their
// ratio (goal: at most 1.03). Run by hand:  build/bin/backup_bench [small-files] [big-MB]
#include <QApplication>
#include <QElapsedTimer>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_prefix.h"
#include "core/backupjob.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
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

// Text that compresses roughly as real documents do (neither all zeros nor random).
void fillFile(const fs::path& p, std::uint64_t bytes, std::uint64_t seed) {
    static const char* words[] = {"backup ", "archive ", "tolvane ", "file ", "disk ", "zip ",
                                  "data\r\n", "0x3f27 ", "letter ", "report "};
    std::ofstream f(p, std::ios::binary);
    std::string block;
    // Seed 0 still gives a nonzero start because of the added constant; the shift-and-xor steps
    // below could never leave zero.
    std::uint64_t x = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    while (bytes > 0) {
        block.clear();
        while (block.size() < 65536) {
            x ^= x << 13; x ^= x >> 7; x ^= x << 17;
            // The comma keeps both appends under the if: when x is divisible by 5, a lower-case
            // and an upper-case letter go in, otherwise a whole word.
            if (x % 5 == 0) block += char('a' + x % 26), block += char('A' + (x >> 8) % 26);
            else block += words[x % 10];
        }
        // A block ends at or a little past 65536 bytes, so the last write is cut to what is left:
        // a 1000-byte file gets just the first 1000 bytes of its block.
        std::uint64_t n = bytes < block.size() ? bytes : block.size();
        f.write(block.data(), std::streamsize(n));
        bytes -= n;
    }
}

double runZip(const fs::path& tree, const fs::path& out) {
    std::vector<std::string> args = {"zip", "-q", "-r", out.string(), "."};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // zip is told to archive ".", so it has to start inside the tree; a relative out would be
    // resolved from there too.
    posix_spawn_file_actions_addchdir_np(&fa, tree.c_str());
    QElapsedTimer t;
    t.start();
    pid_t pid;
    if (posix_spawnp(&pid, "zip", &fa, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start zip\n");
        std::exit(1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    posix_spawn_file_actions_destroy(&fa);
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int smallFiles = argc > 1 ? std::atoi(argv[1]) : 2000;
    const std::uint64_t bigMb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
    QApplication app(argc, argv);
    PrintingBoxes boxes;
    plat::setMessageBoxHandler(&boxes);

    const auto made = bench::MakeBenchPrefix();
    if (!made) return 1;
    const fs::path root = *made;
    std::ofstream(plat::windowsDirHost() / "tvndexin.pif") << "window=none\n";
    core::InitStartupState();

    const fs::path tree = root / "drive_c" / "tree";
    std::printf("generating %d small files and one %llu MB file ...\n", smallFiles,
                (unsigned long long)bigMb);
    for (int i = 0; i < smallFiles; ++i) {
        // File 250 goes to dir2/sub2 (250 / 100 and 250 % 4), so a full dirN holds 100 files, 25
        // in each of its four subdirectories.
        fs::path dir = tree / ("dir" + std::to_string(i / 100)) / ("sub" + std::to_string(i % 4));
        fs::create_directories(dir);
        // Sizes stay within 1000 to 9999 bytes: file 1 gets 1000 + 7919 = 8919, file 2 gets 1000 +
        // 15838 % 9000 = 7838.
        fillFile(dir / ("file" + std::to_string(i) + ".txt"), 1000 + (i * 7919) % 9000, i);
    }
    fillFile(tree / "big.dat", bigMb * 1000000, 4242);

    core::BackupInputs in;
    in.sourceDrive = "c:";
    in.sourceDir = in.fileListDir = "c:\\tree";
    in.fileSpec = "*.*";
    in.archiveDir = "c:\\";
    in.archiveName = "BENCH.ZIP";
    in.recurseChecked = true;
    in.storePathsChecked = true;

    // One run of each, alternating, so the page cache treats both alike; the best of two counts.
    double job = 1e9, zip = 1e9;
    for (int round = 0; round < 2; ++round) {
        // zip updates an archive that already exists, so a leftover would give the second round
        // different work. In the first round there is nothing to remove, which is no error.
        fs::remove(root / "drive_c" / "BENCH.ZIP");
        fs::remove(root / "ref.zip");
        QElapsedTimer t;
        t.start();
        int status = -1;
        core::BackupRunResult r = core::runBackupJob(in, &status);
        double j = double(t.nsecsElapsed()) / 1e9;
        if (r != core::BackupRunResult::Ran || status != 0) {
            std::fprintf(stderr, "backup job failed (status %d)\n", status);
            return 1;
        }
        double z = runZip(tree, root / "ref.zip");
        std::printf("round %d: backup job %.3f s, zip -r %.3f s\n", round + 1, j, z);
        job = std::min(job, j);
        zip = std::min(zip, z);
    }
    std::printf("archive sizes: backup job %lld bytes, zip -r %lld bytes\n",
                (long long)fs::file_size(root / "drive_c" / "BENCH.ZIP"),
                (long long)fs::file_size(root / "ref.zip"));
    const double ratio = job / zip;
    // The verdict is only printed; a slow result still exits with 0.
    std::printf("backup job / zip -r = %.3f (goal <= 1.03) %s\n", ratio, ratio <= 1.03 ? "OK" : "SLOW");
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
