// The file manager in a directory of 100,000 files, each target printed beside its anchor:
//   1. entering the directory fills the directory list and the file list (target 0.3 s);
//      anchor: `ls -f` on the same directory;
//   2. "+" with "*.*" selects every file and updates the totals (target 50 ms); anchor: the
//      totals asked of the disk file by file (fileLength per selected file).
//   bench_filemgr [count]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_prefix.h"
#include "core/state.h"
#include "filemgr/file_manager.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/prefix.h"

namespace fs = std::filesystem;

namespace {

double seconds(QElapsedTimer& t) {
    const double v = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    return v;
}

class NoHost : public filemgr::FileManagerHost {
public:
    controls::Form* mainWindow() override { return &main; }
    void refreshPanelLists() override {}
    void resetSelectionCounter() override {}
    QString viewPassword() override { return {}; }
    controls::Form main;
};

void row(const char* what, double got, double target, const char* anchorName, double anchor) {
    std::printf("%-44s %9.4f s  (target %.3f s: %s)   %-28s %9.4f s   ratio %.3g\n", what, got,
                target, got <= target ? "met" : "NOT met", anchorName, anchor,
                anchor > 0 ? got / anchor : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    const std::optional<fs::path> made = bench::MakeBenchPrefix();
    if (!made) return 1;
    const fs::path root = *made;
    core::InitStartupState();

    const fs::path big = root / "drive_c" / "big";
    fs::create_directories(big);
    fs::create_directories(root / "drive_c" / "small");
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "File%06d.%s", i, (i % 10 == 0) ? "ZIP" : "txt");
        const int fd = ::open((big / name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            if (i % 3 == 0 && ::write(fd, "data", 4) < 0) std::perror("write");
            ::close(fd);
        }
    }
    // A directory that has not changed for a while, as a big one usually is.
    fs::last_write_time(big, fs::file_time_type::clock::now() - std::chrono::hours(1));
    std::printf("%d files in %s\n\n", count, big.c_str());

    NoHost host;
    auto* fm = controls::instance<filemgr::Form12>();
    fm->openFrom(&host, "c:", "c:\\small");
    QApplication::processEvents();

    QElapsedTimer t;
    // The anchor first, so that both read a directory the system has seen.
    QProcess ls;
    t.start();
    ls.start("ls", {"-f", QString::fromStdString(big.string())});
    ls.waitForFinished(60000);
    (void)ls.readAllStandardOutput();
    const double lsTime = seconds(t);

    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        fm->Dir1->setPath("c:\\small");
        t.restart();
        fm->Dir1->setPath("c:\\big");   // the file list follows before this returns
        best = std::min(best, seconds(t));
    }
    if (fm->File1->listCount() != count) std::printf("(the file list shows %d)\n", fm->File1->listCount());
    row("enter the directory (both lists, best of 3)", best, 0.3, "ls -f", lsTime);

    t.restart();
    std::int64_t disk = 0;
    const std::string dir = fm->Dir1->path().toStdString();
    for (int i = 0; i < fm->File1->listCount(); ++i)
        disk += plat::fileLength(plat::dosJoin(dir, fm->File1->hostName(i).toStdString()));
    const double perFile = seconds(t);

    fm->plusClicked();
    auto* plus = controls::instance<filemgr::FileManagerSelect>();
    t.restart();
    plus->allClicked();
    const double totals = seconds(t);
    row("\"+\" with *.* and the totals", totals, 0.05, "fileLength per file", perFile);
    std::printf("\n%s, %s (disk: %lld bytes)\n", fm->Label1->caption().toUtf8().constData(),
                fm->Label2->caption().toUtf8().constData(), static_cast<long long>(disk));

    controls::unloadAll();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
