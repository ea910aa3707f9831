// The lines of a comment file as the editor loads them, and the bytes it saves.
#include <gtest/gtest.h>

#include "core/commenttext.h"

namespace {

// CR LF counts as one line end, so "a\r\n\nb\r\rc\n\r\n" yields a, an empty line, b, an empty
// line, c and an empty line. A line end closes a line and opens no further one: "" gives no lines
// at all, "\r\n" gives a single empty one.
TEST(CommentText, LinesEndAtLfCrLfOrALoneCr) {
    struct Row {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // The last two rows fix how bytes become characters. C3 AF is valid UTF-8 and becomes one
    // character; EF before "v" is not, so that text is taken as one character per byte.
    const Row rows[] = {
        {.name = "empty", .bytes = "", .lines = {}},
        {.name = "CR LF", .bytes = "one\r\ntwo\r\n", .lines = {"one", "two"}},
        {.name = "no final line end", .bytes = "one\r\ntwo", .lines = {"one", "two"}},
        {.name = "LF", .bytes = "one\ntwo\n", .lines = {"one", "two"}},
        {.name = "lone CR", .bytes = "one\rtwo", .lines = {"one", "two"}},
        {.name = "mixed, empty lines kept", .bytes = "a\r\n\nb\r\rc\n\r\n", .lines = {"a", "", "b", "", "c", ""}},
        {.name = "only a line end", .bytes = "\r\n", .lines = {""}},
        {.name = "UTF-8", .bytes = "na\xC3\xAFve\r\n", .lines = {QString::fromUtf8("na\xC3\xAFve")}},
        {.name = "Latin-1 byte for byte", .bytes = "na\xEFve \xA3\r\n", .lines = {QString::fromLatin1("na\xEFve \xA3")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(core::CommentFileLines(r.bytes), r.lines);
    }
}

// Saving adds a CR LF even after a text that already ends in one, so "one\ntwo\n" loads again as
// three lines, the last one empty.
TEST(CommentText, SavedBytesHaveCrLfAndOneMoreAtTheEnd) {
    struct Row {
        QString text;
        QByteArray bytes;
    };
    const Row rows[] = {
        {.text = "", .bytes = "\r\n"},
        {.text = "one", .bytes = "one\r\n"},
        {.text = "one\ntwo\n", .bytes = "one\r\ntwo\r\n\r\n"},
        {.text = "a\r\nb\rc", .bytes = "a\r\nb\r\nc\r\n"},
        {.text = QString::fromUtf8("\xC2\xA3 5"), .bytes = "\xC2\xA3 5\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(core::CommentFileBytes(r.text), r.bytes);
    }
}

}  // namespace
