/*
 * Turns host file names from bytes into QString and back without losing bytes that are not UTF-8.
 * nameText() decodes valid sequences and stores each other byte as a lone low surrogate, 0xDC00
 * plus the byte; nameBytes() recognises those units and restores the byte. Valid text contains no
 * lone surrogates, so the two cannot be confused.
 */
#include "controls/hostnames.h"

namespace controls {

namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point, or 0.
int validSequence(std::string_view s, std::size_t i, char32_t* cp) {
    // The cast keeps bytes from 0x80 up positive where char is signed. The caller guarantees i <
    // s.size().
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    int len = 0;
    char32_t v = 0;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) len = 2, v = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) len = 3, v = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) len = 4, v = lead & 0x07;
    else return 0;
    // A sequence cut off by the end of the name is refused before its missing bytes are read.
    if (i + std::size_t(len) > s.size()) return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char c = b(i + std::size_t(k));
        if ((c & 0xC0) != 0x80) return 0;
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        v = (v << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not valid UTF-8.
    if ((len == 3 && v < 0x800) || (len == 4 && v < 0x10000) || v > 0x10FFFF ||
        (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

void appendUtf8(std::string* out, char32_t v) {
    if (v < 0x80) {
        out->push_back(char(v));
    } else if (v < 0x800) {
        out->push_back(char(0xC0 | (v >> 6)));
        out->push_back(char(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out->push_back(char(0xE0 | (v >> 12)));
        out->push_back(char(0x80 | ((v >> 6) & 0x3F)));
        out->push_back(char(0x80 | (v & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (v >> 18)));
        out->push_back(char(0x80 | ((v >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((v >> 6) & 0x3F)));
        out->push_back(char(0x80 | (v & 0x3F)));
    }
}

}  // namespace

QString nameText(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int len = validSequence(bytes, i, &cp);
        if (len == 0) {
            // Bytes below 0x80 are always valid, so the unit lies in 0xDC80 to 0xDCFF: byte E9
            // becomes 0xDCE9.
            out.append(QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i]))));
            // Only one byte is skipped, so in C3 41 the "A" is still decoded.
            ++i;
            continue;
        }
        out.append(QString::fromUcs4(&cp, 1));
        i += std::size_t(len);
    }
    return out;
}

std::string nameBytes(const QString& text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Pairs are tested first: U+10080 is D800 DC80, and its second half would otherwise pass
        // for a stored byte.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(&out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(char(u - 0xDC00));   // a byte that was not UTF-8
        } else if (QChar::isSurrogate(u)) {
            // Any other lone surrogate has no UTF-8 form and stands for no byte.
            out.push_back('?');
        } else {
            appendUtf8(&out, u);
        }
    }
    return out;
}

}  // namespace controls
