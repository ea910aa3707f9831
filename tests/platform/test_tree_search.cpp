// The search walk over real trees in a temporary prefix: its order, what it leaves out, the
// patterns, links and loops, unreadable directories, a drive that goes away, deep trees.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>

#include "fs_conditions.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/tree_search.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using plat::TreeSearch;

namespace {

// Builds small directory trees on the host and compares what TreeSearch reports with exact lists
// of DOS paths. The walk helper drives a search to its end and gathers the files, the directories,
// the final step and the count of unreadable directories in this struct. Most tests create files,
// call walk once and compare. The test with the vanishing drive calls next() itself, because it
// has to remove the drive between two steps. Pattern splitting is checked on its own without a
// tree.
struct Walked {
    std::vector<std::string> paths;   // every file found, full DOS path, in the walk's order
    std::vector<std::string> dirs;    // every directory completed
    TreeSearch::Step end = TreeSearch::Step::Done;
    int unreadable = 0;
};

// One FoundDirectory serves all calls, so its contents are copied out before the next step. It is
// read only after a Directory step; whatever other step comes ends the loop and is kept in end,
// which lets a test tell Done from NotReady.
Walked walk(const std::string& start, const std::string& patterns) {
    Walked w;
    TreeSearch search(start, patterns);
    plat::FoundDirectory d;
    for (;;) {
        w.end = search.next(&d);
        if (w.end != TreeSearch::Step::Directory) break;
        w.dirs.push_back(d.dosPath);
        for (const std::string& f : d.files) w.paths.push_back(plat::dosJoin(d.dosPath, f));
    }
    // Read after the loop, when the count covers the whole walk.
    w.unreadable = search.unreadable();
    return w;
}

class TreeSearchTest : public ::testing::Test {
protected:
    testsupport::TempPrefix prefix;
    // The path must be relative: with a leading slash, the path operator would discard the drive
    // directory and yield a path on the host itself.
    fs::path c(const std::string& rel) const { return prefix.driveC() / rel; }
    void file(const std::string& rel) const { prefix.writeFile("drive_c/" + rel, "x"); }
};

TEST(SplitPatterns, SemicolonsBlanksAndNothing) {
    using V = std::vector<std::string>;
    EXPECT_EQ(plat::splitPatterns("*.TXT;*.doc"), (V{"*.TXT", "*.doc"}));
    // Blanks around a pattern are trimmed and empty parts are dropped, so three parts give two
    // patterns.
    EXPECT_EQ(plat::splitPatterns(" *.a ; ;b?.* "), (V{"*.a", "b?.*"}));
    EXPECT_EQ(plat::splitPatterns(""), (V{"*.*"}));
    // When nothing is left after trimming, the result is the same as for an empty text: all files.
    EXPECT_EQ(plat::splitPatterns(" ; "), (V{"*.*"}));
}

TEST_F(TreeSearchTest, PostOrderWithTheLastSubdirectoryFirst) {
    for (const char* f : {"top/B/b.txt", "top/A/a.txt", "top/A/Deep/d.txt", "top/t2.txt", "top/T1.txt",
                          "top/skip.doc"})
        file(f);
    const Walked w = walk("c:\\top", "*.txt");
    // A directory's own files come after those of its subdirectories, and subdirectories are taken
    // from the last name to the first: B before A, and Deep before A itself. Files within one
    // directory stay in ascending order.
    EXPECT_EQ(w.paths, (std::vector<std::string>{"c:\\top\\B\\b.txt", "c:\\top\\A\\Deep\\d.txt",
                                                 "c:\\top\\A\\a.txt", "c:\\top\\T1.txt",
                                                 "c:\\top\\t2.txt"}));
    EXPECT_EQ(w.dirs, (std::vector<std::string>{"c:\\top\\B", "c:\\top\\A\\Deep", "c:\\top\\A", "c:\\top"}));
    EXPECT_EQ(w.end, TreeSearch::Step::Done);
    EXPECT_EQ(w.unreadable, 0);
}

TEST_F(TreeSearchTest, FromTheRootOneBackslashAfterTheDrive) {
    file("r.txt");
    file("sub/s.txt");
    const Walked w = walk("c:\\", "*.txt");
    // The root already ends in a backslash, so simply adding a separator and a name would give two
    // of them.
    EXPECT_EQ(w.paths, (std::vector<std::string>{"c:\\sub\\s.txt", "c:\\r.txt"}));
}

TEST_F(TreeSearchTest, PatternsMixedCaseNonAsciiAndNamesWithoutADot) {
    for (const char* f : {"p/Notes.TXT", "p/report.Doc", "p/ÆBLE.TXT", "p/ærø.DOC", "p/README",
                          "p/x.txtx", "p/Øl/ØLLER.txt"})
        file(f);
    struct Case { const char* patterns; std::vector<std::string> want; };
    // Several patterns make one pass: the files come in name order, not grouped by pattern. The
    // extension must match as a whole, so x.txtx is no *.TXT. Case is ignored beyond ASCII too (æ
    // finds ÆBLE), and readme.* also finds a name without a dot.
    const Case cases[] = {
        {.patterns = "*.TXT;*.doc",
         .want = {"c:\\p\\Øl\\ØLLER.txt", "c:\\p\\Notes.TXT", "c:\\p\\report.Doc", "c:\\p\\ÆBLE.TXT",
                  "c:\\p\\ærø.DOC"}},
        {.patterns = "æ*.*", .want = {"c:\\p\\ÆBLE.TXT", "c:\\p\\ærø.DOC"}},
        {.patterns = "øller.TXT", .want = {"c:\\p\\Øl\\ØLLER.txt"}},
        {.patterns = "readme.*", .want = {"c:\\p\\README"}},
        {.patterns = "*.*", .want = {"c:\\p\\Øl\\ØLLER.txt", "c:\\p\\Notes.TXT", "c:\\p\\README",
                                     "c:\\p\\report.Doc", "c:\\p\\x.txtx", "c:\\p\\ÆBLE.TXT",
                                     "c:\\p\\ærø.DOC"}},
    };
    for (const Case& k : cases) EXPECT_EQ(walk("c:\\p", k.patterns).paths, k.want) << k.patterns;
}

TEST_F(TreeSearchTest, LeavesOutWhatTheListsCannotSee) {
    // Only seen.txt and ok/in.txt should remain. A backslash is an ordinary character in a Linux
    // file name but would read as a separator in a DOS path.
    for (const char* f : {"h/seen.txt", "h/.dot.txt", "h/hidden.txt", "h/system.txt", "h/back\\slash.txt",
                          "h/.dotdir/in.txt", "h/HidDir/in.txt", "h/ok/in.txt"})
        file(f);
    // The name matches *.txt, so only its type can keep the FIFO out.
    ASSERT_EQ(::mkfifo(c("h/fifo.txt").c_str(), 0644), 0);
    // The attribute is stored as text, and the lengths 3 and 4 leave out the terminating null. 0x2
    // is the hidden bit; 0x24 below is archive (0x20) plus system (0x4).
    if (::setxattr(c("h/hidden.txt").c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    ::setxattr(c("h/system.txt").c_str(), "user.DOSATTRIB", "0x24", 4, 0);
    ::setxattr(c("h/HidDir").c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    const Walked w = walk("c:\\h", "*.txt");
    EXPECT_EQ(w.paths, (std::vector<std::string>{"c:\\h\\ok\\in.txt", "c:\\h\\seen.txt"}));
    // Leaving out a hidden directory is a choice of the walk and must not count as a failure to
    // read.
    EXPECT_EQ(w.unreadable, 0);
}

TEST_F(TreeSearchTest, LinkLoopsEndWithEachFileOnce) {
    file("loop/a.txt");
    file("loop/sub/b.txt");
    file("elsewhere/target.txt");
    fs::create_directory_symlink(c("loop"), c("loop/sub/up"));                 // to an ancestor
    fs::create_directory_symlink("/proc/self/root", c("loop/sub/root"));        // the whole machine
    fs::create_symlink(c("elsewhere/target.txt"), c("loop/linked.txt"));        // a file by its link
    fs::create_symlink(c("gone.txt"), c("loop/dangling.txt"));
    // A bind mount of an ancestor is a real directory: it is searched once.
    const bool bound = [&] {
        // If the mount is refused, an empty ordinary directory remains and the link checks still
        // hold. When it succeeds, no symbolic link is involved, so refusing links alone would not
        // stop this loop.
        fs::create_directory(c("loop/sub/bound"));
        return ::mount(c("loop").c_str(), c("loop/sub/bound").c_str(), nullptr, MS_BIND, nullptr) == 0;
    }();
    const Walked w = walk("c:\\loop", "*.txt");
    // Unmounted before the checks, so that a failing one cannot leave the mount behind.
    if (bound) ::umount2(c("loop/sub/bound").c_str(), MNT_DETACH);
    // A link to a file is reported under the link's own name, although its target lies outside the
    // tree. The dangling link is missing, and nothing appears a second time through up, root or
    // bound.
    EXPECT_EQ(w.paths, (std::vector<std::string>{"c:\\loop\\sub\\b.txt", "c:\\loop\\a.txt",
                                                 "c:\\loop\\linked.txt"}));
    EXPECT_EQ(w.end, TreeSearch::Step::Done);
    if (!bound) GTEST_SKIP() << "the links were checked; a bind mount needs root";
}

TEST_F(TreeSearchTest, UnreadableDirectoriesAreCountedAndLeftOut) {
    file("u/a.txt");
    file("u/closed/x.txt");
    file("u/closed2/y.txt");
    file("u/open/b.txt");
    ::chmod(c("u/closed").c_str(), 0);
    ::chmod(c("u/closed2").c_str(), 0);
    Walked w;
    {
        // Root may read a directory whatever its mode, so without this guard both closed
        // directories would open. Only the walk runs in this scope; the modes are restored after
        // it, because an ordinary user could not delete the files inside otherwise.
        testsupport::WithoutFileCapabilities asAUser;
        w = walk("c:\\u", "*.txt");
    }
    ::chmod(c("u/closed").c_str(), 0755);
    ::chmod(c("u/closed2").c_str(), 0755);
    EXPECT_EQ(w.paths, (std::vector<std::string>{"c:\\u\\open\\b.txt", "c:\\u\\a.txt"}));
    // One for each closed directory; neither stops the walk.
    EXPECT_EQ(w.unreadable, 2);
    EXPECT_EQ(w.end, TreeSearch::Step::Done);
}

TEST_F(TreeSearchTest, ADriveThatGoesAwayEndsTheWalk) {
    file("n/a/a.txt");
    file("n/b/b.txt");
    EXPECT_EQ(walk("q:\\", "*.*").end, TreeSearch::Step::NotReady);   // no such drive

    TreeSearch search("c:\\n", "*.txt");
    plat::FoundDirectory d;
    ASSERT_EQ(search.next(&d), TreeSearch::Step::Directory);
    // The last subdirectory comes first, so a and n itself are still to come when the drive is
    // removed.
    EXPECT_EQ(d.dosPath, "c:\\n\\b");
    const fs::path link = prefix.root() / "dosdevices" / "c:";
    // The target is read before the link is removed, because it is needed to put the drive back.
    const fs::path target = fs::read_symlink(link);
    fs::remove(link);
    // Asked now and then and at the latest at the end: the walk ends as not ready.
    TreeSearch::Step step;
    // How many more directories are delivered is left open; only the final step is fixed.
    while ((step = search.next(&d)) == TreeSearch::Step::Directory) {}
    EXPECT_EQ(step, TreeSearch::Step::NotReady);
    fs::create_directory_symlink(target, link);

    // A drive that is gone before a directory is opened ends the walk there.
    TreeSearch late("c:\\n", "*.txt");
    // The drive still existed when the search was created, so the loss has to be noticed by the
    // first next().
    fs::remove(link);
    EXPECT_EQ(late.next(&d), TreeSearch::Step::NotReady);
    fs::create_directory_symlink(target, link);
}

TEST_F(TreeSearchTest, DeepTreesNeedNoRecursionNorADescriptorPerLevel) {
    std::string rel = "deep";
    for (int i = 0; i < 400; ++i) rel += "/d";
    fs::create_directories(c(rel));
    file(rel + "/bottom.txt");
    file("deep/top.txt");
    const Walked w = walk("c:\\deep", "*.txt");
    ASSERT_EQ(w.paths.size(), 2u);
    EXPECT_TRUE(w.paths[0].ends_with("\\d\\d\\bottom.txt"));
    EXPECT_EQ(w.paths[1], "c:\\deep\\top.txt");
    // The 400 nested directories plus deep itself. Only two of them hold a matching file, so
    // directories without a match are reported too.
    EXPECT_EQ(w.dirs.size(), 401u);
}

}  // namespace
