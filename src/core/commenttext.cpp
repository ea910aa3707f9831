/*
 * Converts a comment file's bytes to lines and the editor's text back to bytes, evening out mixed
 * line ends both ways.
 */
#include "core/commenttext.h"

#include <QStringDecoder>

namespace core {

namespace {

QString decode(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error, so such a file falls back to Latin-1
    // too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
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
