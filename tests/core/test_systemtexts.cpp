// The texts of the about box and of "Tolvane system-info", made from given facts.
#include <gtest/gtest.h>

#include "core/systemtexts.h"
#include "platform/systemfacts.h"
#include "support/temp_prefix.h"

namespace {

using namespace plat;

// Checks the lines of the system information, first one text function at a time and then all
// together. Flags, version word, quotient and screen values are plain inputs, so unusual machines
// can be described without having one. SystemInfoLines takes such a SystemFacts record with a
// locale and a line break and returns the finished lines. The two locales here differ in their
// decimal sign, which must show in the version texts but not in the division check. The last test
// reads the facts of the running machine and then replaces their source.
const QLocale point(QLocale::English, QLocale::UnitedStates);
const QLocale comma(QLocale::German, QLocale::Germany);
// About 1.33382, where the flawed result is 1.33374: the two part at the fourth decimal place.
constexpr double kCorrect = 4195835.0 / 3145727.0;
constexpr double kFlawed = 1.333739068902037589;   // what the flawed Pentium divided

TEST(SystemTexts, ProcessorAndDivisionCheck) {
    struct Row {
        std::uint32_t flags;
        double quotient;
        const char* processor;
        const char* check;
    };
    // The highest processor flag wins, so 486 together with 386 reads as 486. The division is
    // judged only when the 486 flag is set, with or without the co-processor flag; a 386 with the
    // flawed quotient gets an empty line.
    const Row rows[] = {
        {.flags = WF_CPU486 | WF_80x87, .quotient = kCorrect,
         .processor = "CPU/Processor: 486 or higher (with co-prosessor)", .check = "The FPU is OK"},
        {.flags = WF_CPU486 | WF_80x87, .quotient = kFlawed,
         .processor = "CPU/Processor: 486 or higher (with co-prosessor)",
         .check = "The FPU has a calculation error.\r(Intel/Pentium BUG)"},
        {.flags = WF_CPU486 | WF_CPU386, .quotient = kCorrect,
         .processor = "CPU/Processor: 486 or higher", .check = "The FPU is OK"},
        {.flags = WF_CPU386, .quotient = kFlawed, .processor = "CPU/Processor: 386", .check = ""},
        {.flags = WF_CPU386 | WF_80x87, .quotient = kCorrect,
         .processor = "CPU/Processor: 386 (with co-prosessor)", .check = ""},
        {.flags = WF_CPU286, .quotient = kCorrect, .processor = "CPU/Processor: 286", .check = ""},
        {.flags = 0, .quotient = kFlawed, .processor = "CPU/Processor: Unnown", .check = ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.processor);
        EXPECT_EQ(core::ProcessorLine(r.flags), r.processor);
        // The locale's decimal sign does not enter the check.
        for (const QLocale& l : {point, comma}) {
            // DivisionCheckLine takes no locale, so the default one is the only way a decimal
            // comma could get into it.
            QLocale::setDefault(l);
            EXPECT_EQ(core::DivisionCheckLine(r.flags, r.quotient, "\r"), r.check);
        }
    }
    // The default locale belongs to the whole process and would otherwise stay German for the
    // tests that follow.
    QLocale::setDefault(QLocale::system());
    // Nine characters are one digit, the comma and seven decimals. They are cut off, not rounded:
    // 1.33373906... gives 1,3337390.
    EXPECT_EQ(core::QuotientWithComma(kCorrect).left(9), "1,3338204");
    EXPECT_EQ(core::QuotientWithComma(kFlawed).left(9), "1,3337390");
    // This machine divides as it should.
    EXPECT_EQ(core::DivisionCheckLine(WF_CPU486, core::DivisionCheckQuotient(), "\r"), "The FPU is OK");
}

TEST(SystemTexts, ModeCoprocessorMemoryAndColours) {
    // The protected-mode flag is set in both calls and does not change the text.
    EXPECT_EQ(core::ModeLine(WF_ENHANCED | WF_PMODE), "(Enhanced Mode)");
    EXPECT_EQ(core::ModeLine(WF_STANDARD | WF_PMODE), "(Standard Mode)");
    EXPECT_EQ(core::AboutModeText(WF_ENHANCED), "386 Enhanced mode");
    EXPECT_EQ(core::AboutModeText(WF_STANDARD), "Standard mode");
    EXPECT_EQ(core::CoprocessorText(WF_80x87), "Installed");
    // A 486 flag alone does not count as a co-processor; only the 80x87 flag does.
    EXPECT_EQ(core::CoprocessorText(WF_CPU486), "Not installed");

    // Integer division by 1024, no thousands separator; more than 32 bits hold.
    EXPECT_EQ(core::FreeMemoryText(0), "0 kB");
    // 2047 / 1024 is 1 with 1023 bytes left over, and the rest is dropped.
    EXPECT_EQ(core::FreeMemoryText(2047), "1 kB");
    // The LL makes the product 64 bits wide: 16 * 1024^3 + 1023 bytes divide to 16777216 kB, the
    // 1023 falling away again.
    EXPECT_EQ(core::FreeMemoryText(16LL * 1024 * 1024 * 1024 + 1023), "16777216 kB");

    struct Colours {
        int planes, bits;
        std::int64_t shown;
    };
    // Four planes of one bit are shown as 16 colours. A single plane of three bits, which can hold
    // 8 values, is shown as 16 too, while the other depths show two to the power of their bits.
    for (const Colours& c : {Colours{.planes = 4, .bits = 1, .shown = 16}, Colours{.planes = 1, .bits = 8, .shown = 256},
                             Colours{.planes = 1, .bits = 1, .shown = 2}, Colours{.planes = 1, .bits = 24, .shown = 16777216},
                             Colours{.planes = 1, .bits = 3, .shown = 16}})
        EXPECT_EQ(core::ShownColorCount(c.planes, c.bits), c.shown) << c.planes << "x" << c.bits;
}

TEST(SystemTexts, VersionWords) {
    // Packs the numbers the way the version word holds them, with the two halves in opposite byte
    // order: word(3, 11, 5, 0) is 0x05000B03. The DOS half is made unsigned before the shift, so
    // its top bit cannot run into a sign bit.
    auto word = [](int winMajor, int winMinor, int dosMajor, int dosMinor) {
        return (std::uint32_t(dosMajor << 8 | dosMinor) << 16) | std::uint32_t(winMinor << 8 | winMajor);
    };
    struct Row {
        std::uint32_t word;
        const char* windows;
        const char* dos;
        const char* windowsComma;
    };
    // The minor number is padded to two digits, so 0 becomes "3.00".
    const Row rows[] = {
        {.word = word(3, 0, 6, 20), .windows = "3.00", .dos = "6.20", .windowsComma = "3,00"},
        {.word = word(3, 10, 6, 22), .windows = "3.10", .dos = "6.22", .windowsComma = "3,10"},
        {.word = word(3, 11, 5, 0), .windows = "3.11", .dos = "5.00", .windowsComma = "3,11"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.windows);
        core::SystemFacts f;
        f.versionWord = r.word;
        const core::SystemInfoTexts t = core::SystemInfoLines(f, point, "\r");
        EXPECT_EQ(t.windows, QString("Microsoft Windows Version ") + r.windows);
        EXPECT_EQ(t.dos, QString("Dos version ") + r.dos);
        EXPECT_EQ(core::SystemInfoLines(f, comma, "\r").windows,
                  QString("Microsoft Windows Version ") + r.windowsComma);
    }
}

TEST(SystemTexts, EveryLineOfTheSystemInformation) {
    core::SystemFacts f;
    f.flags = WF_CPU486 | WF_80x87 | WF_ENHANCED;
    // 8388608 bytes, which the line shows as 8192 kB.
    f.freeBytes = 8 * 1024 * 1024;
    f.quotient = kFlawed;
    // Taken from the platform and not made up, so the fixed texts 3.10 and 6.22 below also hold
    // plat::versionWord to these versions.
    f.versionWord = plat::versionWord();
    f.planes = 4;
    f.bitsPerPixel = 1;
    f.width = 1024;
    f.height = 768;
    f.videoDriver = "VGA";
    const core::SystemInfoTexts t = core::SystemInfoLines(f, point, "\r");
    EXPECT_EQ(t.freeMemory, "Free memory: 8192 kB");
    EXPECT_EQ(t.windows, "Microsoft Windows Version 3.10");
    EXPECT_EQ(t.mode, "(Enhanced Mode)");
    EXPECT_EQ(t.dos, "Dos version 6.22");
    EXPECT_EQ(t.processor, "CPU/Processor: 486 or higher (with co-prosessor)");
    EXPECT_EQ(t.divisionCheck, "The FPU has a calculation error.\r(Intel/Pentium BUG)");
    EXPECT_EQ(t.videoDriver, "Video Driver: VGA");
    EXPECT_EQ(t.resolution, "Resolution: 1024 x 768");
    EXPECT_EQ(t.colors, "Colors: 16");
}

TEST(SystemTexts, TheFactsOfThisMachine) {
    testsupport::TempPrefix prefix;
    // The section is there but lacks the display entry. The file has to be written before the
    // facts are collected.
    prefix.writeFile("drive_c/windows/System.ini", "[boot.description]\r\nmouse.drv=Mouse\r\n");
    const core::SystemFacts f = core::CurrentSystemFacts();
    EXPECT_EQ(f.videoDriver, "unknown");   // no "display.drv"
    EXPECT_EQ(core::SystemInfoLines(f, point, "\r").videoDriver, "Video Driver: unknown");
    EXPECT_TRUE(f.flags & WF_ENHANCED);
    // The amount differs from machine to machine, so only its sign can be tested.
    EXPECT_GT(f.freeBytes, 0);
    EXPECT_EQ(f.versionWord, plat::versionWord());

    core::SetSystemFactsSource([] {
        core::SystemFacts s;
        s.freeBytes = 4096;
        return s;
    });
    EXPECT_EQ(core::CurrentSystemFacts().freeBytes, 4096);
    // Takes the made-up source out again; it is shared by the whole process and would feed 4096
    // bytes to later tests.
    core::SetSystemFactsSource({});
}

}  // namespace
