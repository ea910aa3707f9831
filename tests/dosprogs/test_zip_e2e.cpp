// PKZIP, PKUNZIP, PKZIPFIX and ZIP2EXE run on real archives in a temporary prefix.
#include <fcntl.h>
#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include "dosprogs/infozip.h"
#include "dosprogs/zipfile.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

// Six names that each match *.txt but differ in what could go wrong: a blank, brackets, a comma, a
// leading "-" like a switch, and a UTF-8 letter. "x.txt" is here because "[x].txt" read as a
// pattern would match it. The listing count of 7 further down rests on there being six.
const std::vector<std::string> kOddNames = {"a b.txt", "[x].txt", "comma,name.txt", "-m.txt",
                                            "\xc3\x84rger.txt", "x.txt"};

// Each test gets a new fixture, so archives and changed sources do not carry over from one test to
// the next. The sources lie in c:\src, with one more level in sub, and archives go to c:\bk.
class ZipE2E : public ::testing::Test {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        for (const auto& n : kOddNames) writeFile(src / n, "content of " + n);
        writeFile(src / "sub" / "deep.txt", "deep");
        fs::create_directories(prefix.driveC() / "bk");
        // Names such as "c:*.txt" have no backslash after the colon, so they mean the current
        // directory of drive C. Without this step they would not select the files made above.
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    }
    // Returned as a set, so comparisons ignore the order in the archive, and a size check counts
    // distinct names.
    std::set<std::string> members(const fs::path& zip) {
        auto ml = dosprogs::listMembers(zip.string());
        return {ml.names.begin(), ml.names.end()};
    }
    testsupport::TempPrefix prefix;
    fs::path src;
};

}  // namespace

TEST_F(ZipE2E, BackupRestoreListAndPartialRestoreWithPassword) {
    fs::path zip = prefix.driveC() / "bk" / "t.zip";
    // The password holds a blank, and so does the target directory further down: the whole command
    // tail is passed as one string and the program has to find where each part ends.
    DosRun r = runDos("pkzip", "-rP-smy pass c:\\bk\\t.zip c:*.*");
    ASSERT_EQ(r.code, 0) << r.output;
    std::set<std::string> want(kOddNames.begin(), kOddNames.end());
    want.insert("sub/deep.txt");
    EXPECT_EQ(members(zip), want);
    EXPECT_EQ(dosprogs::testArchive(zip.string(), "my pass", false), 0);
    EXPECT_NE(dosprogs::testArchive(zip.string(), "", false), 0);   // really encrypted
    // The password must not show up in what the program prints.
    EXPECT_EQ(r.output.find("my pass"), std::string::npos);

    r = runDos("pkunzip", " -d -smy pass c:\\bk\\t.zip c:\\out dir\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    for (const auto& n : kOddNames) EXPECT_EQ(readFile(prefix.driveC() / "out dir" / n), "content of " + n);
    EXPECT_EQ(readFile(prefix.driveC() / "out dir" / "sub" / "deep.txt"), "deep");

    // Nothing is overwritten unless told.
    writeFile(prefix.driveC() / "out dir" / "x.txt", "mine");
    // Only x.txt differs from the archive here, so its content shows whether it was overwritten.
    // Skipping existing files may give 0 or the warning 1; both are accepted.
    r = runDos("pkunzip", " -d -smy pass c:\\bk\\t.zip c:\\out dir\\ ");
    EXPECT_LE(r.code, 1) << r.output;
    EXPECT_EQ(readFile(prefix.driveC() / "out dir" / "x.txt"), "mine");
    r = runDos("pkunzip", " -do -smy pass c:\\bk\\t.zip c:\\out dir\\ ");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(prefix.driveC() / "out dir" / "x.txt"), "content of x.txt");

    // Listing: one name a line, CR LF, "/" separators.
    fs::remove(prefix.driveC() / "tvn.tmp");
    // No password is given: the members' data is encrypted, but their names can still be listed.
    r = runDos("pkunzip", "c:\\bk\\t.zip -@c:\\tvn.tmp");
    ASSERT_EQ(r.code, 0) << r.output;
    std::string list = readFile(prefix.driveC() / "tvn.tmp");
    EXPECT_NE(list.find("sub/deep.txt\r\n"), std::string::npos);
    EXPECT_NE(list.find("[x].txt\r\n"), std::string::npos);
    // Six odd names and sub/deep.txt make 7 lines. An entry for the directory sub itself would
    // make 8.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 7);

    // Partial restore: the listed names are literal ("[x].txt" is no pattern for "x.txt").
    writeFile(prefix.driveC() / "tvn2.tmp", "[x].txt\r\n-m.txt\r\nsub/deep.txt\r\n");
    r = runDos("pkunzip", " -d -smy pass c:\\bk\\t.zip c:\\part\\ @c:\\tvn2.tmp ");
    ASSERT_EQ(r.code, 0) << r.output;
    std::set<std::string> got;
    for (auto& e : fs::recursive_directory_iterator(prefix.driveC() / "part"))
        if (e.is_regular_file()) got.insert(e.path().lexically_relative(prefix.driveC() / "part").string());
    // Comparing the whole set also catches files too many: x.txt would turn up here if "[x].txt"
    // were matched as a pattern.
    EXPECT_EQ(got, (std::set<std::string>{"[x].txt", "-m.txt", "sub/deep.txt"}));

    // One member into a directory (the view step), a member name with a comma.
    fs::create_directories(prefix.driveC() / "tvntmp");
    r = runDos("pkunzip", " -smy pass c:\\bk\\t.zip comma,name.txt c:\\tvntmp");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(prefix.driveC() / "tvntmp" / "comma,name.txt"));

    EXPECT_EQ(runDos("pkunzip", " -t -smy pass c:\\bk\\t.zip").code, 0);
    // A wrong password and no password at all both end in 11 when nothing could be restored; an
    // archive that is not there gives 9.
    EXPECT_EQ(runDos("pkunzip", " -d -swrong c:\\bk\\t.zip c:\\w\\ ").code, 11);
    EXPECT_EQ(runDos("pkunzip", " -d c:\\bk\\t.zip c:\\w\\ ").code, 11);
    EXPECT_EQ(runDos("pkunzip", " -d c:\\bk\\none.zip c:\\w\\ ").code, 9);
    // An archive that lost its end is there but cut short.
    std::string bytes = readFile(zip);
    // The end record of a ZIP without a comment takes 22 bytes. Dropping 10 leaves its signature
    // in place but the record incomplete, which must give 51 and not the 9 of a missing archive.
    writeFile(prefix.driveC() / "bk" / "cut.zip", bytes.substr(0, bytes.size() - 10));
    EXPECT_EQ(runDos("pkunzip", " -d c:\\bk\\cut.zip c:\\w\\ ").code, 51);
}

