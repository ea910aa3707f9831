#pragma once
// The bytes of a ZIP-comment text file and the editor's text, both ways.
//
// A file may come from anywhere: its lines end at LF, CR LF or a lone CR, and it is read as
// UTF-8 when it is valid UTF-8, else as Windows ANSI text (code page 1252: the euro sign, curly
// quotes and the like at 0x80 to 0x9F, Latin-1 elsewhere).
// The editor writes what PKZIP expects of a comment: CR LF line ends, UTF-8, and one CR LF more
// at the end of the whole text.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// What a ZIP archive can hold as its comment; PKZIP cuts a longer text.
inline constexpr int kZipCommentLimit = 65535;

// The lines of a file, without their line ends; a last line without a line end counts, an
// empty file has none.
QStringList CommentFileLines(const QByteArray& bytes);

// The editor's text (lines joined by "\n"; a CR LF or lone CR in it counts as one line end)
// as the file holds it: every line end CR LF, then a CR LF after the whole text.
QByteArray CommentFileBytes(const QString& editorText);

}  // namespace core
