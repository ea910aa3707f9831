#pragma once
// The facts the about box and "Tolvane system-info" report, and their texts.
//
// The facts are gathered once per opening (CurrentSystemFacts); the texts are made from the
// facts alone, so every case can be tried with any flags, memory, quotient or versions.
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>

namespace core {

struct SystemFacts {
    std::uint32_t flags = 0;          // GetWinFlags
    std::int64_t freeBytes = 0;       // free memory in bytes
    double quotient = 0;              // 4195835 / 3145727 as the processor worked it out
    std::uint32_t versionWord = 0;    // GetVersion
    int planes = 1;                   // colour planes of the display
    int bitsPerPixel = 8;             // and its bits per pixel
    int width = 0;                    // screen size in pixels
    int height = 0;
    QString videoDriver;              // "display.drv" of "boot.description" in System.ini
};

// The facts of this machine now. A test may put another source in place (an empty function
// restores the real one).
SystemFacts CurrentSystemFacts();
void SetSystemFactsSource(std::function<SystemFacts()> source);

// 4195835 / 3145727 divided at run time by the floating-point unit, never by the compiler:
// the check is about the processor the program runs on.
double DivisionCheckQuotient();

// "CPU/Processor: 486 or higher" / "... 386" / "... 286" / "CPU/Processor: Unnown", with
// " (with co-prosessor)" when WF_80x87 is set.
QString ProcessorLine(std::uint32_t flags);
// Empty unless the processor is of the 486 class; then "The FPU is OK" when the quotient's
// first nine characters, written with a decimal comma whatever the locale, are "1,3338204",
// else "The FPU has a calculation error." + line break + "(Intel/Pentium BUG)".
QString DivisionCheckLine(std::uint32_t flags, double quotient, const QString& lineBreak);
// The quotient as the check compares it: up to 15 significant digits, decimal comma.
QString QuotientWithComma(double quotient);

// Free bytes / 1024 (integer division) in plain decimal digits, then " kB".
QString FreeMemoryText(std::int64_t freeBytes);

// "(Enhanced Mode)" / "(Standard Mode)" of the system information; "386 Enhanced mode" /
// "Standard mode" and "Installed" / "Not installed" of the about box.
QString ModeLine(std::uint32_t flags);
QString AboutModeText(std::uint32_t flags);
QString CoprocessorText(std::uint32_t flags);

// The number of colours to show: planes × 2 ^ bits per pixel, where 8 (four planes of one
// bit, a 16-colour display) is shown as 16.
std::int64_t ShownColorCount(int planes, int bitsPerPixel);

// Every line of "Tolvane system-info" from the facts.
struct SystemInfoTexts {
    QString freeMemory;     // Label2  "Free memory: 1234 kB"
    QString windows;        // Label3  "Microsoft Windows Version 3.10"
    QString mode;           // Label5  "(Enhanced Mode)"
    QString dos;            // Label4  "Dos version 6.22"
    QString processor;      // Label6
    QString divisionCheck;  // Label11
    QString videoDriver;    // Label7  "Video Driver: ..."
    QString resolution;     // Label8  "Resolution: 1024 x 768"
    QString colors;         // Label9  "Colors: 256"
};
SystemInfoTexts SystemInfoLines(const SystemFacts& facts, const QLocale& locale,
                                const QString& lineBreak);

}  // namespace core
