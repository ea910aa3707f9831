// PKZIP's two ways of writing an archive, side by side on the same files: its own writer (every
// core) and Info-ZIP's zip (TOLVANE_PKZIP_ENGINE=infozip, and volume sets). Each behaviour is
// checked on both, and every archive is read back by unzip and by PKUNZIP.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "dosprogs/infozip.h"
#include "dosprogs/zipwriter.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

// Serves both as the parameter of the PkzipEngines suite and as the key of the size maps in the
// level tests, where one test compares the two results.
enum class Engine { Own, InfoZip };

std::string engineName(Engine e) { return e == Engine::Own ? "own writer" : "Info-ZIP"; }
// GoogleTest finds this overload through the namespace of Engine, so it has to stay beside the
// enum; failure messages then show the name instead of a bare value.
void PrintTo(Engine e, std::ostream* os) { *os << engineName(e); }

// Chooses the engine for the stand-ins this test starts (they inherit the environment).
class EngineChoice {
public:
    // Own clears the variable instead of leaving it alone, so a value set in the shell that starts
    // the tests cannot switch the engine. The object has to exist before the first runDos it is
    // meant for.
    explicit EngineChoice(Engine e) {
        if (e == Engine::InfoZip) ::setenv("TOLVANE_PKZIP_ENGINE", "infozip", 1);
        else ::unsetenv("TOLVANE_PKZIP_ENGINE");
    }
    // Clears the variable and does not bring back an earlier value. Two choices must therefore
    // follow one another in separate scopes: an inner one that ends would also end the outer one's
    // choice.
    ~EngineChoice() { ::unsetenv("TOLVANE_PKZIP_ENGINE"); }
};

// Each test starts from its own drive and source tree and runs once per engine. The map `files` is
// the expected state that the helpers compare with, so a test that changes a source on disk
// changes the map too, unless the archive is meant to keep the old content.
class PkzipEngines : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        bk = prefix.driveC() / "bk";
        // Made by hand because no test file is written into it before PKZIP is asked to put an
        // archive there.
        fs::create_directories(bk);
        // The keys are paths below src with "/" and double as the member names expected in the
        // archive. The set covers an empty file, a name outside ASCII, nested directories, data
        // that does not shrink and a 5 MiB file.
        files = {
            {"a.txt", "alpha"},
            {"empty.txt", ""},
            {"gr\xc3\xbcn.txt", "green"},
            {"sub/deep.txt", documentText(20000, 1)},
            {"sub/noise.bin", randomBytes(70000, 2)},                 // stored: deflating does not help
            {"sub/two/big.dat", documentText(5u << 20, 3)},          // several pieces
        };
        for (const auto& [name, content] : files) writeFile(src / name, content);
        ::chmod((src / "a.txt").c_str(), 0600);
        // The command tails say "c:*.*" without a backslash, which means the current directory of
        // drive C. This call makes that src, so the stored names begin below it ("sub/deep.txt",
        // not "src/sub/deep.txt").
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    }

    // Returned as a set, so the order in which an engine stores its members plays no part in the
    // comparison with fileNames().
    std::set<std::string> members(const fs::path& zip) {
        auto ml = dosprogs::listMembers(zip.string());
        return {ml.names.begin(), ml.names.end()};
    }
    std::set<std::string> fileNames() const {
        std::set<std::string> s;
        for (const auto& [name, content] : files) s.insert(name);
        return s;
    }
    // Restores with unzip into `dir` and compares every file; also the modes.
    void expectUnzipRestores(const fs::path& zip, const fs::path& dir, const std::string& password = {}) {
        dosprogs::ToolCall c = dosprogs::unzipCall({"-qq", "-d", dir.string(), zip.string()}, password);
        c.output = dosprogs::ToolCall::Output::Discard;
        // ASSERT in a helper leaves the helper, not the test that called it: the remaining checks
        // here are skipped, while the caller goes on with its next line.
        ASSERT_TRUE(dosprogs::runTool(c).ok()) << zip;
        // Compared inside EXPECT_TRUE so that a mismatch prints the name and not megabytes of both
        // contents.
        for (const auto& [name, content] : files) EXPECT_TRUE(readFile(dir / name) == content) << name;
        struct stat st {};
        ASSERT_EQ(::stat((dir / "a.txt").c_str(), &st), 0);
        // The mask drops the file type bits. SetUp gave a.txt mode 0600, which differs from the
        // usual 0644 of a new file, so the mode must have travelled through the archive.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The time is compared with the source as it is on disk now, so a test that has touched
        // sub/deep.txt must set its time back before calling this helper.
        struct stat orig {};
        ::stat((src / "sub" / "deep.txt").c_str(), &orig);
        ::stat((dir / "sub" / "deep.txt").c_str(), &st);
        // Equality to the second: a DOS time counts in steps of two seconds and could not give
        // back an odd one, so the archive has to carry the finer time as well.
        EXPECT_EQ(st.st_mtime, orig.st_mtime);
    }
    // `dirDos` and `dir` must name the same directory, once as the DOS program sees it and once as
    // the host does. Contents are compared here, modes and times are not.
    void expectPkunzipRestores(const std::string& archiveDos, const std::string& dirDos,
                               const fs::path& dir, const std::string& password = {}) {
        std::string pw = password.empty() ? "" : " -s" + password;
        DosRun r = runDos("pkunzip", " -d" + pw + " " + archiveDos + " " + dirDos + " ");
        ASSERT_EQ(r.code, 0) << r.output;
        for (const auto& [name, content] : files) EXPECT_TRUE(readFile(dir / name) == content) << name;
    }

    testsupport::TempPrefix prefix;
    fs::path src, bk;
    std::map<std::string, std::string> files;
};

