// The saved-list file: its lines, the reading rules and the name rule.
#include <gtest/gtest.h>

#include "selection/savedlist.h"

// Each entry ends in CR LF and one empty line closes the list, so three entries give four line
// ends. Reading must then return true with the same entries in order.
TEST(SavedListFormat, ThreeEntriesGiveFourLinesAndReadBack) {
    QStringList entries = {"c:\\doc\\*.txt", "d:\\work\\report.doc", "c:\\autoexec.bat"};
    QByteArray file = selection::formatSavedList(entries);
    EXPECT_EQ(file, "c:\\doc\\*.txt\r\nd:\\work\\report.doc\r\nc:\\autoexec.bat\r\n\r\n");
    QStringList back;
    EXPECT_TRUE(selection::readSavedListItems(file, &back));
    EXPECT_EQ(back, entries);
}

TEST(SavedListFormat, ReadingRules) {
    // `complete` is the expected return value, true when an empty line ended the list. The items
    // read so far are expected either way, so "a\r\nb" gives both and false. In the last row
    // leading blanks go, quotes keep a comma and a bare comma splits, so three lines give four
    // items.
    struct Case { QByteArray file; QStringList items; bool complete; };
    const Case cases[] = {
        {.file = "a\r\nb\r\n\r\n", .items = {"a", "b"}, .complete = true},
        {.file = "a\r\nb\r\n", .items = {"a", "b"},
         .complete = false},            // no closing empty line: runs past the end
        {.file = "a\r\nb", .items = {"a", "b"}, .complete = false},
        {.file = "", .items = {}, .complete = false},
        {.file = "\r\n", .items = {}, .complete = true},
        {.file = "a\r\n\r\nb\r\n\r\n", .items = {"a"},
         .complete = true},          // an empty entry ends the list
        {.file = "  a\r\n\"b,c\"\r\nd,e\r\n\r\n", .items = {"a", "b,c", "d", "e"},
         .complete = true},
    };
    for (const auto& c : cases) {
        QStringList items;
        EXPECT_EQ(selection::readSavedListItems(c.file, &items), c.complete) << c.file.toStdString();
        EXPECT_EQ(items, c.items) << c.file.toStdString();
    }
}

// By the reading rules a bare "c:\a,b.txt" would split in two and " c:\lead.txt" would lose its
// blank, so the writer has to protect such entries.
TEST(SavedListFormat, EntriesWithCommasOrLeadingBlanksSurvive) {
    QStringList entries = {"c:\\a,b.txt", " c:\\lead.txt", "c:\\dir with blanks\\x.txt"};
    QStringList back;
    EXPECT_TRUE(selection::readSavedListItems(selection::formatSavedList(entries), &back));
    EXPECT_EQ(back, entries);
}

TEST(SavedListFormat, NameRule) {
    struct Case { const char* name; bool ok; };
    // The last three characters decide and their case must not be mixed; no dot is needed, so
    // "listsav" passes and "mylist.Sav" fails.
    const Case cases[] = {
        {.name = "MYLIST.SAV", .ok = true}, {.name = "mylist.sav", .ok = true}, {.name = ".sav",
         .ok = true}, {.name = "sav", .ok = true},
        {.name = "listsav", .ok = true},    {.name = "mylist.Sav",
         .ok = false}, {.name = "mylist.sAV", .ok = false}, {.name = "mylist.txt", .ok = false},
        {.name = "mylist.sav ", .ok = false}, {.name = "av", .ok = false},       {.name = "",
         .ok = false},
    };
    for (const auto& c : cases) EXPECT_EQ(selection::isSavedListName(c.name), c.ok) << c.name;
}
