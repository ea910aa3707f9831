// The file manager's transfer runs against the programs everybody knows, on one file system,
// in one run, each printed as a ratio against its anchor:
//   one large file (1 GB)              copy  vs  cp
//   10,000 files of 1 KB               copy  vs  cp -r --preserve=mode,timestamps
//   10,000 files on one file system    move  vs  mv
// and the two runs of many files once more through the file manager's dialogs (the window
// work around each file: its lines, the bar, the windows served while the run goes on).
//
//   transfer_bench [directory on the file system to measure, default /tmp] [MB] [files]
//
// Each side runs three times and its best time counts; the outputs are removed between runs, the
// large file is read once beforehand so that both sides find it in the cache.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "filemgr/copy_move.h"
#include "filemgr/file_manager.h"
#include "bench_prefix.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"
#include "platform/transfer.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a program (no shell) and returns its time in seconds.
double run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return seconds(t);
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

void writeFile(const fs::path& p, std::size_t bytes, char fill) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buf(std::min<std::size_t>(bytes, 1 << 20), fill);
    for (std::size_t left = bytes; left > 0;) {
        std::size_t n = std::min(left, buf.size());
        if (::write(fd, buf.data(), n) != ssize_t(n)) std::exit(1);
        left -= n;
    }
    ::close(fd);
}

void readThrough(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY);
    std::vector<char> buf(1 << 20);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
}

// Copies or moves every file of `from` into `to` (DOS paths) through one transfer run.
double transfer(const std::string& from, const std::string& to, const fs::path& hostFrom, bool move) {
    const auto t = Clock::now();
    plat::TransferRun r;
    if (r.open(from, to) != plat::DosError::None) std::exit(1);
    auto yes = [](const std::string&) { return true; };
    for (const std::string& n : namesIn(hostFrom)) {
        const plat::FileResult res = move ? r.move(n, {}, yes) : r.copy(n, {}, yes);
        if (res.outcome != plat::Outcome::Done) {
            std::fprintf(stderr, "%s failed\n", n.c_str());
            std::exit(1);
        }
    }
    return seconds(t);
}

// The summaries of the dialog runs are answered at once; anything else ends the benchmark.
class SummaryBoxes : public plat::MessageBoxHandler {
public:
    int show(const QString& text, int, const QString& title) override {
        if (!title.endsWith(QLatin1String("copied:")) && !title.endsWith(QLatin1String("moved:"))) {
            std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
            std::exit(1);
        }
        return plat::IDOK;
    }
};

class Host : public filemgr::FileManagerHost {
public:
    controls::Form* mainWindow() override { return &main; }
    void refreshPanelLists() override {}
    void resetSelectionCounter() override {}
    QString viewPassword() override { return {}; }
    controls::Form main;
};

// Every file of `from` selected in the file manager and copied or moved to `to` through the
// dialog, from the press of its button to its summary.
double throughDialog(Host* host, const QString& from, const QString& to, bool move) {
    auto* fm = controls::instance<filemgr::Form12>();
    fm->openFrom(host, from.left(2), from);
    fm->File1->setAllSelected(true);
    fm->updateTotals();
    filemgr::DestinationDialog* d = nullptr;
    if (move) {
        filemgr::OpenMoveDialog(fm);
        d = controls::instance<filemgr::Form16>();
    } else {
        filemgr::OpenCopyDialog(fm);
        d = controls::instance<filemgr::Form14>();
    }
    d->browser()->setPath(to);
    const auto t = Clock::now();
    if (move)
        controls::instance<filemgr::Form16>()->moveClicked();
    else
        controls::instance<filemgr::Form14>()->copyClicked();
    const double s = seconds(t);
    fm->exitFileManager();
    return s;
}

