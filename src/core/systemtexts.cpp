/*
 * Gathers the processor, memory, version and display facts of the machine into one SystemFacts
 * record and turns such a record into display text. CurrentSystemFacts takes the record from a
 * replaceable source or, when none is set, from the platform calls. SystemInfoLines then builds
 * its lines from that record alone, so the same record and locale give the same texts. The
 * replaceable source is the one piece of state kept between calls.
 */
#include "core/systemtexts.h"

#include "core/driveinfo.h"
#include "platform/screen.h"
#include "platform/systemfacts.h"

namespace core {

namespace {

// Held inside a function so that it exists on first use, whatever order the program's static
// objects start in. An empty std::function means that no replacement is set.
std::function<SystemFacts()>& factsSource() {
    static std::function<SystemFacts()> source;
    return source;
}

SystemFacts realFacts() {
    SystemFacts f;
    f.flags = plat::winFlags();
    f.freeBytes = plat::freeMemoryBytes();
    f.quotient = DivisionCheckQuotient();
    f.versionWord = plat::versionWord();
    f.planes = plat::colorPlanes();
    f.bitsPerPixel = plat::bitsPerPixel();
    // The resolution in the display's own pixels, also on a desktop that scales its windows.
    const double ratio = plat::devicePixelRatio();
    // Adding 0.5 before the cut to int rounds to the nearest pixel: 1536 at a ratio of 1.25 gives
    // 1920, and a product of 1919.9999 gives 1920 too, not 1919.
    f.width = int(plat::screenWidthPixels() * ratio + 0.5);
    f.height = int(plat::screenHeightPixels() * ratio + 0.5);
    f.videoDriver = ReadSystemIni(QStringLiteral("boot.description"), QStringLiteral("display.drv"));
    return f;
}

bool has(std::uint32_t flags, std::uint32_t bit) { return (flags & bit) != 0; }

}  // namespace

SystemFacts CurrentSystemFacts() { return factsSource() ? factsSource()() : realFacts(); }

void SetSystemFactsSource(std::function<SystemFacts()> source) { factsSource() = std::move(source); }

double DivisionCheckQuotient() {
    // volatile: read at run time, so the division happens on this processor.
    volatile double dividend = 4195835.0;
    volatile double divisor = 3145727.0;
    return dividend / divisor;
}

QString ProcessorLine(std::uint32_t flags) {
    QString line;
    // Tested from the highest class down, so when several class bits are set the highest one names
    // the processor.
    if (has(flags, plat::WF_CPU486)) line = QStringLiteral("CPU/Processor: 486 or higher");
    else if (has(flags, plat::WF_CPU386)) line = QStringLiteral("CPU/Processor: 386");
    else if (has(flags, plat::WF_CPU286)) line = QStringLiteral("CPU/Processor: 286");
    else line = QStringLiteral("CPU/Processor: Unnown");
    if (has(flags, plat::WF_80x87)) line += QStringLiteral(" (with co-prosessor)");
    return line;
}

QString QuotientWithComma(double quotient) {
    // Not the locale's number format: the comparison below wants a comma in every locale.
    return QString::number(quotient, 'g', 15).replace(u'.', u',');
}

QString DivisionCheckLine(std::uint32_t flags, double quotient, const QString& lineBreak) {
    if (!has(flags, plat::WF_CPU486)) return {};
    // Both sides are cut to nine characters, so the last digit of the literal does not count. The
    // right quotient becomes "1,33382044913624" and then "1,3338204", which matches; a result such
    // as 1.33373906 gives "1,3337390" and is reported as an error.
    if (QuotientWithComma(quotient).left(9) == QStringLiteral("1,33382045").left(9))
        return QStringLiteral("The FPU is OK");
    return QStringLiteral("The FPU has a calculation error.") + lineBreak +
           QStringLiteral("(Intel/Pentium BUG)");
}

QString FreeMemoryText(std::int64_t freeBytes) {
    return QString::number(freeBytes / 1024) + QStringLiteral(" kB");
}

QString ModeLine(std::uint32_t flags) {
    return has(flags, plat::WF_ENHANCED) ? QStringLiteral("(Enhanced Mode)") : QStringLiteral("(Standard Mode)");
}

QString AboutModeText(std::uint32_t flags) {
    return has(flags, plat::WF_ENHANCED) ? QStringLiteral("386 Enhanced mode") : QStringLiteral("Standard mode");
}

QString CoprocessorText(std::uint32_t flags) {
    return has(flags, plat::WF_80x87) ? QStringLiteral("Installed") : QStringLiteral("Not installed");
}

std::int64_t ShownColorCount(int planes, int bitsPerPixel) {
    const std::int64_t n = ColorCount(planes, bitsPerPixel);
    // The result 8 is replaced whatever planes and depth led to it, so one plane of three bits is
    // shown as 16 too.
    return n == 8 ? 16 : n;
}

SystemInfoTexts SystemInfoLines(const SystemFacts& f, const QLocale& locale, const QString& lineBreak) {
    SystemInfoTexts t;
    t.freeMemory = QStringLiteral("Free memory: ") + FreeMemoryText(f.freeBytes);
    t.windows = QStringLiteral("Microsoft Windows Version ") + WindowsVersionText(f.versionWord, locale);
    t.mode = ModeLine(f.flags);
    t.dos = QStringLiteral("Dos version ") + DosVersionText(f.versionWord, locale);
    t.processor = ProcessorLine(f.flags);
    t.divisionCheck = DivisionCheckLine(f.flags, f.quotient, lineBreak);
    t.videoDriver = QStringLiteral("Video Driver: ") + f.videoDriver;
    t.resolution = QStringLiteral("Resolution: ") + QString::number(f.width) + QStringLiteral(" x ") +
                   QString::number(f.height);
    t.colors = QStringLiteral("Colors: ") + QString::number(ShownColorCount(f.planes, f.bitsPerPixel));
    return t;
}

}  // namespace core