// Bit 11 of the local and the central header of one member.
std::pair<bool, bool> utf8Flags(const fs::path& zip, const std::string& name) {
    std::string b = readFile(zip);
    // Reads n bytes, low byte first, by starting at the highest: the bytes 00 08 give 0x08 and
    // then 0x0800, which is the bit tested below. The result has 32 bits, so n may be at most 4.
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    // Walks from one central header signature to the next; the name length at 28 says how much of
    // the text at 46 to compare with the wanted name.
    for (std::size_t at = b.find("PK\x01\x02"); at != std::string::npos; at = b.find("PK\x01\x02", at + 4)) {
        if (b.compare(at + 46, le(at + 28, 2), name) != 0 || le(at + 28, 2) != name.size()) continue;
        // The offset is used directly as an index into the file, which holds while nothing stands
        // in front of the archive and the offset fits its 32-bit field.
        std::size_t local = le(at + 42, 4);
        return {(le(local + 6, 2) & 0x800) != 0, (le(at + 8, 2) & 0x800) != 0};
    }
    // A name that is not found looks the same as a member without the bit, so the caller checks
    // the list of members before it relies on (false, false).
    return {false, false};
}

}  // namespace

// The suffix of a test name may hold letters and digits but no spaces or hyphens, so the texts of
// engineName() cannot be used here.
INSTANTIATE_TEST_SUITE_P(BothWays, PkzipEngines, ::testing::Values(Engine::Own, Engine::InfoZip),
                         [](const auto& info) { return info.param == Engine::Own ? "Own" : "InfoZip"; });

TEST_P(PkzipEngines, BackupWithPasswordRestoresByteForByteThroughUnzipAndPkunzip) {
    EngineChoice engine(GetParam());
    DosRun r = runDos("pkzip", "-rP2-spass word c:\\bk\\p.zip c:*.*");
    ASSERT_EQ(r.code, 0) << r.output;
    // The password is part of the command line, but must not be echoed in what the program prints.
    EXPECT_EQ(r.output.find("pass word"), std::string::npos);
    EXPECT_NE(r.output.find("sub/deep.txt"), std::string::npos) << "the names being added are shown";
    const fs::path zip = bk / "p.zip";
    EXPECT_EQ(members(zip), fileNames());
    EXPECT_EQ(dosprogs::testArchive(zip.string(), "pass word", false), 0);
    EXPECT_NE(dosprogs::testArchive(zip.string(), "", false), 0) << "really encrypted";
    // Differs from the real password in its last letter only, so the part after the space must
    // count too.
    EXPECT_NE(dosprogs::testArchive(zip.string(), "pass wore", false), 0);
    // Both headers have to agree, since one reader may go by the local header and another by the
    // central one. The plain ASCII name below must carry the bit in neither.
    EXPECT_EQ(utf8Flags(zip, "gr\xc3\xbcn.txt"), std::make_pair(true, true));
    EXPECT_EQ(utf8Flags(zip, "a.txt"), std::make_pair(false, false));
    expectUnzipRestores(zip, prefix.driveC() / "u", "pass word");
    expectPkunzipRestores("c:\\bk\\p.zip", "c:\\pk\\", prefix.driveC() / "pk", "pass word");
    EXPECT_EQ(runDos("pkunzip", " -d -swrong c:\\bk\\p.zip c:\\w\\ ").code, 11);
}

