// Opens a directory of 100,000 files in the file list and prints how long each step takes.
//   bench_filelist [count]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench_prefix.h"
#include "controls/dirlist.h"
#include "controls/filelist.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/prefix.h"

namespace fs = std::filesystem;

namespace {

// Returns the time since the last start and restarts the clock, so successive calls time
// successive steps. Whatever runs between two calls, printing included, counts towards the later
// one unless the clock is restarted by hand.
double ms(QElapsedTimer& t) {
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    const auto made = bench::MakeBenchPrefix();
    if (!made) return 1;
    const fs::path root = *made;

    const fs::path big = root / "drive_c" / "big";
    fs::create_directories(big);
    QElapsedTimer t;
    t.start();
    char name[64];
    for (int i = 0; i < count; ++i) {
        // Every tenth name ends in upper-case ZIP, 10,000 of the default 100,000, while the
        // pattern set further down is the lower-case *.zip.
        std::snprintf(name, sizeof name, "File%06d.%s", i, (i % 10 == 0) ? "ZIP" : "txt");
        const int fd = ::open((big / name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) ::close(fd);
    }
    std::printf("created %d files: %.1f ms\n", count, ms(t));
    // A directory that has not changed for a while, as a big one usually is.
    fs::last_write_time(big, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Leaves the change of the directory's date out of the next figure.
    t.restart();

    std::vector<plat::DirEntry> entries;
    plat::listDirectory("c:\\big", &entries);
    std::printf("platform listDirectory: %.1f ms (%zu entries)\n", ms(t), entries.size());

    controls::FileListBox list;
    list.resize(240, 400);
    t.restart();
    list.setPath("c:\\big");
    std::printf("file list opens the directory: %.1f ms (%d entries)\n", ms(t), list.listCount());
    list.show();
    // grab renders the widget at once, so the paint falls inside the timed step without an event
    // loop running.
    list.grab();
    std::printf("first paint: %.1f ms\n", ms(t));
    list.setPattern("*.zip");
    std::printf("pattern *.zip: %.1f ms (%d entries)\n", ms(t), list.listCount());
    list.setPattern("*.*");
    list.refresh();
    std::printf("re-read with *.*: %.1f ms\n", ms(t));
    // The mode is set before the clock restarts, so only the selecting itself is timed.
    list.setMultiSelect(controls::MultiSelect::Simple);
    t.restart();
    // The comparison is case-sensitive and matches the lower-case txt names, nine in ten: 90,000
    // of the default 100,000.
    list.setSelectedWhere([&](int i) { return list.list(i).endsWith(QLatin1String("txt")); }, true);
    std::printf("select every *.txt entry: %.1f ms (%d selected)\n", ms(t), list.selCount());
    list.setTopRow(list.listCount() - 1);
    list.grab();
    std::printf("paint at the end of the list: %.1f ms\n", ms(t));

    controls::DirListBox dirs;
    t.restart();
    dirs.setPath("c:\\big");
    std::printf("directory list opens the directory: %.1f ms\n", ms(t));

    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
