/*
 * Checks what the platform layer reports about the emulated system and the machine, and how INI
 * files are read. The version is a fixed value, while flags and free memory are held against the
 * host. The INI tests first read a file by its host path and then look one up by name in the
 * windows directory of a temporary prefix.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/prefix.h"
#include "platform/systemfacts.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

TEST(SysInfo, EmulatesWindows310OnDos622) {
    std::uint32_t v = plat::versionWord();
    // The halves hold their bytes in opposite order: 0x0A03 has the major 3 in its low byte and
    // the minor 10 above it, while 0x0616 has the major 6 on top and 0x16, which is 22, below.
    unsigned low = v & 0xFFFF, high = v >> 16;
    EXPECT_EQ(low, 0x0A03u);
    EXPECT_EQ(high, 0x0616u);
    // As the version texts are computed from it.
    char win[16], dos[16];
    std::snprintf(win, sizeof win, "%.2f", (low % 256) + (low / 256) / 100.0);
    std::snprintf(dos, sizeof dos, "%.2f", (high / 256) + (high % 256) / 100.0);
    EXPECT_STREQ(win, "3.10");
    EXPECT_STREQ(dos, "6.22");
}

TEST(SysInfo, FlagsAndMemoryComeFromTheMachine) {
    std::uint32_t f = plat::winFlags();
    EXPECT_TRUE(f & plat::WF_PMODE);
    EXPECT_TRUE(f & plat::WF_ENHANCED);
#if defined(__x86_64__)
    EXPECT_TRUE(f & plat::WF_CPU486);
    std::ifstream in("/proc/cpuinfo");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The blanks keep longer names such as fpu_exception from matching.
    bool fpu = text.find(" fpu ") != std::string::npos;
    EXPECT_EQ(bool(f & plat::WF_80x87), fpu);
#endif
    EXPECT_GT(plat::freeMemoryBytes(), 1024 * 1024);
}

TEST(IniReader, ReadsAsWindowsDoes) {
    fs::path dir = fs::temp_directory_path() / ("tvnini" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "test.ini";
    std::ofstream(file, std::ios::binary)
        << "; comment\r\n[Boot]\r\nshell=progman.exe\r\n\r\n[boot.description]\r\n"
           "Display.Drv = VGA display  \r\n;display.drv=commented\r\nempty=\r\n"
           "[other]\r\ndisplay.drv=other\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"boot.description", "display.drv", "VGA display"},
        {"BOOT.DESCRIPTION", "DISPLAY.DRV", "VGA display"},
        {"boot", "SHELL", "progman.exe"},
        {"other", "display.drv", "other"},
        {"boot", "display.drv", "<def>"},
        {"boot.description", "empty", ""},
        {"missing", "x", "<def>"},
    };
    // A key with nothing behind the equals sign gives an empty string, while a key absent from the
    // section gives the default, even if another section has it.
    for (const auto& c : cases)
        EXPECT_EQ(plat::iniValue(file.string(), c.section, c.key, "<def>"), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(plat::iniValue((dir / "none.ini").string(), "a", "b", "<def>"), "<def>");
    fs::remove_all(dir);
}

TEST(IniReader, SystemIniOfTheWindowsDirectory) {
    testsupport::TempPrefix prefix;
    std::string display = plat::privateProfileString("boot.description", "display.drv", "", "System.ini");
    EXPECT_FALSE(display.empty());
    EXPECT_EQ(plat::privateProfileString("boot.description", "display.drv", "", "SYSTEM.INI"), display);
    EXPECT_EQ(plat::privateProfileString("boot.description", "nokey", "", "System.ini"), "");
    prefix.writeFile("drive_c/windows/System.ini", "[boot.description]\r\ndisplay.drv=Test VGA\r\n");
    // The file was written after the lookups above, so an answer remembered from them would fail
    // here.
    EXPECT_EQ(plat::privateProfileString("boot.description", "display.drv", "", "system.ini"), "Test VGA");
    EXPECT_EQ(plat::privateProfileString("x", "y", "d", "missing.ini"), "d");
}

}  // namespace