TEST_P(PkzipEngines, UpdateTakesNewAndNewerFilesOnlyAndKeepsTheRest) {
    EngineChoice engine(GetParam());
    // Taken before anything is changed: the original time is needed further down, after the file
    // has been overwritten and given an old date.
    struct stat deep {};
    ::stat((src / "sub" / "deep.txt").c_str(), &deep);
    ASSERT_EQ(runDos("pkzip", "-rP c:\\bk\\u.zip c:*.*").code, 0);
    const fs::path zip = bk / "u.zip";
    const std::string first = readFile(zip);
    DosRun r = runDos("pkzip", "-urP c:\\bk\\u.zip c:*.*");
    EXPECT_EQ(r.code, 12) << r.output;
    EXPECT_TRUE(readFile(zip) == first) << "nothing to do leaves the archive as it was";

    // A newer file, a changed file with an older time, a new file.
    auto setTime = [](const fs::path& p, std::time_t t) {
        // Sets access and modification time alike, in whole seconds with no nanoseconds, so a
        // comparison cannot hinge on a fraction.
        struct timespec ts[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), ts, 0);
    };
    files["a.txt"] = "alpha, changed";
    writeFile(src / "a.txt", files["a.txt"]);
    // 100 seconds ahead is well beyond the two-second step of DOS times, so the file counts as
    // newer even though the whole test may run within one second.
    setTime(src / "a.txt", std::time(nullptr) + 100);
    // The entry in `files` stays as it was on purpose: an update goes by the time, so the archive
    // must keep the first content although the file now differs.
    writeFile(src / "sub" / "deep.txt", "older but different");
    // This time falls in September 1982, far before that of the archived copy.
    setTime(src / "sub" / "deep.txt", 400000000);
    files["sub/new.txt"] = "new";
    writeFile(src / "sub" / "new.txt", "new");
    r = runDos("pkzip", "-urP c:\\bk\\u.zip c:*.*");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(members(zip), fileNames());
    writeFile(src / "sub" / "deep.txt", files["sub/deep.txt"]);   // what the archive must hold
    // expectUnzipRestores compares the restored time with this source file, so the content alone
    // would not be enough.
    setTime(src / "sub" / "deep.txt", deep.st_mtime);
    expectUnzipRestores(zip, prefix.driveC() / "u");
    EXPECT_EQ(dosprogs::testArchive(zip.string(), "", false), 0);

    // Without "u" every named file goes in again; the others stay.
    writeFile(src / "sub" / "new.txt", "newer");
    files["sub/new.txt"] = "newer";
    ASSERT_EQ(runDos("pkzip", "-P c:\\bk\\u.zip c:sub\\new.txt").code, 0);
    EXPECT_EQ(members(zip), fileNames());
    expectPkunzipRestores("c:\\bk\\u.zip", "c:\\pk\\", prefix.driveC() / "pk");
}

TEST_P(PkzipEngines, MoveDeletesTheSourcesOnlyAfterATestedArchive) {
    EngineChoice engine(GetParam());
    // The pattern starts at sub, so a.txt one level up is not moved and must still exist
    // afterwards.
    DosRun r = runDos("pkzip", "-rPm2-ssecret c:\\bk\\m.zip c:sub\\*.*");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Archive tested OK."), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(src / "sub" / "deep.txt"));
    EXPECT_FALSE(fs::exists(src / "sub" / "two" / "big.dat"));
    EXPECT_TRUE(fs::exists(src / "a.txt"));
    const fs::path zip = bk / "m.zip";
    EXPECT_EQ(members(zip), (std::set<std::string>{"sub/deep.txt", "sub/noise.bin", "sub/two/big.dat"}));
    // The source has been deleted, so the member is read to standard output and compared with the
    // copy held in `files`.
    dosprogs::ToolCall get = dosprogs::unzipCall({"-p", zip.string(), "sub/two/big.dat"}, "secret");
    get.output = dosprogs::ToolCall::Output::Capture;
    EXPECT_TRUE(dosprogs::runTool(get).output == files["sub/two/big.dat"]);
}

