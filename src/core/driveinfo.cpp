#include "core/driveinfo.h"

#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/screen.h"
#include "platform/systemfacts.h"

#include <cmath>

namespace core {

namespace {

std::int64_t realFreeBytes(int driveNumber) {
    char letter = driveNumber >= 1 && driveNumber <= 26
                      ? char('a' + driveNumber - 1)
                      : plat::DosWorld::instance().currentDrive();   // 0: the current drive
    return plat::freeBytes(letter);
}

// Starts out empty, which DriveFreeText takes as the sign to call realFreeBytes.
FreeBytesSource& freeBytesSource() {
    static FreeBytesSource source;
    return source;
}

}  // namespace

int DriveNumber(const QString& text) {
    if (text.isEmpty()) return 0;
    // Only the first character counts and no colon is required: "C:\docs" gives 3, and "docs"
    // gives 4.
    const char16_t c = text.at(0).toLower().unicode();
    return c >= u'a' && c <= u'z' ? int(c - u'a') + 1 : 0;
}

void SetFreeBytesSource(FreeBytesSource source) { freeBytesSource() = std::move(source); }

QString DriveFreeText(const QString& driveOrPath, const QLocale& locale) {
    const int n = DriveNumber(driveOrPath);
    const std::int64_t v = freeBytesSource() ? freeBytesSource()(n) : realFreeBytes(n);
    // The unit is chosen before rounding, so 999999 bytes are still kb and show as 1,000.00.
    if (v >= 1000000) return locale.toString(double(v) / 1000000.0, 'f', 2) + QLatin1String(" Mb free");
    if (v >= 1000) return locale.toString(double(v) / 1000.0, 'f', 2) + QLatin1String(" kb free");
    if (v >= 0) return QString::number(v) + QLatin1String(" bytes free");
    return QStringLiteral("? Mb free");
}

QString WindowsVersionText(const QLocale& locale) {
    return WindowsVersionText(plat::versionWord(), locale);
}

QString DosVersionText(const QLocale& locale) { return DosVersionText(plat::versionWord(), locale); }

QString WindowsVersionText(std::uint32_t versionWord, const QLocale& locale) {
    // The major number is in the low byte: 0x0A03 gives 3 + 10/100, shown as 3.10.
    const std::uint32_t v = versionWord & 0xFFFF;
    const double version = double(v % 256) + double(v / 256) / 100.0;
    return locale.toString(version, 'f', 2);
}

QString DosVersionText(std::uint32_t versionWord, const QLocale& locale) {
    // Here the bytes lie the other way round, major number high: 0x0616 gives 6 + 22/100, shown as
    // 6.22.
    const std::uint32_t h = versionWord >> 16;
    const double version = double(h / 256) + double(h % 256) / 100.0;
    return locale.toString(version, 'f', 2);
}

std::int64_t ColorCount(int planes, int bitsPerPixel) {
    // Planes multiply the result and do not add to the exponent: 1 plane of 8 bits gives 256, 3
    // planes give 768.
    return std::int64_t(std::llround(double(planes) * std::pow(2.0, double(bitsPerPixel))));
}

std::int64_t ColorCount() { return ColorCount(plat::colorPlanes(), plat::bitsPerPixel()); }

QString ReadSystemIni(const QString& section, const QString& key) {
    std::string value =
        plat::privateProfileString(section.toStdString(), key.toStdString(), "", "System.ini");
    if (value.size() > 254) value.resize(254);
    if (value.empty()) return QStringLiteral("unknown");
    return QString::fromStdString(value);
}

}  // namespace core
