// The settings file's text: the 23-line layout, the free-format reading and the writer's quoting.
#include <gtest/gtest.h>

#include <QByteArrayList>

#include "core/freeformat.h"
#include "config/settingsfile.h"

using core::Settings;

namespace {

// Gives no two text fields the same value, so a writer or reader that swaps two of them fails a
// comparison. Several tests below search the formatted file for literals such as "c:\pkzip\" or "
// 4 ". QByteArray::replace does nothing when its pattern is absent, so changing a value here can
// leave those edits without effect.
core::Settings sample() {
    core::Settings v;
    v.pkzipDir = "c:\\pkzip\\";
    v.pkunzipDir = "d:\\tools\\unzip\\";
    v.pkzipfixDir = "c:\\fix\\";
    v.zip2exeDir = "c:\\z2e\\";
    v.lhaDir = "c:\\lha\\";
    v.arjDir = "c:\\arj\\";
    v.zipCommentDir = "c:\\comments";
    v.compression = 4;
    v.fullScreen = 1;
    v.helpLine = 0;
    for (int i = 0; i < config::kViewerCount; ++i) v.viewers[i] = QString("view%1.exe").arg(i);
    v.viewers[8] = "LST";
    v.editor = "c:\\edit\\myedit.exe /w";
    return v;
}

// Splits on LF only, so each returned line keeps its CR and the expected strings end in \r. A file
// ending in a line break yields one empty last piece, which is dropped before callers count the
// lines.
QList<QByteArray> lines(const QByteArray& file) {
    QList<QByteArray> l = file.split('\n');
    EXPECT_TRUE(l.last().isEmpty()) << "file must end with a line break";
    l.removeLast();
    return l;
}

}  // namespace

TEST(SettingsFormat, WritesExactly23CrLfLinesInOrder) {
    QByteArray file = config::formatSettings(sample());
    QList<QByteArray> l = lines(file);
    ASSERT_EQ(l.size(), 23);
    for (const auto& line : l) ASSERT_TRUE(line.endsWith('\r')) << line.toStdString();
    // Each of the 23 lines already ends in a CR, so a total of 23 leaves none inside a value.
    EXPECT_EQ(file.count('\r'), 23);
    EXPECT_EQ(l[0], "Tolvane v3.0\r");
    EXPECT_EQ(l[1], "c:\\pkzip\\\r");
    EXPECT_EQ(l[2], "d:\\tools\\unzip\\\r");
    EXPECT_EQ(l[3], "c:\\fix\\\r");
    EXPECT_EQ(l[4], "c:\\z2e\\\r");
    EXPECT_EQ(l[5], "c:\\lha\\\r");
    EXPECT_EQ(l[6], "c:\\arj\\\r");
    EXPECT_EQ(l[7], "c:\\comments\r");
    EXPECT_EQ(l[8], " 4 \r");
    EXPECT_EQ(l[9], " 1 \r");
    EXPECT_EQ(l[10], " 0 \r");
    EXPECT_EQ(l[11], "view0.exe\r");
    // The viewers start at index 11, so viewers[8] lands at 11 + 8 = 19 and the last one,
    // viewers[10], at 21, just before the editor.
    EXPECT_EQ(l[19], "LST\r");
    EXPECT_EQ(l[21], "view10.exe\r");
    EXPECT_EQ(l[22], "c:\\edit\\myedit.exe /w\r");
}

TEST(SettingsFormat, DefaultsWriteTheInitialViewerTable) {
    QList<QByteArray> l = lines(config::formatSettings(core::Settings()));
    ASSERT_EQ(l.size(), 23);
    EXPECT_EQ(l[8], " 3 \r");
    EXPECT_EQ(l[11], "Notepad.exe\r");
    EXPECT_EQ(l[13], "PBrush.exe\r");
    // The first character is outside ASCII, so this also pins the file's encoding to UTF-8.
    EXPECT_EQ(l[19], QString::fromUtf8("\u00A3$@\r").toUtf8());
    EXPECT_EQ(l[20], "Winhelp.exe\r");
    EXPECT_EQ(l[21], "Mplayer.exe\r");
    EXPECT_EQ(l[22], "internal\r");
}