TEST_P(PkzipEngines, CommentIsWrittenAndStaysOverAnUpdate) {
    EngineChoice engine(GetParam());
    // The text covers three cases: a bare line feed becomes CR LF, an existing CR LF is not
    // doubled, and the 0x1A at the end is not stored. The archive must therefore end in "first
    // line\r\nsecond\r\n".
    DosRun r = runDos("pkzip", "-z c:\\bk\\c.zip c:*.txt", "first line\nsecond\r\n\x1a");
    ASSERT_EQ(r.code, 0) << r.output;
    const fs::path zip = bk / "c.zip";
    // The comment is the last thing in a ZIP file, so comparing the tail is enough. The size is
    // tested first because the subtraction is unsigned and would wrap for a shorter file.
    auto ends = [&](const std::string& tail) {
        std::string b = readFile(zip);
        return b.size() >= tail.size() && b.compare(b.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(ends("first line\r\nsecond\r\n"));
    writeFile(src / "b.txt", "bee");
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\c.zip c:b.txt").code, 0);
    EXPECT_TRUE(ends("first line\r\nsecond\r\n")) << "an update keeps the comment";
    EXPECT_TRUE(members(zip).count("b.txt"));
    // Asking for a comment again replaces the old one; a text without a line end is stored without
    // one.
    ASSERT_EQ(runDos("pkzip", "-z c:\\bk\\c.zip c:b.txt", "new words").code, 0);
    EXPECT_TRUE(ends("new words"));
    EXPECT_EQ(dosprogs::testArchive(zip.string(), "", false), 0);
}

// The same files at each level: the own writer's archive within 2 % of zip's, each restoring.
TEST(PkzipLevels, EveryLevelGivesZipsSizeWithinTwoPercent) {
    testsupport::TempPrefix prefix;
    const fs::path src = prefix.driveC() / "src";
    for (int i = 0; i < 40; ++i) writeFile(src / ("f" + std::to_string(i) + ".txt"), documentText(3000 + i * 4000, i));
    writeFile(src / "big.dat", documentText(3u << 20, 99));
    fs::create_directories(prefix.driveC() / "bk");
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    for (const char* level : {"e0", "es", "ef", "en", "ex"}) {
        SCOPED_TRACE(level);
        std::map<Engine, double> size;
        for (Engine e : {Engine::Own, Engine::InfoZip}) {
            EngineChoice engine(e);
            // Level and engine make the name, such as "e0o.zip" and "e0i.zip", so no run finds an
            // older archive that it would update instead of creating.
            const std::string name = std::string(level) + (e == Engine::Own ? "o" : "i") + ".zip";
            DosRun r = runDos("pkzip", std::string("-") + level + " c:\\bk\\" + name + " c:*.*");
            ASSERT_EQ(r.code, 0) << engineName(e) << "\n" << r.output;
            const fs::path zip = prefix.driveC() / "bk" / name;
            EXPECT_EQ(dosprogs::testArchive(zip.string(), "", false), 0);
            size[e] = double(fs::file_size(zip));
        }
        // Works in both directions: an archive more than 2 % smaller than zip's fails as well. The
        // map holds doubles, so the division keeps its fraction.
        EXPECT_NEAR(size[Engine::Own] / size[Engine::InfoZip], 1.0, 0.02)
            << size[Engine::Own] << " vs " << size[Engine::InfoZip];
    }
}

// Text as people write it (this program's own sources), noise, and text of a few words repeated
// all over: in one file of several pieces and in small files. Each piece goes to the deflater
// that keeps zip's size, and the pieces joined are one stream that every reader inflates.
TEST(PkzipOwnWriter, PiecesOfEitherDeflaterJoinIntoOneStreamEveryReaderReads) {
    testsupport::TempPrefix prefix;
    const fs::path src = prefix.driveC() / "src";
    const std::string prose = dosprogs_test::programSources(TVN_SOURCE_DIR);
    // Guards the cuts below: substr throws when its start lies past the end, and shortens the
    // result silently when too little follows. The last note starts at 29 * 9000 = 261000 and
    // takes 12150 bytes, well inside 1 MiB.
    ASSERT_GT(prose.size(), std::size_t(1) << 20);
    // Text, noise, repeated words, text and five last bytes of noise, about 4.4 MB together. The
    // odd lengths (1 MiB + 4321, 1 MiB + 77) keep the changes of content away from round offsets,
    // so a piece can hold two kinds of data.
    const std::string mixed = prose.substr(0, (1u << 20) + 4321) + randomBytes((1u << 20) + 77, 7) +
                              documentText(3u << 19, 8) + prose.substr(1000, 700000) + randomBytes(5, 9);
    writeFile(src / "mixed.dat", mixed);
    for (int i = 0; i < 30; ++i)
        writeFile(src / "notes" / ("n" + std::to_string(i) + ".txt"), prose.substr(std::size_t(i) * 9000, 2000 + i * 350));
    fs::create_directories(prefix.driveC() / "bk");
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    for (const char* level : {"en", "ex"}) {
        SCOPED_TRACE(level);
        std::map<Engine, double> size;
        for (Engine e : {Engine::Own, Engine::InfoZip}) {
            EngineChoice engine(e);
            const std::string name = std::string(level) + (e == Engine::Own ? "o" : "i") + ".zip";
            DosRun r = runDos("pkzip", std::string("-rP -") + level + " c:\\bk\\" + name + " c:*.*");
            ASSERT_EQ(r.code, 0) << r.output;
            size[e] = double(fs::file_size(prefix.driveC() / "bk" / name));
        }
        // One-sided, unlike the test of the levels: here the own writer may be as much smaller as
        // it likes, but at most 2 % larger.
        EXPECT_LE(size[Engine::Own] / size[Engine::InfoZip], 1.02) << size[Engine::Own] << " vs " << size[Engine::InfoZip];
        const fs::path zip = prefix.driveC() / "bk" / (std::string(level) + "o.zip");
        EXPECT_EQ(dosprogs::testArchive(zip.string(), "", false), 0);
        dosprogs::ToolCall get = dosprogs::unzipCall({"-p", zip.string(), "mixed.dat"});
        get.output = dosprogs::ToolCall::Output::Capture;
        EXPECT_TRUE(dosprogs::runTool(get).output == mixed) << "unzip";
        // Two further readers besides unzip and PKUNZIP. Both have to be installed: a program that
        // does not start leaves `started` false and fails the check instead of skipping it.
        for (const std::vector<std::string>& reader :
             {std::vector<std::string>{"bsdtar", "-xOf", zip.string(), "mixed.dat"},
              std::vector<std::string>{"7zz", "e", "-so", zip.string(), "mixed.dat"}}) {
            dosprogs::ToolCall c;
            c.program = reader[0];
            c.args.assign(reader.begin() + 1, reader.end());
            c.output = dosprogs::ToolCall::Output::Capture;
            c.timeoutSeconds = 120;
            const dosprogs::ToolResult got = dosprogs::runTool(c);
            EXPECT_TRUE(got.started && got.exited && got.code == 0 && got.output == mixed) << reader[0];
        }
        const fs::path out = prefix.driveC() / ("out" + std::string(level));
        // For level "en" the tail is " -d c:\bk\eno.zip c:\outen\", and `out` above is that same
        // directory on the host.
        DosRun r = runDos("pkunzip", std::string(" -d c:\\bk\\") + level + "o.zip c:\\out" + level + "\\");
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_TRUE(readFile(out / "mixed.dat") == mixed) << "PKUNZIP";
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(readFile(out / "notes" / ("n" + std::to_string(i) + ".txt")),
                      prose.substr(std::size_t(i) * 9000, 2000 + i * 350));
    }
}

// Archives of one engine updated by the other stay whole.
TEST(PkzipEngineMix, EachUpdatesTheOthersArchive) {
    testsupport::TempPrefix prefix;
    const fs::path src = prefix.driveC() / "src";
    writeFile(src / "one.txt", "one");
    writeFile(src / "two.txt", "two");
    writeFile(src / "three.txt", "three");
    fs::create_directories(prefix.driveC() / "bk");
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    for (Engine first : {Engine::Own, Engine::InfoZip}) {
        const Engine second = first == Engine::Own ? Engine::InfoZip : Engine::Own;
        SCOPED_TRACE(engineName(first) + " then " + engineName(second));
        const fs::path zip = prefix.driveC() / "bk" / "mix.zip";
        // Both rounds use one file name; without this the second round would update the archive of
        // the first instead of creating its own.
        fs::remove(zip);
        {
            // The braces end this choice before the next one is made. If both lived in one scope,
            // they would be destroyed together only at its end.
            EngineChoice e(first);
            ASSERT_EQ(runDos("pkzip", "-2-sk c:\\bk\\mix.zip c:one.txt c:two.txt").code, 0);
        }
        {
            EngineChoice e(second);
            writeFile(src / "two.txt", "two, again");
            DosRun r = runDos("pkzip", "-2-sk c:\\bk\\mix.zip c:two.txt c:three.txt");
            ASSERT_EQ(r.code, 0) << r.output;
        }
        EXPECT_EQ(dosprogs::testArchive(zip.string(), "k", false), 0);
        // one.txt is named in the first run alone, so the second engine has to carry over a member
        // it did not write; three.txt comes from the second engine alone.
        for (auto [name, text] : {std::pair{"one.txt", "one"}, {"two.txt", "two, again"}, {"three.txt", "three"}}) {
            dosprogs::ToolCall get = dosprogs::unzipCall({"-p", zip.string(), name}, "k");
            get.output = dosprogs::ToolCall::Output::Capture;
            EXPECT_EQ(dosprogs::runTool(get).output, text);
        }
    }
}

// The own writer never replaces an archive with one it could not finish, nor an archive it
// cannot read.
TEST(PkzipOwnWriter, AFullDiskOrADamagedArchiveLeavesTheOldOneAsItWas) {
    testsupport::TempPrefix prefix;
    const fs::path src = prefix.driveC() / "src", small = prefix.driveC() / "small";
    writeFile(src / "a.txt", "a");
    writeFile(src / "noise.bin", randomBytes(3u << 20, 5));
    fs::create_directories(small);
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);

    // Starts with the signature of a local header but has no directory, so it looks like a ZIP at
    // first sight and still cannot be read.
    writeFile(prefix.driveC() / "bad.zip", "PK\x03\x04 not really an archive");
    DosRun r = runDos("pkzip", "- c:\\bad.zip c:a.txt");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_EQ(readFile(prefix.driveC() / "bad.zip"), "PK\x03\x04 not really an archive");

    // Declared after `prefix`, so it is destroyed before the directory tree it sits in. The skip
    // below comes after the damaged archive has been checked, so that half runs on every machine.
    SmallDisk disk(small, "size=1m");
    if (!disk.ok()) GTEST_SKIP() << "no small disk for the full-disk case: " << disk.error();
    ASSERT_EQ(runDos("pkzip", "- c:\\small\\s.zip c:a.txt").code, 0);
    const std::string old = readFile(small / "s.zip");
    // 3 MiB of noise cannot be squeezed into a disk of 1 MiB, so writing must fail partway, after
    // s.zip already exists.
    r = runDos("pkzip", "- c:\\small\\s.zip c:noise.bin");
    EXPECT_EQ(r.code, 14) << r.output;
    EXPECT_EQ(readFile(small / "s.zip"), old);
    // Lists the whole directory, because a half-written temporary file beside s.zip would not show
    // in the comparison of its bytes.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(small)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"s.zip"}) << "nothing left behind";
}

// A member over 4 GB (a sparse file) and more than 65,535 members: Zip64 records that unzip and
// PKUNZIP read.
TEST(PkzipOwnWriter, Zip64ForAMemberOver4GbAndForManyMembers) {
    testsupport::TempPrefix prefix;
    const fs::path src = prefix.driveC() / "src";
    fs::create_directories(src / "many");
    fs::create_directories(prefix.driveC() / "bk");
    struct statvfs v {};
    ::statvfs(prefix.driveC().c_str(), &v);
    // Widened before multiplying, so that the product of blocks and block size cannot overflow a
    // narrower type.
    const std::uint64_t freeBytes = std::uint64_t(v.f_bavail) * v.f_frsize;
    if (freeBytes < (256u << 20)) GTEST_SKIP() << "less than 256 MB free for the archives: " << freeBytes;
    // 2^32 + 300 MiB = 4609540096 bytes, more than a 32-bit size field can hold.
    const std::int64_t big = (std::int64_t(1) << 32) + (std::int64_t(300) << 20);
    {
        int fd = ::open((src / "huge.img").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string head = "the start", tail = "the end";
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
        // The seven bytes of the tail end exactly at `big`, which gives the file its size; the gap
        // after the head is never written and can stay a hole.
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), big - std::int64_t(tail.size())), ssize_t(tail.size()));
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        // st_blocks counts units of 512 bytes. More than 64 MiB in use means that the gap was
        // really allocated.
        if (std::int64_t(st.st_blocks) * 512 > (std::int64_t(64) << 20))
            GTEST_SKIP() << "the file system keeps no sparse files; a 4 GB source does not fit";
    }
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    DosRun r = runDos("pkzip", "-es c:\\bk\\huge.zip c:huge.img", {}, 600);
    ASSERT_EQ(r.code, 0) << r.output;
    const fs::path zip = prefix.driveC() / "bk" / "huge.zip";
    EXPECT_EQ(dosprogs::testArchive(zip.string(), "", false), 0);
    dosprogs::ToolCall list = dosprogs::zipinfoCall({"-l", zip.string()});
    list.output = dosprogs::ToolCall::Output::Capture;
    // A size cut to 32 bits would show as 314572800, so finding the full number proves that the
    // Zip64 size was written and read.
    EXPECT_NE(dosprogs::runTool(list).output.find(std::to_string(big)), std::string::npos);
    fs::remove(src / "huge.img");

    // 65600 is just above the 65535 that the 16-bit member count can express. Every thousandth
    // file holds "x" and the others are empty, which keeps the archive small.
    for (int i = 0; i < 65600; ++i) writeFile(src / "many" / ("f" + std::to_string(i)), i % 1000 ? "" : "x");
    r = runDos("pkzip", "-rP c:\\bk\\many.zip c:many\\*.*", {}, 600);
    // The output can name tens of thousands of files, so a failure prints only its last 2000
    // characters. The length is tested first to keep the unsigned subtraction from wrapping.
    ASSERT_EQ(r.code, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    const fs::path many = prefix.driveC() / "bk" / "many.zip";
    EXPECT_EQ(dosprogs::testArchive(many.string(), "", false), 0);
    EXPECT_EQ(dosprogs::listMembers(many.string()).names.size(), 65600u);
    r = runDos("pkunzip", " -d c:\\bk\\many.zip c:\\out\\ ", {}, 600);
    EXPECT_EQ(r.code, 0) << r.output.substr(0, 2000);
    // 65000 is a multiple of 1000, so this is the last file with content and shows that late
    // members come back with their own data.
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "many" / "f65000"), "x");
}

