#include <gtest/gtest.h>

#include "platform/cmdline.h"

using plat::splitCrtLine;
using plat::splitTvndexinLine;
using Args = std::vector<std::string>;

namespace {

struct SplitCase {
    const char* line;
    Args expected;
};

class TvndexinSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TvndexinSplit, SplitsAsTvndexinDoes) {
    EXPECT_EQ(splitTvndexinLine(GetParam().line), GetParam().expected) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, TvndexinSplit,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"   \t ", {}},
        SplitCase{"a b", {"a", "b"}},
        SplitCase{"  a \t\t b  ", {"a", "b"}},
        // A quote ends the argument in progress and starts a quoted one.
        SplitCase{"ab\"cd ef\"gh", {"ab", "cd ef", "gh"}},
        SplitCase{"prog \"\" res", {"prog", "res"}},               // empty pair: no argument
        SplitCase{"a\\\"b", {"a\"b"}},                           // \" is a literal quote
        SplitCase{"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        SplitCase{"c:\\dir\\file x", {"c:\\dir\\file", "x"}},    // other backslashes ordinary
        SplitCase{"a b\rc d", {"a", "b"}},                       // carriage return ends the line
        SplitCase{"\"open to the end", {"open to the end"}},
        SplitCase{"\"tab\tinside\"", {"tab\tinside"}}));

// The shapes of the job command lines (after the program directory and "tvndexin ").
INSTANTIATE_TEST_SUITE_P(
    JobShapes, TvndexinSplit,
    ::testing::Values(
        // backup, several files, with comment: input file directly behind the closing quote
        SplitCase{"c:\\pkzip.exe\"-ex -z c:\\b.zip @c:\\tvn.tmp\"c:\\cmt.txt c:\\tolvane.res",
                  {"c:\\pkzip.exe", "-ex -z c:\\b.zip @c:\\tvn.tmp", "c:\\cmt.txt", "c:\\tolvane.res"}},
        // backup without comment: result file directly behind the quote
        SplitCase{"c:\\pkzip.exe\"-ex -smy c:\\b.zip c:\\src\\*.*\"c:\\tolvane.res",
                  {"c:\\pkzip.exe", "-ex -smy c:\\b.zip c:\\src\\*.*", "c:\\tolvane.res"}},
        // restore: blank before the quote, trailing blank kept inside
        SplitCase{"c:\\pkunzip.exe \"-d -n c:\\b.zip c:\\dest \" c:\\tolvane.res",
                  {"c:\\pkunzip.exe", "-d -n c:\\b.zip c:\\dest ", "c:\\tolvane.res"}},
        // listing with two blanks after the program
        SplitCase{"c:\\pkunzip  \"c:\\b.zip -@c:\\tvn.tmp \" c:\\tolvane.res",
                  {"c:\\pkunzip", "c:\\b.zip -@c:\\tvn.tmp ", "c:\\tolvane.res"}},
        // comment via ZIP2EXE-style destination "c:\ " (no backslash before the quote)
        SplitCase{"c:\\zip2exe.exe\"-j c:\\src\\b.zip c:\\ \"c:\\tolvane.res",
                  {"c:\\zip2exe.exe", "-j c:\\src\\b.zip c:\\ ", "c:\\tolvane.res"}},
        // a backslash right before the closing quote turns it into a literal quote
        SplitCase{"c:\\zip2exe.exe\"c:\\b.zip c:\\dest\\\"c:\\tolvane.res",
                  {"c:\\zip2exe.exe", "c:\\b.zip c:\\dest\"c:\\tolvane.res"}},
        // five or more: extra pieces stay separate arguments
        SplitCase{"c:\\lha.exe\"x c:\\a.lzh\" one two c:\\tolvane.res",
                  {"c:\\lha.exe", "x c:\\a.lzh", "one", "two", "c:\\tolvane.res"}}));

class CrtSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CrtSplit, SplitsAsTheCRunTimeDoes) {
    EXPECT_EQ(splitCrtLine(GetParam().line), GetParam().expected) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, CrtSplit,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"  \t ", {}},
        SplitCase{"-r c:\\a.zip c:\\src\\*.*", {"-r", "c:\\a.zip", "c:\\src\\*.*"}},
        SplitCase{"-s\"my pass\"", {"-smy pass"}},               // quote does not end the argument
        SplitCase{"a \"b c\" d", {"a", "b c", "d"}},
        SplitCase{"\"\"", {""}},                                  // alone: an empty argument
        SplitCase{"x \"\" y", {"x", "", "y"}},
        SplitCase{"a\"\"b", {"ab"}},                              // inside: nothing
        SplitCase{"a\\\"b", {"a\"b"}},                            // \" literal quote
        SplitCase{"a\\\\\"b c\"", {"a\\b c"}},                    // \\" = \ then quote toggles
        SplitCase{"a\\\\\\\"b", {"a\\\"b"}},                      // \\\" = \ and literal quote
        SplitCase{"c:\\dir\\ x", {"c:\\dir\\", "x"}},
        SplitCase{"\"c:\\my dir\\\\\"", {"c:\\my dir\\"}},
        SplitCase{"a\rb", {"a"}},
        SplitCase{"\"open end", {"open end"}}));

TEST(QuoteArgument, CrtQuotingRoundTrips) {
    const Args samples = {"plain", "", "two words", "tab\there", "quo\"te", "c:\\dir\\",
                          "c:\\my dir\\", "back\\\\\"slash", "-smy pass", "\"", "\\"};
    std::string line;
    for (const auto& a : samples) line += plat::quoteCrtArgument(a) + " ";
    EXPECT_EQ(splitCrtLine(line), samples) << line;
    EXPECT_EQ(plat::quoteCrtArgument("plain"), "plain");
}

TEST(QuoteArgument, TvndexinQuotingRoundTrips) {
    const Args samples = {"c:\\pkzip.exe", "-r c:\\a.zip c:\\src\\*.*", "say \"x\"", "c:\\r"};
    std::string line;
    for (const auto& a : samples) line += plat::quoteTvndexinArgument(a) + " ";
    EXPECT_EQ(splitTvndexinLine(line), samples) << line;
}

TEST(CrtFirstArgument, EndsBehindTheProgram) {
    std::string_view line = "  c:\\tolvane\\tvndexin c:\\pkzip.exe\"-a x\" c:\\tolvane.res";
    EXPECT_EQ(line.substr(plat::crtFirstArgumentEnd(line)), " c:\\pkzip.exe\"-a x\" c:\\tolvane.res");
    EXPECT_EQ(plat::crtFirstArgumentEnd("\"my prog\" x"), 9u);
    EXPECT_EQ(plat::crtFirstArgumentEnd("alone"), 5u);
}

}  // namespace
