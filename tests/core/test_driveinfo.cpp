// Free-space texts, versions, colours and System.ini values.
#include <gtest/gtest.h>

#include "core/driveinfo.h"
#include "platform/fileops.h"
#include "platform/systemfacts.h"
#include "support/temp_prefix.h"

namespace {

// Checks how a byte count becomes a free-space text, how a path's first character becomes a drive
// number, and how version words, colour depths and System.ini entries are read. The fixture
// replaces the source of free bytes with a function that notes the drive it was asked for and
// returns a number set by the test. A test therefore sets the bytes, calls DriveFreeText and then
// looks at the noted drive. The two tests without the fixture work on real values and a temporary
// prefix.
class DriveFree : public ::testing::Test {
protected:
    void SetUp() override {
        // The function reads the member at each call, so a loop can change the bytes without
        // installing a new source.
        core::SetFreeBytesSource([this](int drive) {
            asked = drive;
            return bytes;
        });
    }
    // The installed function holds a pointer to this fixture and must be gone before the fixture
    // is destroyed.
    void TearDown() override { core::SetFreeBytesSource({}); }
    std::int64_t bytes = 0;
    int asked = -1;
};

TEST_F(DriveFree, UnitsAndLocaleFormat) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        std::int64_t bytes;
        const char* us;
        const char* de;
    };
    // The unit follows from the raw count, before rounding, in steps of 1000: 999999 stays in kb
    // and rounds up to 1,000.00, while 1000000 is 1.00 Mb. A negative count means unknown.
    const Case cases[] = {
        {.bytes = 2500000, .us = "2.50 Mb free", .de = "2,50 Mb free"},
        {.bytes = 999999, .us = "1,000.00 kb free", .de = "1.000,00 kb free"},
        {.bytes = 1000000, .us = "1.00 Mb free", .de = "1,00 Mb free"},
        {.bytes = 1234567, .us = "1.23 Mb free", .de = "1,23 Mb free"},
        {.bytes = 1000, .us = "1.00 kb free", .de = "1,00 kb free"},
        {.bytes = 999, .us = "999 bytes free", .de = "999 bytes free"},
        {.bytes = 0, .us = "0 bytes free", .de = "0 bytes free"},
        {.bytes = -1, .us = "? Mb free", .de = "? Mb free"},
        // Beyond 32 bits: a 5 TB disk.
        {.bytes = 5000000000000LL, .us = "5,000,000.00 Mb free", .de = "5.000.000,00 Mb free"},
    };
    for (const auto& c : cases) {
        bytes = c.bytes;
        EXPECT_EQ(core::DriveFreeText("c:\\dir", us), c.us) << c.bytes;
        EXPECT_EQ(core::DriveFreeText("c:\\dir", de), c.de) << c.bytes;
        EXPECT_EQ(asked, 3);
    }
}

TEST_F(DriveFree, DriveNumberOfTheFirstCharacter) {
    struct Case {
        const char* text;
        int drive;
    };
    // A colon is not needed ("Z" gives 26), and a letter outside A to Z gives 0, as do digits and
    // an empty text.
    const Case cases[] = {{.text = "a:", .drive = 1}, {.text = "A:\\x",
    .drive = 1}, {.text = "c:\\", .drive = 3}, {.text = "Z", .drive = 26}, {.text = "1abc",
    .drive = 0},
                          {.text = "", .drive = 0},   {.text = "\\dir",
                           .drive = 0}, {.text = "\u00e9", .drive = 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(core::DriveNumber(QString::fromUtf8(c.text)), c.drive) << c.text;
        core::DriveFreeText(QString::fromUtf8(c.text));
        // Drive 0 is handed to the source as well; it is not filtered out before the question.
        EXPECT_EQ(asked, c.drive) << c.text;
    }
}

TEST(DriveFreeReal, DriveCOfThePrefix) {
    testsupport::TempPrefix prefix;
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_TRUE(core::DriveFreeText("c:", us).endsWith(" free"));
    EXPECT_NE(core::DriveFreeText("c:", us), "? Mb free");
    EXPECT_EQ(core::DriveFreeText("q:", us), "? Mb free");   // no such drive
}

TEST(SystemFacts, VersionsColoursAndSystemIni) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const std::uint32_t v = plat::versionWord();
    // Windows keeps its major number in the lowest byte, DOS in the highest: 0x06160A03 reads as
    // Windows 3.10 and DOS 6.22.
    const int winMajor = v & 0xFF, winMinor = (v >> 8) & 0xFF;
    EXPECT_EQ(core::WindowsVersionText(us),
              QString::asprintf("%d.%02d", winMajor, winMinor));
    EXPECT_EQ(core::DosVersionText(us),
              QString::asprintf("%d.%02d", int(v >> 24), int((v >> 16) & 0xFF)));

    EXPECT_EQ(core::ColorCount(4, 1), 8);
    EXPECT_EQ(core::ColorCount(1, 8), 256);
    EXPECT_EQ(core::ColorCount(1, 24), 16777216);
    // Two to the power of 32 is one more than 32 bits can hold, so the count needs a 64-bit type.
    EXPECT_EQ(core::ColorCount(1, 32), 4294967296LL);

    testsupport::TempPrefix prefix;
    prefix.writeFile("drive_c/windows/System.ini",
                     "[boot.description]\r\ndisplay.drv=Test display\r\nempty=\r\n");
    EXPECT_EQ(core::ReadSystemIni("boot.description", "display.drv"), "Test display");
    EXPECT_EQ(core::ReadSystemIni("boot.description", "empty"), "unknown");
    EXPECT_EQ(core::ReadSystemIni("boot.description", "missing"), "unknown");
    // The key does exist in another section, so this shows that the section name counts too.
    EXPECT_EQ(core::ReadSystemIni("nosection", "display.drv"), "unknown");
}

}  // namespace
