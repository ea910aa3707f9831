// Searches 100,000 files in 1,000 directories for "*.txt" through the search dialog and
// through `find DIR -iname '*.txt'` on the same (warm) tree, and prints the ratio.
//   bench_file_search [directories] [files per directory]
// The target: the dialog takes at most 1.5 times what find takes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../bench_prefix.h"
#include "filemgr/file_search.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"
#include "platform/tree_search.h"

namespace fs = std::filesystem;

namespace {

// Best of `runs` in milliseconds; `count` receives what the last run found.
double best(int runs, const std::function<int()>& run, int* count) {
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *count = run();
        fastest = std::min(fastest, double(t.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

// What the search did before the walk: every directory listed with every entry's attributes,
// the names matched afterwards.
int listingSearch(const std::string& dir) {
    std::vector<plat::DirEntry> entries;
    plat::listDirectory(dir, &entries);
    int found = 0;
    for (const plat::DirEntry& e : entries) {
        if (plat::has(e.attrs, plat::Attr::Directory)) found += listingSearch(plat::dosJoin(dir, e.name));
        else if (plat::dosWildcardMatch("*.txt", e.name)) ++found;
    }
    return found;
}

class AnswerOk : public plat::MessageBoxHandler {
public:
    int show(const QString& text, int, const QString&) override {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
        return plat::IDOK;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int dirs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int perDir = argc > 2 ? std::atoi(argv[2]) : 100;

    const auto made = bench::MakeBenchPrefix();
    if (!made) return 1;
    const fs::path root = *made;

    // 10 top directories of 99 subdirectories each (with the top ones 1,000), every tenth file
    // a text file, their extensions in mixed case.
    const fs::path tree = root / "drive_c" / "tree";
    char name[64];
    const char* exts[] = {"txt", "doc", "dat", "c", "h", "TXT", "bin", "png", "html", "o"};
    for (int d = 0; d < dirs; ++d) {
        std::snprintf(name, sizeof name, "top%02d/sub%03d", d / 100, d % 100);
        const fs::path dir = (d % 100 == 0) ? tree / fs::path(name).parent_path() : tree / name;
        fs::create_directories(dir);
        for (int f = 0; f < perDir; ++f) {
            std::snprintf(name, sizeof name, "File%03d.%s", f, exts[f % 10]);
            const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    std::printf("tree: %d directories, %d files\n", dirs, dirs * perDir);

    const QString hostTree = QString::fromStdString(tree.string());
    auto runFind = [&] {
        QProcess find;
        find.start(QStringLiteral("find"), {hostTree, QStringLiteral("-iname"), QStringLiteral("*.txt")});
        find.waitForFinished(-1);
        return int(find.readAllStandardOutput().count('\n'));
    };
    auto runWalk = [] {
        plat::TreeSearch walk("c:\\tree", "*.txt");
        plat::FoundDirectory d;
        int n = 0;
        while (walk.next(&d) == plat::TreeSearch::Step::Directory) n += int(d.files.size());
        return n;
    };
    AnswerOk answers;
    plat::setMessageBoxHandler(&answers);
    auto* dlg = controls::instance<filemgr::Form43>();
    dlg->prepare(QStringLiteral("c:"), QStringLiteral("c:\\tree"));
    dlg->txtSearchSpec->setText(QStringLiteral("*.txt"));
    auto runDialog = [dlg] {
        dlg->searchClicked();
        return dlg->lstFoundFiles->listCount();
    };

    runFind();   // the tree into the cache for everyone
    // Rounds of all three in turn, the best of each kept: a busy machine slows each alike.
    int foundFind = 0, foundWalk = 0, foundDialog = 0;
    double findMs = 1e18, walkMs = 1e18, dialogMs = 1e18;
    for (int round = 0; round < 7; ++round) {
        findMs = std::min(findMs, best(1, runFind, &foundFind));
        walkMs = std::min(walkMs, best(1, runWalk, &foundWalk));
        dialogMs = std::min(dialogMs, best(1, runDialog, &foundDialog));
    }
    int foundListing = 0;
    const double listingMs = best(3, [] { return listingSearch("c:\\tree"); }, &foundListing);

    std::printf("find -iname '*.txt':          %8.1f ms (%d files)\n", findMs, foundFind);
    std::printf("the walk alone:               %8.1f ms (%d files)\n", walkMs, foundWalk);
    std::printf("listing every directory:      %8.1f ms (%d files)\n", listingMs, foundListing);
    std::printf("FileSearch dialog:            %8.1f ms (%d files, %s)\n", dialogMs, foundDialog,
                dlg->Frame3D2->caption().toLocal8Bit().constData());
    std::printf("ratio dialog / find:          %8.2f (target <= 1.5)\n", dialogMs / findMs);
    std::printf("ratio listing / find:         %8.2f\n", listingMs / findMs);
    plat::setMessageBoxHandler(nullptr);
    delete dlg;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