void report(const char* what, double ours, const char* anchor, double theirs, double target) {
    std::printf("%-34s %8.3f s  %-40s %8.3f s  ratio %.2f (target <= %.1f)\n", what, ours, anchor,
                theirs, ours / theirs, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    SummaryBoxes boxes;
    plat::setMessageBoxHandler(&boxes);
    const fs::path base = argc > 1 ? argv[1] : "/tmp";
    const std::size_t mb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
    const int files = argc > 3 ? std::atoi(argv[3]) : 10000;
    const std::optional<fs::path> made = bench::MakeBenchPrefix(base);
    if (!made) return 1;
    const fs::path root = *made;
    const fs::path c = root / "drive_c";
    for (const char* d : {"big", "many", "mvsrc"}) fs::create_directories(c / d);

    std::printf("making one %zu MB file and %d files of 1 KB in %s ...\n", mb, files, root.c_str());
    writeFile(c / "big" / "big.bin", mb << 20, 'b');
    for (int i = 0; i < files; ++i) writeFile(c / "many" / ("file" + std::to_string(i) + ".txt"), 1024, 'm');
    readThrough(c / "big" / "big.bin");   // into the cache

    auto best = [](auto once, auto clean) {
        double t = 1e9;
        for (int i = 0; i < 3; ++i) {
            clean();
            t = std::min(t, once());
        }
        clean();
        return t;
    };
    auto fresh = [&](const char* d) {
        return [&, d] {
            fs::remove_all(c / d);
            fs::create_directories(c / d);
            ::sync();
        };
    };

    const double cpBig = best([&] { return run({"cp", (c / "big" / "big.bin").string(), (c / "o1").string()}); }, fresh("o1"));
    const double ourBig = best([&] { return transfer("c:\\big", "c:\\o1", c / "big", false); }, fresh("o1"));
    report("copy one large file", ourBig, "cp", cpBig, 1.1);

    auto cleanTree = [&] {
        fs::remove_all(c / "o2");
        ::sync();
    };
    const double cpMany = best([&] {
        return run({"cp", "-r", "--preserve=mode,timestamps", (c / "many").string(), (c / "o2").string()});
    }, cleanTree);
    const double ourMany = best([&] {
        fs::create_directories(c / "o2");
        return transfer("c:\\many", "c:\\o2", c / "many", false);
    }, cleanTree);
    report("copy 10,000 files of 1 KB", ourMany, "cp -r --preserve=mode,timestamps", cpMany, 1.5);

    // Moving: the files go from mvsrc to mvdst and back, by mv and by the run in turn.
    const fs::path src = c / "mvsrc", dst = c / "mvdst";
    fs::create_directories(dst);
    for (const std::string& n : namesIn(c / "many")) fs::create_hard_link(c / "many" / n, src / n);
    auto mvOnce = [&] {
        std::vector<std::string> args{"mv", "-t", dst.string()};
        for (const std::string& n : namesIn(src)) args.push_back((src / n).string());
        const double t = run(args);
        for (const std::string& n : namesIn(dst)) fs::rename(dst / n, src / n);
        return t;
    };
    auto ourMove = [&] {
        const double t = transfer("c:\\mvsrc", "c:\\mvdst", src, true);
        for (const std::string& n : namesIn(dst)) fs::rename(dst / n, src / n);
        return t;
    };
    const double mv = best(mvOnce, [] {});
    const double ours = best(ourMove, [] {});
    report("move 10,000 files, one file system", ours, "mv", mv, 1.5);

    Host host;
    const double dialogMany = best([&] {
        fs::create_directories(c / "o2");
        return throughDialog(&host, "c:\\many", "c:\\o2", false);
    }, cleanTree);
    report("  the same copy through Form14", dialogMany, "cp -r --preserve=mode,timestamps", cpMany, 1.5);
    const double dialogMove = best([&] {
        const double t = throughDialog(&host, "c:\\mvsrc", "c:\\mvdst", true);
        for (const std::string& n : namesIn(dst)) fs::rename(dst / n, src / n);
        return t;
    }, [] {});
    report("  the same move through Form16", dialogMove, "mv", mv, 1.5);
    fs::remove_all(root);
    return 0;
}
