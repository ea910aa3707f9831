// The lines of a comment file as the editor loads them, and the bytes it saves.
#include <gtest/gtest.h>

#include "core/commenttext.h"

namespace {

TEST(CommentText, LinesEndAtLfCrLfOrALoneCr) {
    struct Row {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // In the mixed row a CR LF counts as one line end and any other CR or LF as one each, so a,
    // empty, b, empty, c, empty come out. A final line end closes its line and adds no further
    // one. Bytes that are not valid UTF-8, such as \xEF followed by "ve", make the text be read as
    // Windows ANSI.
    const Row rows[] = {
        {.name = "empty", .bytes = "", .lines = {}},
        {.name = "CR LF", .bytes = "one\r\ntwo\r\n", .lines = {"one", "two"}},
        {.name = "no final line end", .bytes = "one\r\ntwo", .lines = {"one", "two"}},
        {.name = "LF", .bytes = "one\ntwo\n", .lines = {"one", "two"}},
        {.name = "lone CR", .bytes = "one\rtwo", .lines = {"one", "two"}},
        {.name = "mixed, empty lines kept", .bytes = "a\r\n\nb\r\rc\n\r\n", .lines = {"a", "", "b", "", "c", ""}},
        {.name = "only a line end", .bytes = "\r\n", .lines = {""}},
        {.name = "UTF-8", .bytes = "na\xC3\xAFve\r\n", .lines = {QString::fromUtf8("na\xC3\xAFve")}},
        {.name = "Windows ANSI, Latin-1 part", .bytes = "na\xEFve \xA3\r\n", .lines = {QString::fromLatin1("na\xEFve \xA3")}},
        // Windows ANSI's 0x80 to 0x9F are letters and signs, not control characters; the five
        // it leaves undefined stay as they are.
        {.name = "Windows ANSI, 0x80 to 0x9F",
         .bytes = "\x80 5, \x84quoted\x93 \x91it\x92s\x85 \x99 \x8A\x9F \x81\x8D\x8F\x90\x9D\r\n",
         .lines = {QString::fromUtf8("\xE2\x82\xAC 5, \xE2\x80\x9Equoted\xE2\x80\x9C \xE2\x80\x98it\xE2\x80\x99s"
                                     "\xE2\x80\xA6 \xE2\x84\xA2 \xC5\xA0\xC5\xB8 \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(core::CommentFileLines(r.bytes), r.lines);
    }
}

TEST(CommentText, SavedBytesHaveCrLfAndOneMoreAtTheEnd) {
    struct Row {
        QString text;
        QByteArray bytes;
    };
    // CR LF, LF and a lone CR are each written as CR LF, and then one more is added whatever the
    // text ends with. "one" gains its line end, "one\ntwo\n" ends in two of them, and an empty
    // text still gives two bytes. Text is saved as UTF-8.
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
