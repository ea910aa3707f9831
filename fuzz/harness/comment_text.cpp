// The comment text decoder (a ZIP-comment file from anywhere: UTF-8 or Latin-1, any line ends),
// the editor's text back to bytes, and PKZIP's "-z" comment from a text.
#include "core/commenttext.h"
#include "dosprogs/zipfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = core::CommentFileLines(bytes);
    for (const QString& l : lines) FUZZ_CHECK(!l.contains(u'\r') && !l.contains(u'\n'));
    const QByteArray written = core::CommentFileBytes(lines.join(u'\n'));
    FUZZ_CHECK(written.endsWith("\r\n"));
    // What the editor writes reads back as the same lines (and one empty line for the CR LF
    // written after the whole text only when the text ended with an empty line).
    const QStringList back = core::CommentFileLines(written);
    FUZZ_CHECK(back.mid(0, lines.size()) == lines || lines.isEmpty());
    const std::string c = dosprogs::commentFromText(bytes.toStdString());
    FUZZ_CHECK(c.size() <= 65535);
    return 0;
}
