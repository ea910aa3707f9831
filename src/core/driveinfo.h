#pragma once
// Facts about the machine as short texts: free space of a drive, versions, colours, System.ini.
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>

namespace core {

// Drive number of a drive or path text: 1 for "a"/"A", ..., 26 for "z"; 0 for any other first
// character (also for an empty text).
int DriveNumber(const QString& text);

// Where free bytes come from: drive number (1 = A:, 0 = the current drive) → free bytes, or a
// negative number when the drive cannot be read. 64 bits: today's disks hold far more than a
// 32-bit count can say.
using FreeBytesSource = std::function<std::int64_t(int driveNumber)>;
// Replaces the source (tests); an empty function restores the real one (plat::freeBytes).
void SetFreeBytesSource(FreeBytesSource source);

// "2.50 Mb free", "1,000.00 kb free", "999 bytes free", "? Mb free" (drive not ready); 1 Mb =
// 1000000 bytes, 1 kb = 1000 bytes, numbers with thousands separators and two decimals in the
// given locale (default: the user's).
QString DriveFreeText(const QString& driveOrPath, const QLocale& locale = QLocale());

// Windows version as "3.10", DOS version as "6.22" (two decimals, the locale's separator).
QString WindowsVersionText(const QLocale& locale = QLocale());
QString DosVersionText(const QLocale& locale = QLocale());
// The same for a given version word (GetVersion: Windows in the low word, DOS in the high word).
QString WindowsVersionText(std::uint32_t versionWord, const QLocale& locale);
QString DosVersionText(std::uint32_t versionWord, const QLocale& locale);

// Colour planes × 2 ^ bits per pixel of the display. 64 bits: a 32-bit display gives 2^32,
// one more than a 32-bit count holds.
std::int64_t ColorCount();
// The same formula for given values.
std::int64_t ColorCount(int planes, int bitsPerPixel);

// A value of "System.ini" in the Windows directory; "unknown" when the key is missing or empty.
// At most 254 characters, as the original buffer held.
QString ReadSystemIni(const QString& section, const QString& key);

}  // namespace core