TEST(PkzipOwnWriter, DosTimesRoundUpToEvenSeconds) {
    struct tm t {};
    t.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 1 is February; 2024 is a leap year, so the 29th exists.
    t.tm_mon = 1;
    t.tm_mday = 29;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 57;
    // Lets mktime work out whether summer time applies, so the local time stays 23:59:57 in any
    // time zone.
    t.tm_isdst = -1;
    const std::uint32_t d = dosprogs::dosDateTime(std::mktime(&t));
    // The year is stored as its distance from 1980: 1980 + 44 = 2024.
    EXPECT_EQ(d >> 25, 44u);            // 2024
    EXPECT_EQ((d >> 21) & 15, 2u);      // February
    EXPECT_EQ((d >> 16) & 31, 29u);
    EXPECT_EQ((d >> 11) & 31, 23u);
    EXPECT_EQ((d >> 5) & 63, 59u);
    // Five bits hold half the seconds, so 57 is stored as 29 and read as 58. Rounding down would
    // give 28 and so 56.
    EXPECT_EQ((d & 31) * 2, 58u);       // 57 s rounds up
    // Year 0, month 1, day 1 and a time of zero: an earlier date is raised to the first one the
    // format can express, not wrapped.
    EXPECT_EQ(dosprogs::dosDateTime(0), (1u << 21) | (1u << 16));   // before 1980: 1980-01-01
}

