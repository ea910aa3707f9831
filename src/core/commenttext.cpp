#include "core/commenttext.h"

#include <QStringDecoder>

namespace core {

namespace {

// Windows ANSI (code page 1252) at 0x80 to 0x9F, where it differs from Latin-1; the five
// bytes it leaves undefined keep their Latin-1 meaning, as Windows reads them.
constexpr char16_t kAnsi80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    text.clear();
    text.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text += QChar(u >= 0x80 && u < 0xA0 ? kAnsi80[u - 0x80] : char16_t(u));
    }
    return text;
}

}  // namespace

QStringList CommentFileLines(const QByteArray& bytes) {
    const QString text = decode(bytes);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            // Steps over the LF of a CR LF, which would otherwise add an empty line.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

QByteArray CommentFileBytes(const QString& editorText) {
    QString text = editorText;
    // CR LF has to go first: replacing lone CRs before it would turn each pair into two line ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return (text + QLatin1String("\r\n")).toUtf8();
}

}  // namespace core
