/*
 * Folds UTF-8 text to lower-case code points and compares names by the result. decode() takes one
 * character at a time and foldCase() lowers it; equalsNoCase() takes a shortcut without allocation
 * when both names are plain ASCII.
 */
#include "casefold.h"

#include <cwctype>
#include <locale.h>

namespace plat {

namespace {

// Lower-casing needs a UTF-8 locale whatever the process's own locale is.
locale_t utf8Locale() {
    // Made once and kept for the run. If newlocale fails it is null, and foldCase then lowers A to
    // Z only.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return loc;
}

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Decodes the character at s[i] and moves i behind it; a byte that starts no valid UTF-8
// sequence stands for itself.
char32_t decode(std::string_view s, std::size_t& i) {
    const unsigned char b0 = byteAt(s, i);
    const int extra = (b0 >= 0xC2 && b0 < 0xE0) ? 1 : (b0 >= 0xE0 && b0 < 0xF0) ? 2
                    : (b0 >= 0xF0 && b0 < 0xF5) ? 3 : 0;
    // The last continuation byte would be at i + extra, so a sequence cut off by the end of the
    // text counts as single bytes.
    if (extra == 0 || i + std::size_t(extra) >= s.size()) {
        ++i;
        return b0;
    }
    // Keeps the payload bits of the lead byte: for C3 84, C3 & 1F is 3, and 3 << 6 | 4 gives
    // U+00C4.
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byteAt(s, i + std::size_t(k));
        if ((b & 0xC0) != 0x80) {
            // Moves on by one byte only, so the byte that broke the sequence is decoded afresh.
            ++i;
            return b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += std::size_t(extra) + 1;
    return c;
}

char32_t lowerAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::u32string foldCase(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const locale_t loc = utf8Locale();
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = decode(utf8, i);
        if (c < 0x80 || !loc) out.push_back(lowerAscii(c));
        else out.push_back(char32_t(towlower_l(wint_t(c), loc)));
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        // Lower-casing ASCII keeps the length; other text must be folded before lengths mean
        // anything.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (lowerAscii(char32_t(byteAt(a, i))) != lowerAscii(char32_t(byteAt(b, i)))) return false;
        return true;
    }
    return foldCase(a) == foldCase(b);
}

}  // namespace plat
