// The transfer run and the entry operations on a temporary prefix: content, permission bits and
// times kept for sizes around the old block size, a FIFO refused at once, the destination's
// names found in any case, progress in 64 bits, links copied by content and moved as links,
// DOS names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/entry_ops.h"
#include "platform/fileops.h"
#include "platform/prefix.h"
#include "platform/transfer.h"
#include "support/temp_prefix.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Runs copies and moves on real files in a temporary prefix and checks what ends up on disk.
// Before each fixture test, c:\src and c:\dst are created. The test opens a TransferRun on a pair
// of directories, passes it bare entry names, and compares the outcome with content, mode, times
// and link type seen through the prefix. The overwrite question goes to a callback that gives a
// fixed answer and records the target in a shared vector. The DOS name test at the end stands
// apart and uses no files.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        prefix.mkdir("c:\\src");
        prefix.mkdir("c:\\dst");
    }
    // The callback holds this and appends to asked, so it must not be used after the fixture is
    // gone. The answer itself is fixed when the callback is made.
    TransferRun::AskOverwrite answer(bool yes) {
        return [this, yes](const std::string& target) {
            asked.push_back(target);
            return yes;
        };
    }
    testsupport::TempPrefix prefix;
    std::vector<std::string> asked;
};

TEST_F(Transfer, CopiesContentModeAndTimesForEverySize) {
    struct Case { std::size_t size; mode_t mode; };
    // The empty file has no data to copy, the last case is 3145728 bytes, and 0444 gives a copy
    // that must end up read-only although content has to be written into it.
    for (const Case& c : {Case{.size = 0, .mode = 0644}, Case{.size = 50000, .mode = 0644},
                          Case{.size = 60000, .mode = 0444}, Case{.size = 3 << 20, .mode = 0600}}) {
        const std::string name = "f" + std::to_string(c.size);
        std::string content(c.size, '\0');
        // The letters repeat every 23 bytes, which fits no power-of-two block: byte 65536 is 'j'
        // (65536 % 23 = 9) while byte 0 is 'a'. A block written at the wrong place therefore
        // changes the content.
        for (std::size_t i = 0; i < c.size; ++i) content[i] = char('a' + i % 23);
        prefix.write("c:\\src\\" + name, content);
        const fs::path host = prefix.host("c:\\src\\" + name);
        ::chmod(host.c_str(), c.mode);
        // Access time first, then modification time. They are set after the content, because
        // writing would move the modification time to now.
        timespec t[2] = {{1000000000, 0}, {1000000000, 5000}};
        ::utimensat(AT_FDCWD, host.c_str(), t, 0);

        TransferRun run;
        ASSERT_EQ(run.open("c:\\src", "c:\\dst"), DosError::None);
        // Starting at -1 lets a first report of 0 pass. It also makes the empty file prove
        // something: last can only become 0 if progress is reported at least once.
        std::int64_t last = -1;
        bool monotonic = true;
        auto progress = [&](std::int64_t done, std::int64_t total) {
            // Once false, the flag stays false, so one step backwards or past the total fails the
            // whole copy.
            monotonic = monotonic && done >= last && done <= total;
            last = done;
        };
        EXPECT_EQ(run.copy(name, progress, answer(true)).outcome, Outcome::Done) << c.size;
        EXPECT_EQ(prefix.read("c:\\dst\\" + name), content) << c.size;
        struct stat st;
        ASSERT_EQ(::stat(prefix.host("c:\\dst\\" + name).c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.size;
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << c.size;
        EXPECT_TRUE(monotonic) << c.size;
        EXPECT_EQ(last, std::int64_t(c.size)) << c.size;
    }
    // Nothing but the copies: no file was left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix.host("c:\\dst")), fs::directory_iterator()), 4);
}

TEST_F(Transfer, AFifoFailsAtOnceAndLeavesNothing) {
    ASSERT_EQ(::mkfifo(prefix.host("c:\\src").append("pipe").c_str(), 0600), 0);
    TransferRun run;
    ASSERT_EQ(run.open("c:\\src", "c:\\dst"), DosError::None);
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does. The
    // copy runs on its own thread so that the wait below can notice a hang. The empty braces pass
    // no progress callback.
    auto result = std::async(std::launch::async, [&] { return run.copy("pipe", {}, answer(true)); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get().outcome, Outcome::Failed);
    EXPECT_TRUE(fs::is_empty(prefix.host("c:\\dst")));
}

TEST_F(Transfer, TheDestinationsNamesAreFoundInAnyCaseAndReplacedInPlace) {
    prefix.write("c:\\src\\readme.txt", "new");
    prefix.write("c:\\dst\\README.TXT", "old");
    TransferRun run;
    ASSERT_EQ(run.open("c:\\src", "c:\\dst"), DosError::None);
    // The lookup returns the spelling found on disk, not the one asked for.
    EXPECT_EQ(run.existingTarget("Readme.Txt"), std::optional<std::string>("README.TXT"));
    EXPECT_EQ(run.copy("readme.txt", {}, answer(false)).outcome, Outcome::Declined);
    EXPECT_EQ(prefix.read("c:\\dst\\README.TXT"), "old");
    EXPECT_EQ(run.copy("readme.txt", {}, answer(true)).outcome, Outcome::Done);
    // Both copies asked, the declined one and the accepted one, and each time with the full DOS
    // path in the destination's spelling.
    EXPECT_EQ(asked, (std::vector<std::string>{"c:\\dst\\README.TXT", "c:\\dst\\README.TXT"}));
    EXPECT_EQ(prefix.read("c:\\dst\\README.TXT"), "new");
    // On a case-sensitive host a plain copy would have created readme.txt beside README.TXT.
    EXPECT_FALSE(fs::exists(prefix.host("c:\\dst") / "readme.txt"));
    // A name the run itself made is known to the index at once.
    prefix.write("c:\\src\\other.txt", "o");
    EXPECT_EQ(run.copy("other.txt", {}, answer(true)).outcome, Outcome::Done);
    EXPECT_EQ(run.existingTarget("OTHER.TXT"), std::optional<std::string>("other.txt"));
}

TEST_F(Transfer, CopyFollowsALinkAndMoveTakesTheLinkItself) {
    prefix.write("c:\\src\\real.txt", "R");
    // The link target is relative. Once moved to c:\dst, link2.txt points at a name that does not
    // exist there, so the test looks at the link itself and not at its content.
    ASSERT_EQ(::symlink("real.txt", prefix.host("c:\\src").append("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("real.txt", prefix.host("c:\\src").append("link2.txt").c_str()), 0);
    TransferRun run;
    ASSERT_EQ(run.open("c:\\src", "c:\\dst"), DosError::None);
    EXPECT_EQ(run.copy("link.txt", {}, answer(true)).outcome, Outcome::Done);
    EXPECT_FALSE(fs::is_symlink(prefix.host("c:\\dst") / "link.txt"));
    EXPECT_EQ(prefix.read("c:\\dst\\link.txt"), "R");
    EXPECT_EQ(run.move("link2.txt", {}, answer(true)).outcome, Outcome::Done);
    EXPECT_TRUE(fs::is_symlink(prefix.host("c:\\dst") / "link2.txt"));
    // Moving the link must leave the file it pointed to where it was.
    EXPECT_EQ(prefix.read("c:\\src\\real.txt"), "R");
}

TEST_F(Transfer, AttributesAFileSystemCannotKeepDoNotFailACompleteCopy) {
    // ramfs keeps no extended attributes and has no nameless files.
    const fs::path ram = prefix.root() / "ram";
    fs::create_directories(ram);
    if (::mount("ramfs", ram.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "no ramfs of our own (mounting needs root)";
    // The guard is local to the test body, so it unmounts before the fixture's prefix is
    // destroyed, also when an ASSERT returns early. MNT_DETACH works even if the mount is still in
    // use.
    struct Unmount {
        fs::path p;
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{ram};
    // A drive letter is a symbolic link in the dosdevices directory, so this makes the ramfs
    // reachable as r:.
    fs::create_directory_symlink(ram, plat::dosDevicesDir() / "r:");
    prefix.write("c:\\src\\a.txt", "A");
    prefix.write("c:\\src\\b.txt", "B");
    ASSERT_EQ(setAttributes("c:\\src\\a.txt", Attr::Archive | Attr::System), DosError::None);
    ASSERT_EQ(setAttributes("c:\\src\\b.txt", Attr::Archive), DosError::None);
    TransferRun run;
    ASSERT_EQ(run.open("c:\\src", "r:\\"), DosError::None);
    // With two file systems a move cannot be a rename: the content has to be copied and the source
    // removed, which the check on b.txt below confirms.
    EXPECT_FALSE(run.sameFileSystem());
    EXPECT_EQ(run.copy("a.txt", {}, answer(true)).outcome, Outcome::Done);
    EXPECT_EQ(run.move("b.txt", {}, answer(true)).outcome, Outcome::Done);
    EXPECT_EQ(prefix.read("r:\\a.txt"), "A");
    EXPECT_EQ(prefix.read("r:\\b.txt"), "B");
    EXPECT_FALSE(prefix.exists("c:\\src\\b.txt"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ram)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));   // no file left beside them
}

TEST(DosNames, WhatDosCouldHold) {
    struct Case { const char* name; bool legal; };
    // Length is no criterion here: a name beyond 8.3 is legal, as are blanks and non-ASCII
    // letters. Refused are the empty name, the two directory entries "." and "..", wildcards,
    // separators, redirection characters, the quote and a control character.
    for (const Case& c : {Case{.name = "a.txt", .legal = true}, Case{.name = "with blanks.txt", .legal = true},
                          Case{.name = "Ärger.txt", .legal = true},
                          Case{.name = "a-very-long-name-beyond-eight-dot-three.text", .legal = true},
                          Case{.name = "", .legal = false}, Case{.name = ".", .legal = false},
                          Case{.name = "..", .legal = false}, Case{.name = "a*b", .legal = false},
                          Case{.name = "a?b", .legal = false}, Case{.name = "a\"b", .legal = false},
                          Case{.name = "a<b", .legal = false}, Case{.name = "a>b", .legal = false},
                          Case{.name = "a|b", .legal = false}, Case{.name = "a:b", .legal = false},
                          Case{.name = "a\tb", .legal = false}, Case{.name = "a\\b", .legal = false}})
        EXPECT_EQ(isLegalDosName(c.name), c.legal) << c.name;
}

}  // namespace