TEST_F(ZipE2E, CommentUpdateMoveDeleteAndListFiles) {
    fs::path zip = prefix.driveC() / "bk" / "c.zip";
    // The comment is typed on standard input with mixed line ends and closed by Ctrl-Z (\x1a), the
    // DOS end of input.
    DosRun r = runDos("pkzip", "- -z c:\\bk\\c.zip c:*.txt", "first line\nsecond\r\n\x1a");
    ASSERT_EQ(r.code, 0) << r.output;
    std::string bytes = readFile(zip);
    // The archive comment is the last thing in a ZIP file. "first line" and "second" with CR LF
    // each are 12 + 8 = 20 bytes, so this shows that the lone LF became CR LF and that the Ctrl-Z
    // was not stored.
    EXPECT_EQ(bytes.substr(bytes.size() - 20), "first line\r\nsecond\r\n");
    EXPECT_EQ(members(zip).size(), kOddNames.size());

    // Update: nothing new gives 12, a changed file is taken again.
    EXPECT_EQ(runDos("pkzip", "-u c:\\bk\\c.zip c:*.txt").code, 12);
    // A mode unlike the usual default, so that an update which puts a new file in the archive's
    // place without carrying the mode over is noticed below.
    chmod(zip.c_str(), 0640);
    writeFile(src / "x.txt", "changed and longer");
    struct timespec ts[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    // The time is set 100 seconds ahead because an update goes by modification times, and ZIP's
    // DOS times count in steps of two seconds: a file rewritten at once could look unchanged.
    // tv_nsec must be cleared as well, since UTIME_NOW there makes the system ignore tv_sec.
    ts[1].tv_sec = time(nullptr) + 100;
    ts[1].tv_nsec = 0;
    utimensat(AT_FDCWD, (src / "x.txt").c_str(), ts, 0);
    r = runDos("pkzip", "-u c:\\bk\\c.zip c:*.txt");
    EXPECT_EQ(r.code, 0) << r.output;
    struct stat st {};
    stat(zip.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);   // the archive keeps its mode

    // Delete exactly the listed members.
    writeFile(prefix.driveC() / "tvn2.tmp", "[x].txt\r\n-m.txt\r\n");
    r = runDos("pkzip", "-smy pass -d c:\\bk\\c.zip @c:\\tvn2.tmp");
    EXPECT_EQ(r.code, 0) << r.output;
    std::set<std::string> m = members(zip);
    EXPECT_FALSE(m.count("[x].txt"));
    EXPECT_FALSE(m.count("-m.txt"));
    EXPECT_TRUE(m.count("x.txt"));
    // Six members less the two listed leaves four. Together with x.txt still being there, this
    // shows that "[x].txt" was not used as a pattern.
    EXPECT_EQ(m.size(), kOddNames.size() - 2);

    // List-file mode: names relative to the current directory, or full paths without the drive.
    writeFile(prefix.driveC() / "tvn.tmp", "a b.txt\r\nc:\\src\\sub\\deep.txt\r\n");
    r = runDos("pkzip", "-P c:\\bk\\l.zip @c:\\tvn.tmp");
    EXPECT_EQ(r.code, 0) << r.output;
    // The relative name is stored as given. The full path loses only "c:\", so c:\src\sub\deep.txt
    // becomes src/sub/deep.txt although the current directory is c:\src.
    EXPECT_EQ(members(prefix.driveC() / "bk" / "l.zip"), (std::set<std::string>{"a b.txt", "src/sub/deep.txt"}));

    // Move: the sources go only once the archive tested OK.
    r = runDos("pkzip", "-rPm-ssecret c:\\bk\\m.zip c:sub\\*.*");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(fs::exists(src / "sub" / "deep.txt"));
    EXPECT_EQ(members(prefix.driveC() / "bk" / "m.zip"), (std::set<std::string>{"sub/deep.txt"}));

    // The codes whose messages fit: read-only archive, archive that cannot be created, nothing.
    chmod(zip.c_str(), 0444);
    EXPECT_EQ(runDos("pkzip", "- c:\\bk\\c.zip c:*.txt").code, 15);
    EXPECT_EQ(runDos("pkzip", "- c:\\nodir\\c.zip c:*.txt").code, 1);
    EXPECT_EQ(runDos("pkzip", "- c:\\bk\\n.zip c:*.none").code, 12);
}

TEST_F(ZipE2E, RepairWritesATestedPkfixedZip) {
    std::string r1 = randomBytes(30000, 1), r2 = randomBytes(30000, 2);
    writeFile(src / "r1.bin", r1);
    writeFile(src / "r2.bin", r2);
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\g.zip c:r*.bin").code, 0);
    std::string z = readFile(prefix.driveC() / "bk" / "g.zip");
    // These offsets bound the central directory: cd is its first header, end the end record behind
    // it. The search for the second local header starts at 4 to step over the one at offset 0.
    std::size_t end = z.rfind(std::string("PK\x05\x06", 4));
    std::size_t cd = z.find(std::string("PK\x01\x02", 4));

    std::size_t second = z.find(std::string("PK\x03\x04", 4), 4);
    std::string zeroed = z;
    // Only the central directory is blanked. The local headers and the data stay whole, so both
    // members can be found again by going through the file from the front.
    std::fill(zeroed.begin() + long(cd), zeroed.begin() + long(end), '\0');
    // "noend" keeps 10 bytes of the end record. "cut" stops 2000 bytes into the second member, so
    // only the first is complete. "junk" holds no ZIP signature at all: the code is still 0, but
    // no pkfixed.zip may appear.
    struct Case {
        const char* name;
        std::string data;
        std::set<std::string> kept;
    } cases[] = {
        {"zeroed.zip", zeroed, {"r1.bin", "r2.bin"}},
        {"noend.zip", z.substr(0, end + 10), {"r1.bin", "r2.bin"}},
        {"cut.zip", z.substr(0, second + 2000), {"r1.bin"}},
        {"junk.zip", std::string(5000, 'j'), {}},
    };
    fs::create_directories(prefix.driveC() / "fix");
    // PKZIPFIX is given no output name; pkfixed.zip is expected in the current directory, so that
    // is moved away from c:\src.
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\fix"), plat::DosError::None);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(prefix.driveC() / "bk" / c.name, c.data);
        fs::path out = prefix.driveC() / "fix" / "pkfixed.zip";
        // The output has the same name in each case, so the last one must go first or it would
        // pass for this run's result.
        fs::remove(out);
        DosRun r = runDos("pkzipfix", std::string("c:\\bk\\") + c.name, {}, 60);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_FALSE(r.timedOut);
        if (c.kept.empty()) {
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        ASSERT_TRUE(fs::exists(out)) << r.output;
        EXPECT_EQ(dosprogs::testArchive(out.string(), "", false), 0);
        EXPECT_EQ(members(out), c.kept);
    }
    // Deflated data that cannot be inflated: unzip names the member on one line and gives the
    // error on the next; that member is left out too.
    std::string text;
    // Long, repetitive text makes zip deflate the member instead of storing it, which the damage
    // below depends on.
    for (int k = 0; k < 3000; ++k) text += "some text line for the log\n";
    writeFile(src / "text.log", text);
    writeFile(src / "keep.log", "keep");
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\d.zip c:\\src\\*.log").code, 0);
    std::string d = readFile(prefix.driveC() / "bk" / "d.zip");
    std::size_t at = 0;
    // In a local header the name starts at offset 30, so this stops at the header of text.log
    // whatever the order of the members.
    for (; (at = d.find(std::string("PK\x03\x04", 4), at)) != std::string::npos; ++at)
        if (d.compare(at + 30, 8, "text.log") == 0) break;
    ASSERT_NE(at, std::string::npos);
    // The data follows the 30-byte header, the name and the extra field. With a name of 8 bytes
    // and an extra field of 28, it starts at at + 66. One byte of the name length is enough for
    // this short name. The casts keep bytes above 127 from counting as negative where char is
    // signed.
    std::size_t data = at + 30 + std::uint8_t(d[at + 26]) + std::uint8_t(d[at + 28]) + 256 * std::uint8_t(d[at + 29]);
    // Two bytes near the start of the deflated stream are inverted. Headers and sizes stay as they
    // were, so the member is still found and fails only when it is inflated.
    d[data + 2] = char(~d[data + 2]);
    d[data + 3] = char(~d[data + 3]);
    writeFile(prefix.driveC() / "bk" / "inflate.zip", d);
    fs::path out = prefix.driveC() / "fix" / "pkfixed.zip";
    fs::remove(out);
    DosRun r = runDos("pkzipfix", "c:\\bk\\inflate.zip", {}, 60);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Damaged, left out: text.log"), std::string::npos) << r.output;
    ASSERT_TRUE(fs::exists(out)) << r.output;
    EXPECT_EQ(members(out), (std::set<std::string>{"keep.log"}));
    EXPECT_EQ(runDos("pkzipfix", "c:\\bk\\missing.zip").code, 18);
}

TEST_F(ZipE2E, SelfExtractorMadeRunAndTurnedBack) {
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\s.zip c:*.txt").code, 0);
    fs::create_directories(prefix.driveC() / "sfx");
    DosRun r = runDos("zip2exe", "c:\\bk\\s.zip c:\\sfx");
    ASSERT_EQ(r.code, 0) << r.output;
    fs::path exe = prefix.driveC() / "sfx" / "s.exe";
    ASSERT_TRUE(fs::exists(exe));
    // The self-extractor is started directly as a host program, not through runDos. It unpacks
    // into its working directory, which is why the file is looked for beside it.
    dosprogs::ToolCall run;
    run.program = exe.string();
    run.args = {"-qq"};
    run.cwd = (prefix.driveC() / "sfx").string();
    run.newSession = true;
    run.timeoutSeconds = 60;
    EXPECT_TRUE(dosprogs::runTool(run).ok());
    EXPECT_EQ(readFile(prefix.driveC() / "sfx" / "a b.txt"), "content of a b.txt");

    fs::create_directories(prefix.driveC() / "back");
    // With -e the way is reversed: s.exe gives s.zip in the target directory, and it must test OK
    // and hold as many members as went in.
    r = runDos("zip2exe", " -e c:\\sfx\\s.exe c:\\back");
    ASSERT_EQ(r.code, 0) << r.output;
    fs::path back = prefix.driveC() / "back" / "s.zip";
    EXPECT_EQ(dosprogs::testArchive(back.string(), "", false), 0);
    EXPECT_EQ(members(back).size(), kOddNames.size());
    EXPECT_EQ(runDos("zip2exe", "c:\\src\\x.txt c:\\sfx").code, 2);   // no ZIP file
    EXPECT_EQ(runDos("zip2exe", "c:\\bk\\none.zip c:\\sfx").code, 7);
}

// Nothing restored is 11; some members skipped for their password is the warning 1. unzip's own
// codes say neither reliably (a directory entry made, members without a password restored).
TEST_F(ZipE2E, PasswordSkipsAreNothingRestoredOnlyWhenNothingCameBack) {
    writeFile(src / "plain.txt", "plain");
    writeFile(src / "secret.txt", "secret");
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\mixed.zip c:plain.txt").code, 0);
    // Adds to the archive made just before, so mixed.zip ends up with one plain and one encrypted
    // member, while locked.zip holds encrypted data only.
    ASSERT_EQ(runDos("pkzip", "--spw c:\\bk\\mixed.zip c:secret.txt").code, 0);
    ASSERT_EQ(runDos("pkzip", "-rP-spw c:\\bk\\locked.zip c:sub\\*.*").code, 0);

    struct Case {
        const char* tail;
        int code;
        const char* restored;   // file that must be there, or nullptr for none at all
    } cases[] = {
        {" -d c:\\bk\\mixed.zip c:\\m1\\ ", 1, "plain.txt"},
        {" -d -swrong c:\\bk\\mixed.zip c:\\m2\\ ", 1, "plain.txt"},
        {" -d -spw c:\\bk\\mixed.zip c:\\m3\\ ", 0, "secret.txt"},
        {" -d -swrong c:\\bk\\locked.zip c:\\m4\\ ", 11, nullptr},
    };
    for (const auto& c : cases) {
        DosRun r = runDos("pkunzip", c.tail);
        EXPECT_EQ(r.code, c.code) << c.tail << "\n" << r.output;
        std::string dir = std::string(c.tail).substr(std::string(c.tail).rfind("c:\\") + 3, 2);
        // For nullptr only the file is looked for; an empty directory sub left behind does not
        // fail the case.
        if (c.restored) EXPECT_TRUE(fs::exists(prefix.driveC() / dir / c.restored)) << c.tail;
        else EXPECT_FALSE(fs::exists(prefix.driveC() / dir / "sub" / "deep.txt")) << c.tail;
    }
}

// "-m" deletes a source only when the archive holds that very file: neither when another file
// went in under the same stored name, nor when a name outside the current directory would make
// zip take a different file of the same name.
TEST_F(ZipE2E, MoveDeletesOnlySourcesWhoseContentIsArchived) {
    writeFile(prefix.driveC() / "sub" / "deep.txt", "root deep");   // stored as sub/deep.txt too
    writeFile(prefix.driveC() / "other" / "f.txt", "there");
    writeFile(src / "f.txt", "here");                               // no source: a bystander
    // In the first case both sources get the stored name sub/deep.txt but hold different text,
    // "deep" and "root deep". In the second, ..\other\f.txt is stored as f.txt, the name that
    // c:\src\f.txt would have too.
    struct Case {
        const char* name;
        const char* list;
        std::vector<std::pair<fs::path, std::string>> sources;   // host file, stored name
    } cases[] = {
        {"same stored name", "sub\\deep.txt\r\nc:\\sub\\deep.txt\r\n",
         {{src / "sub" / "deep.txt", "sub/deep.txt"},
          {prefix.driveC() / "sub" / "deep.txt", "sub/deep.txt"}}},
        {"outside the current directory", "..\\other\\f.txt\r\n",
         {{prefix.driveC() / "other" / "f.txt", "f.txt"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> before;
        // Read before the run, because a moved source can no longer be read afterwards.
        for (const auto& s : c.sources) before.push_back(readFile(s.first));
        writeFile(prefix.driveC() / "tvn.tmp", c.list);
        std::string zipName = "mv" + std::to_string(++n) + ".zip";
        DosRun r = runDos("pkzip", "-Pm c:\\bk\\" + zipName + " @c:\\tvn.tmp");
        EXPECT_EQ(r.code, 0) << r.output;
        fs::path zip = prefix.driveC() / "bk" / zipName;
        for (std::size_t k = 0; k < c.sources.size(); ++k) {
            // A source that is still there has lost nothing. Only a deleted one must be found in
            // the archive, byte for byte.
            if (fs::exists(c.sources[k].first)) continue;
            // "-p" writes the member to standard output, where it is captured. Two sources with
            // one stored name fetch the same member, and as their contents differ it can match
            // only one of them; deleting both would fail.
            dosprogs::ToolCall get = dosprogs::unzipCall({"-p", zip.string(), c.sources[k].second});
            get.output = dosprogs::ToolCall::Output::Capture;
            EXPECT_EQ(dosprogs::runTool(get).output, before[k])
                << c.sources[k].first << " was deleted but the archive holds another file\n" << r.output;
        }
    }
    // The bystander shares the stored name f.txt but was not listed, so it must be neither deleted
    // nor changed.
    EXPECT_EQ(readFile(src / "f.txt"), "here");
}