// The errorlevels the panels read, on both ways of writing.
TEST_P(PkzipEngines, ErrorlevelsForTheCasesThePanelsKnow) {
    EngineChoice engine(GetParam());
    // Shares its file name with the a.txt above it. With "-r" but no "P" the paths are dropped,
    // and the two collide in the case that expects 16.
    writeFile(src / "other" / "a.txt", "another a");
    // The space after \x06 matters: a hex escape takes in every hex digit that follows, and the
    // "c" of "cut" is one.
    writeFile(prefix.driveC() / "broken.zip", "PK\x05\x06 cut short");
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\ro.zip c:a.txt").code, 0);
    ::chmod((bk / "ro.zip").c_str(), 0444);
    // The cases run in order on the same drive, and those expected to fail must leave nothing for
    // the listing of bk below. The read-only archive has to be created before the loop, as its
    // mode is changed afterwards.
    struct Case {
        const char* tail;
        int code;
    } cases[] = {
        {"- c:\\bk\\ro.zip c:a.txt", 15},                   // read-only archive
        {"- c:\\nodir\\x.zip c:a.txt", 1},                  // cannot be created
        {"- c:\\bk\\n.zip c:*.none", 12},                   // nothing to do
        {"- c:\\broken.zip c:a.txt", 3},                    // the old archive is damaged
        {"-r c:\\bk\\twice.zip c:a.txt", 16},               // a.txt and other\a.txt as one name
        {"-bc:\\ c:\\bk\\tmp.zip c:a.txt", 0},               // a temporary drive (the same disk)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        DosRun r = runDos("pkzip", c.tail);
        EXPECT_EQ(r.code, c.code) << r.output;
    }
    EXPECT_EQ(readFile(prefix.driveC() / "broken.zip"), "PK\x05\x06 cut short");
    EXPECT_FALSE(fs::exists(bk / "twice.zip"));
    std::set<std::string> names;
    // n.zip is missing from the expected names as well: a run with nothing to do creates no empty
    // archive.
    for (const auto& e : fs::directory_iterator(bk)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"ro.zip", "tmp.zip"})) << "nothing left behind";
    // The root is searched too, because "-bc:\" points the temporary files there. rfind with
    // position 0 tests whether the name starts with the prefix.
    for (const auto& e : fs::directory_iterator(prefix.driveC()))
        EXPECT_FALSE(e.path().filename().string().rfind(".pkzip", 0) == 0) << e.path();
    ::chmod((bk / "ro.zip").c_str(), 0644);
}

