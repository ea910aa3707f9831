// The pure pieces of the archive tools: command lines as whole strings, the reading of listing
// lines, the counters and the "+"/"-" rule.
#include <gtest/gtest.h>

#include "archtools/partial_restore.h"
#include "archtools/delete_members.h"
#include "archtools/jobs.h"
#include "archtools/memberlist.h"
#include "archtools/memberlistbox.h"
#include "core/jobs.h"
#include "core/state.h"

using namespace archtools;

namespace {

// Builds job specifications with the archive tools' own functions and compares the resulting
// TVNDEXIN command lines with whole literals, so that a lost blank or quote shows up. The command
// tests share the program settings, which hold the tool directories and are reset around each
// test. The remaining tests call plain functions for listing text, display names, counters and
// extensions, and need no set-up. The helper here fixes the program directory at c:\tolvane\,
// which is why each expected line starts with it.
QString line(const core::JobSpec& spec) { return core::TvndexinCommandLine("c:\\tolvane\\", spec); }

// The base that the extraction cases modify. toSubdirs is left at its default, which is on: the
// case that changes nothing expects "-d".
RestoreOptions opts() {
    RestoreOptions o;
    o.sourceDir = "c:\\arch";
    o.archiveName = "b.zip";
    o.destinationDir = "c:\\dest";
    return o;
}

class ArchCommands : public ::testing::Test {
protected:
    // Reset before as well as after, because the job functions read the tool directories from the
    // global settings and an earlier change would alter the expected lines.
    void SetUp() override { core::ResetProgramState(); }
    void TearDown() override { core::ResetProgramState(); }
};

}  // namespace

TEST_F(ArchCommands, ListingLines) {
    struct Case { QString dir, name, expected; };
    // The separator is added only where it is missing: "c:\arch" gets a backslash before the name,
    // "c:\" does not. A path with a blank is wrapped in escaped quotes, since it already sits
    // inside a quoted argument.
    const Case cases[] = {
        {"c:\\arch", "backup.zip",
         R"(c:\tolvane\tvndexin c:\pkunzip.exe "c:\arch\backup.zip -@c:\tvn.tmp" c:\tolvane.res)"},
        {"c:\\", "backup.zip",
         R"(c:\tolvane\tvndexin c:\pkunzip.exe "c:\backup.zip -@c:\tvn.tmp" c:\tolvane.res)"},
        {"d:\\my files", "my backup.zip",
         R"(c:\tolvane\tvndexin c:\pkunzip.exe "\"d:\my files\my backup.zip\" -@c:\tvn.tmp" c:\tolvane.res)"},
    };
    for (const Case& c : cases) EXPECT_EQ(line(restoreListingJob(c.dir, c.name)), c.expected) << c.name.toStdString();

    // Listing for the deletion dialog: two blanks behind "pkunzip", a blank at each end of " -@c:\tvn.tmp ".
    EXPECT_EQ(line(deleteListingJob("c:\\arch", "b.zip")),
              R"(c:\tolvane\tvndexin c:\pkunzip  "c:\arch\b.zip -@c:\tvn.tmp " c:\tolvane.res)");
    // Changed only after the first deletion listing was checked, so both the reset setting, which
    // gives c:\pkunzip, and a configured directory are covered.
    core::G().settings.pkunzipDir = "c:\\tools\\";
    EXPECT_EQ(line(deleteListingJob("c:\\", "b.zip")),
              R"(c:\tolvane\tvndexin c:\tools\pkunzip  "c:\b.zip -@c:\tvn.tmp " c:\tolvane.res)");
}

TEST_F(ArchCommands, ExtractionLines) {
    struct Case { const char* what; void (*set)(RestoreOptions&); QString expected; };
    // Subdirectories and overwriting share one switch, "-do", when both are on. The others follow
    // in a fixed order: newer, password, sort.
    const Case cases[] = {
        {"subdirectories (the panel's default)", [](RestoreOptions&) {},
         R"(c:\tolvane\tvndexin c:\pkunzip.exe " -d c:\arch\b.zip c:\dest\ @c:\tvn2.tmp " c:\tolvane.res)"},
        {"nothing checked", [](RestoreOptions& o) { o.toSubdirs = false; },
         R"(c:\tolvane\tvndexin c:\pkunzip.exe " c:\arch\b.zip c:\dest\ @c:\tvn2.tmp " c:\tolvane.res)"},
        {"overwrite without subdirectories", [](RestoreOptions& o) { o.toSubdirs = false; o.overwrite = true; },
         R"(c:\tolvane\tvndexin c:\pkunzip.exe " -o c:\arch\b.zip c:\dest\ @c:\tvn2.tmp " c:\tolvane.res)"},
        {"overwrite with subdirectories", [](RestoreOptions& o) { o.overwrite = true; },
         R"(c:\tolvane\tvndexin c:\pkunzip.exe " -do c:\arch\b.zip c:\dest\ @c:\tvn2.tmp " c:\tolvane.res)"},
        {"newer, password, sort in this order",
         [](RestoreOptions& o) { o.onlyNewer = true; o.password = "geheim"; o.sort = SortOrder::Date; },
         R"(c:\tolvane\tvndexin c:\pkunzip.exe " -d -n -sgeheim -ed c:\arch\b.zip c:\dest\ @c:\tvn2.tmp " c:\tolvane.res)"},
        {"directories already ending in a backslash",
         [](RestoreOptions& o) { o.sourceDir = "c:\\"; o.destinationDir = "d:\\"; },
         R"(c:\tolvane\tvndexin c:\pkunzip.exe " -d c:\b.zip d:\ @c:\tvn2.tmp " c:\tolvane.res)"},
        {"blanks in names and password",
         [](RestoreOptions& o) {
             // The destination gets a closing backslash, which then stands right before an escaped
             // quote. It is doubled there so that it stays a backslash and does not join the
             // quote's own escape.
             o.sourceDir = "c:\\my arch"; o.archiveName = "a b.zip"; o.destinationDir = "c:\\my dest";
             o.password = "my pass";
         },
         R"(c:\tolvane\tvndexin c:\pkunzip.exe " -d -s\"my pass\" \"c:\my arch\a b.zip\" \"c:\my dest\\\" @c:\tvn2.tmp " c:\tolvane.res)"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new copy, so options set by one case cannot leak into the next.
        RestoreOptions o = opts();
        c.set(o);
        EXPECT_EQ(line(restoreExtractJob(o)), c.expected) << c.what;
    }
}