TEST(SettingsFormat, RoundTripGivesBackEveryValue) {
    core::Settings v = sample();
    auto back = config::parseSettings(config::formatSettings(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, v);
    auto defaults = config::parseSettings(config::formatSettings(core::Settings()));
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(*defaults, core::Settings());
}

TEST(SettingsFormat, ValuesTheReaderWouldCutAreQuotedAndSurvive) {
    core::Settings v = sample();
    v.editor = "c:\\ed.exe /opt=a,b";
    v.viewers[0] = " leading blank.exe";
    v.pkzipDir = "d:\\my dir\\";      // blanks inside need no quotes
    // Checked only through the round trip at the end, not by its written line.
    v.viewers[4] = "trailing blank ";
    v.zipCommentDir = "";
    QByteArray file = config::formatSettings(v);
    QList<QByteArray> l = lines(file);
    ASSERT_EQ(l.size(), 23);
    EXPECT_EQ(l[22], "\"c:\\ed.exe /opt=a,b\"\r");
    EXPECT_EQ(l[11], "\" leading blank.exe\"\r");
    EXPECT_EQ(l[1], "d:\\my dir\\\r");
    // An empty value is a bare line break without quotes, and still reads back as empty.
    EXPECT_EQ(l[7], "\r");
    auto back = config::parseSettings(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, v);
}

// Double quotes in a value: a value that begins with one (an outside editor in a directory with
// blanks) or holds one together with a comma comes back unchanged; one in the middle of a
// plain value is written as it is.
TEST(SettingsFormat, ValuesWithDoubleQuotesSurvive) {
    // In a quoted value each inner double quote is doubled: a value of one quote becomes four, the
    // opening one, the doubled pair and the closing one. Without a comma or a quote at the start,
    // as in the third case, nothing is doubled.
    struct Case {
        QString value;
        QByteArray line;   // as written
    };
    const Case cases[] = {
        {.value = "\"d:\\My Tools\\edit.exe\" %1", .line = "\"\"\"d:\\My Tools\\edit.exe\"\" %1\""},
        {.value = "c:\\ed.exe \"a,b\"", .line = "\"c:\\ed.exe \"\"a,b\"\"\""},
        {.value = "c:\\ed.exe \"x\"", .line = "c:\\ed.exe \"x\""},
        {.value = "\"", .line = "\"\"\"\""},
    };
    for (const Case& c : cases) {
        core::Settings v = sample();
        v.editor = c.value;
        const QByteArray file = config::formatSettings(v);
        EXPECT_EQ(lines(file)[22], c.line + "\r") << c.value.toStdString();
        auto back = config::parseSettings(file);
        ASSERT_TRUE(back.has_value()) << c.value.toStdString();
        EXPECT_EQ(back->editor, c.value);
    }
}

TEST(SettingsFormat, ReaderFollowsTheFreeFormatRules) {
    core::Settings expected = sample();
    QByteArray file = config::formatSettings(expected);
    // Blanks before values, numbers without their blanks, a quoted value with text behind the
    // closing quote, LF-only line ends.
    file.replace("c:\\pkzip\\\r\n", "   c:\\pkzip\\\r\n");
    file.replace(" 4 \r\n", "4\r\n");
    file.replace("c:\\arj\\\r\n", "\"c:\\arj\\\" ignored\r\n");
    // Has to come last: the patterns above contain \r\n and would match nothing once the line ends
    // are LF only.
    file.replace("\r\n", "\n");
    auto back = config::parseSettings(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, expected);
}

TEST(SettingsFormat, CommaSplitsValuesAndShortFilesAreRefused) {
    // An unquoted comma ends a value: the rest becomes the next value, so the last value falls
    // off the end of the file.
    QByteArray file = config::formatSettings(sample());
    QByteArray withComma = file;
    withComma.replace("c:\\pkzip\\", "c:\\pk,zip\\");
    // The 23 lines now hold 24 values. Each value after the split moves down one field, so the
    // compression field meets "c:\comments"; the parse still succeeds, because enough values are
    // present.
    auto shifted = config::parseSettings(withComma);
    ASSERT_TRUE(shifted.has_value());
    EXPECT_EQ(shifted->pkzipDir, "c:\\pk");
    EXPECT_EQ(shifted->pkunzipDir, "zip\\");

    // A file cut anywhere before the last value is the first-run case.
    QList<QByteArray> l = file.split('\n');
    // 0 is an empty file, 1 has the heading alone, 8 stops before the numbers, 11 before the
    // viewers, and 22 lacks just the editor.
    for (int keep : {0, 1, 8, 11, 22}) {
        QByteArray cut = l.mid(0, keep).join('\n');
        EXPECT_FALSE(config::parseSettings(cut).has_value()) << keep << " lines";
    }
    // The last line without its line break still counts.
    QByteArray noFinalBreak = file.left(file.size() - 2);
    EXPECT_TRUE(config::parseSettings(noFinalBreak).has_value());
    EXPECT_FALSE(config::parseSettings(QByteArray()).has_value());
}

// Text without leading digits reads as 0, and "7x" as 7, but a number outside -32768 to 32767
// gives no value at all, so callers can tell it from a real 0.
TEST(SettingsFormat, NumbersAreSixteenBitIntegers) {
    struct Case { const char* item; std::optional<int> value; };
    const Case cases[] = {
        {.item = " 3 ", .value = 3}, {.item = "3", .value = 3}, {.item = "",
         .value = 0}, {.item = "  ", .value = 0}, {.item = "-1", .value = -1}, {.item = "+2",
         .value = 2}, {.item = "7x", .value = 7},
        {.item = "x", .value = 0}, {.item = "32767", .value = 32767}, {.item = "-32768",
         .value = -32768}, {.item = "32768", .value = std::nullopt},
        {.item = "99999999999999", .value = std::nullopt},
    };
    for (const auto& c : cases) {
        // The added line break makes the "" case an empty line, not the end of the input.
        core::FreeFormatReader in(QByteArray(c.item) + "\r\n");
        EXPECT_EQ(in.nextInteger(), c.value) << '"' << c.item << '"';
    }
    EXPECT_EQ(core::freeFormatNumber(3), " 3 ");
    EXPECT_EQ(core::freeFormatNumber(0), " 0 ");
    // The minus sign takes the place of the leading blank; the trailing blank stays.
    EXPECT_EQ(core::freeFormatNumber(-2), "-2 ");
}

TEST(FreeFormatReader, ItemsAndDelimiters) {
    // Commas and line breaks both end an item, and the empty line counts as an empty one. Blanks
    // before the opening quote and the z behind the closing one are dropped, while the comma
    // inside the quotes is kept. A quote left open ends with its line, and the last item keeps its
    // trailing blank.
    core::FreeFormatReader in("a,b\r\n\r\n  \"x, y\"z,last\r\n\"open\r\ntail ");
    const char* expected[] = {"a", "b", "", "x, y", "last", "open", "tail "};
    for (const char* e : expected) {
        auto item = in.nextText();
        ASSERT_TRUE(item.has_value()) << e;
        EXPECT_EQ(*item, QString(e));
    }
    // The end of the input gives no value, unlike the empty item above, which is how a short file
    // can be told from one with empty lines.
    EXPECT_FALSE(in.nextText().has_value());
}
