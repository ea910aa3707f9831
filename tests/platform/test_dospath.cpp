/*
 * Checks how DOS names are taken apart, joined, resolved to host files and mapped back. The
 * parsing and joining tests work on text alone, while the fixture tests build a small tree in a
 * temporary prefix and ask the one shared DosWorld about it. That object holds a current drive and
 * a directory per drive, so the order of calls inside a test matters: changeDirectory and
 * setCurrentDrive set the state from which absolute, resolve and exportEnvironment then answer.
 * Tests add a drive by placing a symbolic link under dosdevices.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using plat::DosError;
using plat::DosWorld;

namespace {

struct ParseCase {
    const char* text;
    char drive;
    bool rooted;
    std::vector<std::string> components;
};

class ParseDosPath : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDosPath, Parses) {
    const auto& c = GetParam();
    plat::DosPath p = plat::parseDosPath(c.text);
    EXPECT_EQ(p.drive, c.drive) << c.text;
    EXPECT_EQ(p.rooted, c.rooted) << c.text;
    EXPECT_EQ(p.components, c.components) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseDosPath,
    ::testing::Values(ParseCase{"c:\\dir\\file.txt", 'c', true, {"dir", "file.txt"}},
                      ParseCase{"C:\\", 'c', true, {}},
                      ParseCase{"a:name", 'a', false, {"name"}},
                      ParseCase{"\\dir\\sub\\", 0, true, {"dir", "sub"}},
                      ParseCase{"name with blanks.txt", 0, false, {"name with blanks.txt"}},
                      ParseCase{"..\\up", 0, false, {"..", "up"}},
                      ParseCase{"d:\\tvntmp£#\\x", 'd', true, {"tvntmp£#", "x"}}));

// A bare c: gets no backslash, because c:x is relative to the drive's current directory while c:\x
// starts at its root.
TEST(DosJoin, PutsExactlyOneBackslash) {
    EXPECT_EQ(plat::dosJoin("c:\\", "x"), "c:\\x");
    EXPECT_EQ(plat::dosJoin("c:\\dir", "x"), "c:\\dir\\x");
    EXPECT_EQ(plat::dosJoin("c:\\dir\\", "\\x"), "c:\\dir\\x");
    EXPECT_EQ(plat::dosJoin("c:", "x"), "c:x");
}

class DosWorldTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the prefix stands before the shared DosWorld is
    // fetched. Tests that set no drive count on starting on C:.
    testsupport::TempPrefix prefix;
    DosWorld& world = DosWorld::instance();
    void SetUp() override {
        prefix.writeFile("drive_c/Backup/Daily/Report.TXT", "data");
        // The literal is split before the e because a hex escape takes in every hex digit that
        // follows it, so \x9Fe would be read as one number.
        prefix.writeFile("drive_c/\xC3\x9Cn\xC3\xAF/Gr\xC3\xBC\xC3\x9F" "e.txt", "data");   // Ünï/Grüße.txt
        prefix.writeFile("drive_c/readme.txt", "r");
    }
};

// A host path is expected even with FileNotFound and PathNotFound: the parts that exist take their
// stored spelling and the rest stays as typed, so c:\backup\nodir\new.txt becomes
// Backup/nodir/new.txt. A file used as a directory counts as a missing path.
TEST_F(DosWorldTest, ResolvesCaseInsensitivelyAndTellsWhatIsMissing) {
    const fs::path c = prefix.driveC();
    struct Case {
        const char* dos;
        DosError error;
        fs::path host;
    } cases[] = {
        {"c:\\Backup\\Daily\\Report.TXT", DosError::None, c / "Backup/Daily/Report.TXT"},
        {"C:\\BACKUP\\daily\\report.txt", DosError::None, c / "Backup/Daily/Report.TXT"},
        {"c:\\backup\\daily\\new.txt", DosError::FileNotFound, c / "Backup/Daily/new.txt"},
        {"c:\\backup\\nodir\\new.txt", DosError::PathNotFound, c / "Backup/nodir/new.txt"},
        {"c:\\readme.txt\\x", DosError::PathNotFound, c / "readme.txt/x"},
        {"c:\\backup\\daily\\..\\..\\README.TXT", DosError::None, c / "readme.txt"},
        {"q:\\x", DosError::InvalidDrive, {}},
        // Letters beyond ASCII match in either case too: ÜNÏ\GRÜßE.TXT
        {"c:\\\xC3\x9CN\xC3\x8F\\GR\xC3\x9C\xC3\x9F" "E.TXT", DosError::None,
         c / "\xC3\x9Cn\xC3\xAF/Gr\xC3\xBC\xC3\x9F" "e.txt"},
        {"c:\\\xC3\xBCn\xC3\xAF\\gr\xC3\xBC\xC3\x9F" "e.txt", DosError::None,
         c / "\xC3\x9Cn\xC3\xAF/Gr\xC3\xBC\xC3\x9F" "e.txt"},
    };
    for (const auto& k : cases) {
        plat::Resolved r = world.resolve(k.dos);
        EXPECT_EQ(r.error, k.error) << k.dos;
        // The q: row has no host path to compare. weakly_canonical follows links in the part that
        // exists and accepts a missing rest, so it also works for files that are not there.
        if (!k.host.empty()) {
            EXPECT_EQ(fs::weakly_canonical(r.host), fs::weakly_canonical(k.host)) << k.dos;
        }
    }
}

// A letter whose link leads nowhere still exists and is still listed, but nothing can be reached
// through it; a letter without a link is invalid. Neither failed switch may move the current drive
// away from C:.
TEST_F(DosWorldTest, DanglingDriveIsNotReady) {
    fs::create_directory_symlink(prefix.root() / "nowhere", prefix.root() / "dosdevices/e:");
    EXPECT_TRUE(world.driveExists('e'));
    EXPECT_FALSE(world.driveReady('e'));
    EXPECT_EQ(world.resolve("e:\\x").error, DosError::NotReady);
    EXPECT_EQ(world.setCurrentDrive('e'), DosError::NotReady);
    EXPECT_EQ(world.setCurrentDrive('q'), DosError::InvalidDrive);
    EXPECT_EQ(world.currentDrive(), 'c');
    std::vector<char> drives = world.drives();
    EXPECT_EQ(drives, (std::vector<char>{'a', 'b', 'c', 'd', 'e', 'z'}));
}

TEST_F(DosWorldTest, DriveRelativeAndRootedNamesUseThePerDriveDirectory) {
    ASSERT_EQ(world.changeDirectory("c:\\backup\\daily"), DosError::None);
    EXPECT_EQ(world.currentDirectory('c'), "c:\\Backup\\Daily");  // names as stored
    EXPECT_EQ(world.absolute("c:report.txt"), "c:\\Backup\\Daily\\report.txt");
    EXPECT_EQ(world.absolute("report.txt"), "c:\\Backup\\Daily\\report.txt");
    EXPECT_EQ(world.absolute("..\\x"), "c:\\Backup\\x");
    EXPECT_EQ(world.absolute("\\readme.txt"), "c:\\readme.txt");
    // From \Backup\Daily two steps up reach the root, and the third has no further effect.
    EXPECT_EQ(world.absolute("c:..\\..\\..\\x"), "c:\\x");
    EXPECT_TRUE(world.resolve("c:report.txt").ok());

    // Another drive keeps its own directory; switching drives does not change C:'s.
    fs::create_directories(prefix.root() / "drive_a/sub");
    ASSERT_EQ(world.changeDirectory("a:\\sub"), DosError::None);
    ASSERT_EQ(world.setCurrentDrive('a'), DosError::None);
    EXPECT_EQ(world.absolute("f.txt"), "a:\\sub\\f.txt");
    EXPECT_EQ(world.absolute("c:f.txt"), "c:\\Backup\\Daily\\f.txt");
    EXPECT_EQ(world.changeDirectory("c:\\missing"), DosError::PathNotFound);
    EXPECT_EQ(world.changeDirectory("c:\\readme.txt"), DosError::PathNotFound);
}

TEST_F(DosWorldTest, CurrentHostDirectoryFallsBackToTheRootWhenItVanished) {
    fs::create_directories(prefix.driveC() / "gone");
    ASSERT_EQ(world.changeDirectory("c:\\gone"), DosError::None);
    EXPECT_EQ(world.currentHostDirectory(), fs::canonical(prefix.driveC() / "gone"));
    fs::remove(prefix.driveC() / "gone");
    EXPECT_EQ(world.currentHostDirectory(), fs::canonical(prefix.driveC()));
}

// Report.TXT can be reached through e:, c: and z:, and the deepest drive wins, which gives
// e:\Daily\Report.TXT. On the host a backslash is an ordinary character in a name, but DOS would
// read odd\name as two components, so that path has no DOS name.
TEST_F(DosWorldTest, HostPathsMapToTheMostSpecificDrive) {
    fs::create_directory_symlink(prefix.driveC() / "Backup", prefix.root() / "dosdevices/e:");
    fs::create_directories(prefix.driveC() / "odd\\name");
    struct Case {
        fs::path host;
        std::optional<std::string> dos;
    } cases[] = {
        {prefix.driveC() / "Backup/Daily/Report.TXT", "e:\\Daily\\Report.TXT"},
        {prefix.driveC() / "readme.txt", "c:\\readme.txt"},
        {prefix.root() / "dosdevices/c:/readme.txt", "c:\\readme.txt"},
        {prefix.driveC(), "c:\\"},
        {"/etc/hostname", "z:\\etc\\hostname"},
        {prefix.driveC() / "odd\\name", std::nullopt},
        {prefix.driveC() / "pkzip.exe", "c:\\pkzip.exe"},  // a link stays where it is
    };
    for (const auto& k : cases) EXPECT_EQ(world.toDos(k.host), k.dos) << k.host;
}

TEST_F(DosWorldTest, EnvironmentCarriesTheDosWorld) {
    fs::create_directories(prefix.driveC() / "Backup/Daily");
    ASSERT_EQ(world.changeDirectory("c:\\backup"), DosError::None);
    ASSERT_EQ(world.setCurrentDrive('d'), DosError::None);
    std::vector<std::string> env = world.exportEnvironment();
    EXPECT_NE(std::find(env.begin(), env.end(), "TOLVANE_DOSDRIVE=d"), env.end());
    EXPECT_NE(std::find(env.begin(), env.end(), "TOLVANE_DOSDIR_C=\\Backup"), env.end());
    EXPECT_NE(std::find(env.begin(), env.end(), "TOLVANE_PREFIX=" + prefix.root().string()), env.end());

    // Puts the exported strings into this process, where importEnvironment will look for them. The
    // split is at the first equals sign, so a value may contain more.
    for (const auto& e : env) {
        std::size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    // Without the reset the checks below would pass on the state still held, even if the import
    // did nothing.
    world.reset();
    EXPECT_EQ(world.currentDrive(), 'c');
    world.importEnvironment();
    EXPECT_EQ(world.currentDrive(), 'd');
    EXPECT_EQ(world.currentDirectory('c'), "c:\\Backup");
    unsetenv("TOLVANE_DOSDRIVE");
    unsetenv("TOLVANE_DOSDIR_C");
}

}  // namespace
