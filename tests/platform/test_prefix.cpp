#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/prefix.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Prefix, LocationFollowsTheEnvironment) {
    const char* old = std::getenv("TOLVANE_PREFIX");
    std::string saved = old ? old : "";
    unsetenv("TOLVANE_PREFIX");
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(plat::prefixRoot(), fs::path("/tmp/xdg-test/tolvane"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(plat::prefixRoot(), fs::path(std::getenv("HOME")) / ".local/share/tolvane");
    plat::setPrefixRoot("/tmp/elsewhere");
    EXPECT_EQ(plat::prefixRoot(), fs::path("/tmp/elsewhere"));
    if (old) setenv("TOLVANE_PREFIX", saved.c_str(), 1);
    else unsetenv("TOLVANE_PREFIX");
}

TEST(Prefix, CreatesTheDosWorld) {
    testsupport::TempPrefix prefix;
    const fs::path r = prefix.root();
    struct stat st;
    ASSERT_EQ(stat(r.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    struct Link {
        const char* link;
        fs::path target;
    } links[] = {
        {"dosdevices/a:", "../drive_a"},
        {"dosdevices/b:", "../drive_b"},
        {"dosdevices/c:", "../drive_c"},
        {"dosdevices/d:", std::getenv("HOME")},
        {"dosdevices/z:", "/"},
        {"drive_c/tolvane/tvndexin.exe", plat::binDir() / "tvndexin"},
        {"drive_c/pkzip.exe", plat::binDir() / "pkzip"},
        {"drive_c/pkunzip.exe", plat::binDir() / "pkunzip"},
        {"drive_c/pkzipfix.exe", plat::binDir() / "pkzipfix"},
        {"drive_c/zip2exe.exe", plat::binDir() / "zip2exe"},
        {"drive_c/arj.exe", plat::binDir() / "arj"},
        {"drive_c/lha.exe", plat::binDir() / "lha"},
        {"drive_c/windows/command.com", plat::binDir() / "command"},
        {"drive_c/windows/notepad.exe", plat::binDir() / "notepad"},
        {"drive_c/windows/pbrush.exe", plat::binDir() / "pbrush"},
        {"drive_c/windows/mplayer.exe", plat::binDir() / "mplayer"},
        {"drive_c/windows/winhelp.exe", plat::binDir() / "winhelp"},
        {"drive_c/tolvane/tolvan-w.rpf", fs::absolute(plat::dataDir() / "tolvan-w.rpf")},
        {"drive_c/tolvane/tolvan-f.rpf", fs::absolute(plat::dataDir() / "tolvan-f.rpf")},
    };
    for (const auto& l : links) {
        ASSERT_TRUE(fs::is_symlink(r / l.link)) << l.link;
        EXPECT_EQ(fs::read_symlink(r / l.link), l.target) << l.link;
    }
    for (const char* d : {"drive_a", "drive_b", "drive_c/windows", "drive_c/tolvane"})
        EXPECT_TRUE(fs::is_directory(r / d)) << d;
    EXPECT_NE(readAll(r / "drive_c/windows/System.ini").find("[boot.description]"), std::string::npos);
    EXPECT_EQ(readAll(r / "drive_c/windows/tvndexin.pif"), readAll(plat::dataDir() / "tolvan-w.rpf"));
    EXPECT_FALSE(fs::is_symlink(r / "drive_c/windows/tvndexin.pif"));  // a copy the program overwrites
}

TEST(Prefix, RepairsWhatIsMissingAndKeepsWhatTheUserChanged) {
    testsupport::TempPrefix prefix;
    const fs::path r = prefix.root();
    fs::remove(r / "dosdevices/c:");
    fs::remove(r / "drive_c/pkzip.exe");
    fs::remove(r / "dosdevices/z:");                       // a drive the user removed
    fs::remove(r / "dosdevices/d:");
    fs::create_directory_symlink("/tmp", r / "dosdevices/d:");  // a drive the user moved
    prefix.writeFile("drive_c/windows/tvndexin.pif", "window=none\n");
    prefix.writeFile("drive_c/windows/System.ini", "[boot.description]\ndisplay.drv=mine\n");
    fs::remove(r / "drive_c/arj.exe");
    fs::create_symlink("/usr/bin/arj", r / "drive_c/arj.exe");

    ASSERT_TRUE(plat::ensurePrefix());
    ASSERT_TRUE(plat::ensurePrefix());  // idempotent
    EXPECT_EQ(fs::read_symlink(r / "dosdevices/c:"), fs::path("../drive_c"));
    EXPECT_EQ(fs::read_symlink(r / "drive_c/pkzip.exe"), plat::binDir() / "pkzip");
    EXPECT_FALSE(fs::exists(fs::symlink_status(r / "dosdevices/z:")));
    EXPECT_EQ(fs::read_symlink(r / "dosdevices/d:"), fs::path("/tmp"));
    EXPECT_EQ(fs::read_symlink(r / "drive_c/arj.exe"), fs::path("/usr/bin/arj"));
    EXPECT_EQ(readAll(r / "drive_c/windows/tvndexin.pif"), "window=none\n");
    EXPECT_EQ(readAll(r / "drive_c/windows/System.ini"), "[boot.description]\ndisplay.drv=mine\n");
}

}  // namespace
