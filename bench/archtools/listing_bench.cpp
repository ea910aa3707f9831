// Listing benchmark: a generated ZIP of 100,000 members listed into the dialog "Restore" (the
// listing job through TVNDEXIN and the stand-in PKUNZIP, reading "c:\tvn.tmp", filling the list)
// against `zipinfo -1` of the same archive. Prints both times and their ratio (goal: at most
// 1.5). Run by hand:  build/bin/listing_bench [members]
#include <QApplication>
#include <QElapsedTimer>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archtools/partial_restore.h"
#include "archtools/memberlistbox.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"

// Times two ways of listing one generated archive, five rounds of each in turn, and compares the
// medians. main builds a private prefix, packs empty files into a ZIP on its drive C:, then runs
// zipinfo as a child through spawnTo and the dialog in this process through RestorePartsOfFile.
// Host hands over the folder and archive name, so both must be set before the first round. A list
// with the wrong number of rows ends the run, so a short listing cannot count as a fast one.
extern char** environ;
namespace fs = std::filesystem;

namespace {

class PrintingBoxes : public plat::MessageBoxHandler {
public:
    // Nobody is there to answer, so the box is printed and answered at once. The low four bits of
    // style choose the reply: 0x24 & 0x0F is 4 and gets No, other values get OK.
    int show(const QString& text, int style, const QString&) override {
        std::printf("message box: %s\n", qPrintable(QString(text).replace(u'\r', u'\n')));
        return (style & 0x0F) == 4 ? plat::IDNO : plat::IDOK;
    }
};

class Host : public archtools::PartialRestoreHost {
public:
    QWidget main;
    archtools::RestoreOptions o;
    QWidget* mainWindow() override { return &main; }
    archtools::RestoreOptions restoreOptions() override { return o; }
    void clearPassword() override {}
    void refreshAfterRestore() override {}
};

// Runs argv with standard output into `out` (a file), in `dir`; returns the exit status.
int spawnTo(const std::vector<std::string>& args, const fs::path& out, const fs::path& dir) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child carries out these actions in the order they were added, so a relative output path
    // is resolved before the change of directory below.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    // A child ended by a signal gives -1, the same as one that could not be started; the caller
    // tests only for nonzero.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Sorts its own copy, so the caller's order is kept. Five values give index 2, the third smallest;
// an even count gives the upper of the two middle values. v must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int members = argc > 1 ? std::atoi(argv[1]) : 100000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    std::string tmpl = (fs::temp_directory_path() / "tvnlistbench.XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real directory name from here on.
    if (!mkdtemp(tmpl.data())) return 1;
    const fs::path root = tmpl;
    plat::setPrefixRoot(root / "prefix");
    std::string err;
    if (!plat::ensurePrefix(&err)) {
        std::fprintf(stderr, "prefix: %s\n", err.c_str());
        return 1;
    }
    std::ofstream(plat::windowsDirHost() / "tvndexin.pif") << "window=none\n";
    plat::DosWorld::instance().reset();
    core::InitStartupState();

    // The archive: `members` empty files in directories of 1,000, stored.
    std::printf("generating %d members...\n", members);
    const fs::path tree = root / "tree";
    const fs::path names = root / "names.txt";
    {
        // The enclosing block closes the list before zip opens it; otherwise the last names could
        // still sit in the stream's buffer.
        std::ofstream list(names);
        for (int i = 0; i < members; ++i) {
            char dir[32], file[64];
            std::snprintf(dir, sizeof dir, "d%03d", i / 1000);
            std::snprintf(file, sizeof file, "%s/member_%06d.txt", dir, i);
            // Member 1234 becomes d001/member_001234.txt; its directory was made when i was 1000,
            // before the first file in it.
            if (i % 1000 == 0) fs::create_directories(tree / dir);
            std::ofstream(tree / file);
            list << file << '\n';
        }
    }
    const fs::path archive = root / "prefix" / "drive_c" / "big.zip";
    const fs::path zipOut = root / "zip.out";
    {
        // zip reads the names from its standard input.
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, names.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addchdir_np(&fa, tree.c_str());
        std::vector<std::string> a = {"zip", "-q", "-0", "-X", archive.string(), "-@"};
        std::vector<char*> av;
        for (auto& s : a) av.push_back(s.data());
        av.push_back(nullptr);
        pid_t pid;
        if (posix_spawnp(&pid, "zip", &fa, nullptr, av.data(), environ) != 0) return 1;
        int st = 0;
        waitpid(pid, &st, 0);
        posix_spawn_file_actions_destroy(&fa);
    }
    fs::remove_all(tree);

    PrintingBoxes boxes;
    plat::setMessageBoxHandler(&boxes);
    Host host;
    host.main.show();
    host.o.sourceDir = "c:\\";
    host.o.archiveName = "big.zip";

    const int runs = 5;
    std::vector<double> zipinfoTimes, dialogTimes;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        if (spawnTo({"zipinfo", "-1", archive.string()}, zipOut, {}) != 0) {
            std::fprintf(stderr, "zipinfo failed\n");
            return 1;
        }
        zipinfoTimes.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        // The clock covers the whole call and the event pass after it, just as the zipinfo time
        // covers the start and exit of its process.
        if (!archtools::RestorePartsOfFile(host)) {
            std::fprintf(stderr, "listing failed\n");
            return 1;
        }
        app.processEvents();   // the dialog drawn once
        dialogTimes.push_back(t.nsecsElapsed() / 1e6);
        auto* f = controls::instance<archtools::Form23>();
        if (f->List1->listCount() != members) {
            std::fprintf(stderr, "listed %d of %d members\n", f->List1->listCount(), members);
            return 1;
        }
        f->cancelClicked();
    }
    const double z = median(zipinfoTimes), d = median(dialogTimes);
    std::printf("zipinfo -1:        %8.1f ms (median of %d)\n", z, runs);
    std::printf("dialog \"Restore\": %8.1f ms (median of %d)\n", d, runs);
    std::printf("ratio: %.2f (goal <= 1.5)\n", d / z);

    // boxes is a local of main, so the handler is taken away before it is destroyed.
    plat::setMessageBoxHandler(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