TEST_F(ArchCommands, DeletionLines) {
    EXPECT_EQ(line(deleteMembersJob("c:\\arch", "b.zip", "")),
              R"(c:\tolvane\tvndexin c:\pkzip.exe" -d c:\arch\b.zip @c:\tvn2.tmp" c:\tolvane.res)");
    // The password right after the opening quote.
    EXPECT_EQ(line(deleteMembersJob("c:\\arch\\", "b.zip", "Se7")),
              R"(c:\tolvane\tvndexin c:\pkzip.exe" -sSe7 -d c:\arch\b.zip @c:\tvn2.tmp" c:\tolvane.res)");
    core::G().settings.pkzipDir = "c:\\pk\\";
    // The password switch stays outside the quotes, "-s\"a b\"", so that switch and value still
    // form one argument.
    EXPECT_EQ(line(deleteMembersJob("d:\\old files", "x y.zip", "a b")),
              R"(c:\tolvane\tvndexin c:\pk\pkzip.exe" -s\"a b\" -d \"d:\old files\x y.zip\" @c:\tvn2.tmp" c:\tolvane.res)");
}

TEST(ArchListingLines, WholeLinesInFileOrder) {
    using V = std::vector<std::string>;
    // The optional keeps two results apart: empty text has no lines at all, while a lone line end
    // gives one line that is empty.
    struct Case { std::string text; std::optional<V> lines; };
    // LF ends a line, and a CR directly before it is dropped. A CR elsewhere belongs to the name,
    // so "carriage\rreturn" stays one line.
    const Case cases[] = {
        {.text = "", .lines = std::nullopt},                                   // no line: nothing
        {.text = "A.TXT\r\n", .lines = V{"A.TXT"}},                            // one line
        {.text = "A.TXT",
         .lines = V{"A.TXT"}},                                // last line without line end
        {.text = "\r\n", .lines = V{""}},                                      // one empty line
        {.text = "a,b.txt\r\nc d.txt\r\n",
         .lines = V{"a,b.txt", "c d.txt"}},  // a comma never splits
        {.text = "dir/sub/x.c\r\n\"q\".txt\r\n", .lines = V{"dir/sub/x.c", "\"q\".txt"}},
        {.text = "one\ntwo\r\n\r\nthree", .lines = V{"one", "two", "", "three"}},
        {.text = "carriage\rreturn\r\n", .lines = V{"carriage\rreturn"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitListingLines(c.text), c.lines) << c.text;
}

TEST(ArchListingLines, DisplayKeepsEveryByte) {
    // Bytes that are valid UTF-8 are decoded as such. Otherwise each byte becomes the Latin-1
    // character of the same value, so no byte is lost.
    EXPECT_EQ(displayName("k\xC3\xA4se.txt"), QString::fromUtf8("k\xC3\xA4se.txt"));
    EXPECT_EQ(displayName("k\xE4se.txt"), QString::fromLatin1("k\xE4se.txt"));   // not UTF-8
}

TEST(ArchCounters, Texts) {
    // Form23 has a separate singular for one file, while Form30 uses "file(s)" for each number.
    EXPECT_EQ(Form23::counterText(0), "0 files selected.");
    EXPECT_EQ(Form23::counterText(1), "1 file selected.");
    EXPECT_EQ(Form23::counterText(12), "12 files selected.");
    EXPECT_EQ(Form30::counterText(0), "0 file(s) selected.");
    EXPECT_EQ(Form30::counterText(1), "1 file(s) selected.");
    EXPECT_EQ(Form30::counterText(7), "7 file(s) selected.");
}

TEST(ArchExtensionRule, LastThreeCharactersInCapitals) {
    // The second argument is expected in capitals already; the entry is folded to capitals before
    // comparing.
    struct Case { QString entry, upper; bool match; };
    // The last three characters count, with no regard to the dot: "A.TX" yields ".TX" and so does
    // not match "TX", while "FILE.HTML" yields "TML".
    const Case cases[] = {
        {.entry = "README.TXT", .upper = "TXT", .match = true},
        {.entry = "DIR/SUB/A.TXT", .upper = "TXT", .match = true},
        {.entry = "readme.txt", .upper = "TXT", .match = true},      // Linux names keep their case
        {.entry = "Photo.Jpg", .upper = "JPG", .match = true},
        {.entry = "A.TX", .upper = "TX",
         .match = false},            // exactly three characters are compared
        {.entry = "A.TX", .upper = ".TX", .match = true},
        {.entry = "TXT", .upper = "TXT", .match = true},
        {.entry = "AB", .upper = "AB",
         .match = true},               // shorter entries are compared whole
        {.entry = "FILE.HTML", .upper = "TML", .match = true},
    };
    for (const Case& c : cases) EXPECT_EQ(extensionMatches(c.entry, c.upper), c.match) << c.entry.toStdString();
}