// An old archive whose members are cut short (its directory intact) is damaged: 3, and it stays.
TEST(PkzipOwnWriter, AnOldArchiveWithMembersCutShortIsDamaged) {
    testsupport::TempPrefix prefix;
    const fs::path src = prefix.driveC() / "src", zip = prefix.driveC() / "cut.zip";
    writeFile(src / "a.txt", documentText(200000, 7));
    writeFile(src / "b.txt", "b");
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    ASSERT_EQ(runDos("pkzip", "- c:\\cut.zip c:a.txt").code, 0);
    // The central directory and its end moved to the front of a file that lost its data.
    std::string bytes = readFile(zip);
    const std::size_t cd = bytes.find("PK\x01\x02");
    ASSERT_NE(cd, std::string::npos);
    // Runs from the first central header to the end of the file, so it includes the end record
    // whose offset field is changed below.
    std::string dir = bytes.substr(cd);
    const std::uint32_t at = 100;   // the directory's new offset, written into the end record
    const std::size_t endAt = dir.find("PK\x05\x06");
    // The directory's offset is stored low byte first at position 16 of the end record: 100
    // becomes 64 00 00 00 in hex. Without this change the directory itself would not be found, and
    // the test would show a different kind of damage.
    for (int i = 0; i < 4; ++i) dir[endAt + 16 + i] = char((at >> (8 * i)) & 0xFF);
    // Keeps the first 100 bytes of the old file. The directory now sits where the record says, but
    // it still describes a.txt with its full compressed size, far more than is left.
    const std::string damaged = bytes.substr(0, at) + dir;
    writeFile(zip, damaged);
    // Adds a different file, so the old member would merely be carried over; its missing data has
    // to be noticed even then.
    DosRun r = runDos("pkzip", "- c:\\cut.zip c:b.txt");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_EQ(readFile(zip), damaged);
}
