// Restoring whole archives: the PKUNZIP, ARJ and LHA command lines byte for byte, what the DOS
// program finally receives, every row of the three exit tables driven by a stand-in archiver
// that ends with a chosen code, and the questions.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/jobs.h"
#include "core/restorejob.h"
#include "core/state.h"
#include "platform/cmdline.h"
#include "platform/prefix.h"
#include "support/scripted_msgbox.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using core::ZipSort;

namespace {

// Shared by the ZIP and the ARJ/LHA command-line tests through two aliases, which gives them
// separate suite names. No prefix is made, because these tests compose text and start nothing.
class StateReset : public ::testing::Test {
protected:
    void SetUp() override {
        core::ResetProgramState();
        // The command lines take TVNDEXIN's directory from here, so it has to be set again after
        // each reset.
        core::G().programDir = QStringLiteral("c:\\tolvane\\");
    }
    void TearDown() override { core::ResetProgramState(); }
};

// --- ZIP -----------------------------------------------------------------------------------

using ZipCommandLine = StateReset;

// The options left alone keep their defaults: subdirectories are restored, nothing is overwritten,
// and there is neither a password nor a sort order. That is why the first case shows just -d.
core::RestoreOptions zipOptions() {
    core::RestoreOptions o;
    o.sourceDir = QStringLiteral("c:\\arc");
    o.archiveName = QStringLiteral("a.zip");
    o.destinationDir = QStringLiteral("c:\\dest");
    return o;
}

TEST_F(ZipCommandLine, OptionCombinations) {
    struct Case {
        const char* what;
        void (*change)(core::RestoreOptions&);
        const char* line;
    };
    const Case cases[] = {
        {.what = "initial state, no password", .change = [](core::RestoreOptions&) {},
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {.what = "no subdirectories",
         .change = [](core::RestoreOptions& o) { o.toSubdirs = false; },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {.what = "overwrite without subdirectories",
         .change = [](core::RestoreOptions& o) { o.toSubdirs = false; o.overwrite = true; },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -o c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {.what = "overwrite with subdirectories",
         .change = [](core::RestoreOptions& o) { o.overwrite = true; },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -do c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {.what = "newer, password, sort in this order",
         .change = [](core::RestoreOptions& o) {
             // Set in this order, but the line has its own fixed one: -d, -n, the password, then
             // the sort switch.
             o.onlyNewer = true;
             o.password = QStringLiteral("secret");
             o.sort = ZipSort::Checksum;
         },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d -n -ssecret -ec c:\\arc\\a.zip c:\\dest\\ \" "
         "c:\\tolvane.res"},
        {.what = "directories already ending in a backslash",
         .change = [](core::RestoreOptions& o) {
             // Both directories already end in a backslash, and the line must not show a second
             // one.
             o.sourceDir = QStringLiteral("a:\\");
             o.destinationDir = QStringLiteral("c:\\");
         },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d a:\\a.zip c:\\ \" c:\\tolvane.res"},
        {.what = "password with a blank is quoted like a name",
         .change = [](core::RestoreOptions& o) { o.password = QStringLiteral("my pass"); },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d -s\\\"my pass\\\" c:\\arc\\a.zip c:\\dest\\ \" "
         "c:\\tolvane.res"},
        {.what = "names with blanks",
         .change = [](core::RestoreOptions& o) {
             o.sourceDir = QStringLiteral("c:\\My Files");
             o.archiveName = QStringLiteral("old one.zip");
             // In the expected line this name ends in three backslashes and a quote. The last
             // backslash escapes the quote for TVNDEXIN; the other two are the directory's own
             // closing backslash, doubled because the C run-time split would otherwise take a
             // single one as escaping the quote.
             o.destinationDir = QStringLiteral("c:\\new dir\\");
         },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d \\\"c:\\My Files\\old one.zip\\\" "
         "\\\"c:\\new dir\\\\\\\" \" c:\\tolvane.res"},
        {.what = "empty archive name is passed on",
         .change = [](core::RestoreOptions& o) { o.archiveName.clear(); },
         .line = "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d c:\\arc\\ c:\\dest\\ \" c:\\tolvane.res"},
    };
    for (const Case& c : cases) {
        // Starts over for each case, since change() works on the options in place.
        core::RestoreOptions o = zipOptions();
        c.change(o);
        EXPECT_EQ(core::TvndexinCommandLine(core::ZipRestoreJob(o)), QString::fromUtf8(c.line))
            << c.what;
    }
    // The configured PKUNZIP directory is put in front of the program name.
    core::G().settings.pkunzipDir = QStringLiteral("d:\\tools\\");
    // The directory is joined as it stands, so the setting has to bring its own closing backslash.
    // With nothing configured, the cases above got c:\.
    EXPECT_TRUE(core::TvndexinCommandLine(core::ZipRestoreJob(zipOptions()))
                    .startsWith("c:\\tolvane\\tvndexin d:\\tools\\pkunzip.exe \""));
}

TEST_F(ZipCommandLine, SortSwitches) {
    // Each switch carries its leading blank, so None can be an empty string and still be put
    // between the other arguments without leaving a double blank.
    const std::pair<ZipSort, const char*> cases[] = {
        {ZipSort::None, ""},        {ZipSort::Percentage, " -ep"}, {ZipSort::Size, " -es"},
        {ZipSort::Name, " -en"},    {ZipSort::Extension, " -ee"},  {ZipSort::Date, " -ed"},
        {ZipSort::Checksum, " -ec"},
    };
    for (const auto& [sort, sw] : cases) EXPECT_EQ(core::ZipSortSwitch(sort), QString(sw));
}

// What the DOS program finally sees: the launcher hands TVNDEXIN the rest of the line, TVNDEXIN
// splits it by its rule, the DOS program splits its tail by the C run-time rule.
std::vector<std::string> dosProgramArguments(const QString& commandLine) {
    std::string line = commandLine.toStdString();
    // Drops the path of TVNDEXIN itself; its rule covers only what comes after.
    std::string rest = line.substr(plat::crtFirstArgumentEnd(line));
    std::vector<std::string> tv = plat::splitTvndexinLine(rest);
    // A restore line has exactly three parts: program, arguments and result file. Any other count
    // comes back as one readable element, so the caller's comparison fails and shows how many
    // parts there were.
    if (tv.size() != 3) return {"<tvndexin got " + std::to_string(tv.size()) + " arguments>"};
    // The blank stands for the one that separates a program from its tail; the logged tails
    // further down start with it too.
    return plat::splitCrtLine(" " + tv[1]);
}

TEST_F(ZipCommandLine, NamesAndPasswordsReachTheArchiverWhole) {
    core::RestoreOptions o = zipOptions();
    // Each value is awkward in its own way: blanks in the directory, an archive name that contains
    // what looks like a switch, quotes in the destination, and a blank as well as a quote in the
    // password.
    o.sourceDir = QStringLiteral("c:\\My Files\\");
    o.archiveName = QStringLiteral("x -o.zip");
    o.destinationDir = QStringLiteral("c:\\to \"here\"");
    o.password = QStringLiteral("pa ss\"word");
    // Four elements, so nothing was split or merged on the way. The destination has gained its
    // closing backslash behind the quote.
    const std::vector<std::string> expected{"-d", "-spa ss\"word", "c:\\My Files\\x -o.zip",
                                            "c:\\to \"here\"\\"};
    EXPECT_EQ(dosProgramArguments(core::TvndexinCommandLine(core::ZipRestoreJob(o))), expected);
}

// --- ARJ and LHA ---------------------------------------------------------------------------

using ArjLhaCommandLine = StateReset;

TEST_F(ArjLhaCommandLine, Arj) {
    core::RestoreOptions o;
    o.sourceDir = QStringLiteral("c:\\arc");
    o.archiveName = QStringLiteral("a.arj");
    o.destinationDir = QStringLiteral("c:\\dest\\");
    // ARJ takes a command letter instead of switches for subdirectories, x with them and e
    // without. It follows the opening quote directly, where the ZIP line has a blank.
    EXPECT_EQ(core::TvndexinCommandLine(core::ArjRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\arj.exe \"x c:\\arc\\a.arj c:\\dest\\ \" c:\\tolvane.res");
    // Newer becomes -u and the password -g, placed in front of the archive's name with the
    // password first.
    o.onlyNewer = true;
    o.toSubdirs = false;
    o.password = QStringLiteral("pw");
    core::G().settings.arjDir = QStringLiteral("c:\\arj\\");
    EXPECT_EQ(core::TvndexinCommandLine(core::ArjRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\arj\\arj.exe \"e -gpw -u c:\\arc\\a.arj c:\\dest\\ \" "
              "c:\\tolvane.res");
    // Checked after both splits: the blank must not break -g and its password into two arguments.
    o.password = QStringLiteral("two words");
    const std::vector<std::string> expected{"e", "-gtwo words", "-u", "c:\\arc\\a.arj", "c:\\dest\\"};
    EXPECT_EQ(dosProgramArguments(core::TvndexinCommandLine(core::ArjRestoreJob(o))), expected);
}

TEST_F(ArjLhaCommandLine, Lha) {
    core::RestoreOptions o;
    o.sourceDir = QStringLiteral("c:\\");
    o.archiveName = QStringLiteral("a.lzh");
    o.destinationDir = QStringLiteral("c:\\dest");
    // The same x and e as with ARJ. The root and the name join to c:\a.lzh with one backslash.
    EXPECT_EQ(core::TvndexinCommandLine(core::LhaRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\lha.exe \"x c:\\a.lzh c:\\dest\\ \" c:\\tolvane.res");
    o.toSubdirs = false;
    // A blank in a name without a closing backslash: it is added first and then doubled inside the
    // quotes, giving the same three backslashes as in the ZIP case.
    o.destinationDir = QStringLiteral("c:\\two words");
    EXPECT_EQ(core::TvndexinCommandLine(core::LhaRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\lha.exe \"e c:\\a.lzh \\\"c:\\two words\\\\\\\" \" "
              "c:\\tolvane.res");
}

// --- exit tables, driven by a stand-in that ends with a chosen code ------------------------

class RestoreTables : public ::testing::Test {
protected:
    void SetUp() override {
        // prefix_ is a member and so already exists here; it also outlives TearDown, which means
        // the state is reset while the prefix is still in place.
        core::ResetProgramState();
        core::InitStartupState();
        std::ofstream(plat::windowsDirHost() / "tvndexin.pif") << "window=none\n";
        const QString dir = QString::fromStdString(prefix_.useFakeArchiver({"pkunzip", "arj", "lha"}));
        core::G().settings.pkunzipDir = core::G().settings.arjDir = core::G().settings.lhaDir = dir;
    }
    void TearDown() override { core::ResetProgramState(); }   // the prefix clears TVN_FAKE_*

    // Runs the job with the stand-in ending as `how` ("" = stand-in missing) and returns the code.
    int run(core::JobSpec spec, const std::string& how) {
        if (how.empty()) spec.dosProgramDir = QStringLiteral("c:\\none\\");
        else setenv("TVN_FAKE_EXIT", how.c_str(), 1);
        const core::JobOutcome r = core::RunJob(spec);
        // Done covers every ending tried here, even a missing archiver or an interrupted one:
        // TVNDEXIN itself ran and wrote a code.
        EXPECT_TRUE(r.done());
        // The job has to remove the result file after reading it, or a later run could pick up an
        // old code.
        EXPECT_FALSE(fs::exists(prefix_.driveC() / "tolvane.res"));
        return r.code;
    }

    std::string log() const { return prefix_.fakeLog(); }

    struct Row {
        std::string how;     // how the stand-in ends
        // A plain number comes through unchanged. The special endings get codes above the range of
        // an exit status: 256 for ctrl-c, 345 for a missing program, 512 for a critical error.
        int code;            // what TVNDEXIN writes
        const char* text;    // nullptr = no message
        int style;
        // PKUNZIP's warning for code 1 is the row that replaces this title.
        const char* title = "Tolvane";
    };

    testsupport::TempPrefix prefix_;
};

const char* const kWarning =
    "Some files was allready existing on the destination path, or some of the files was password "
    "protected or there was a CRC error in the ZIP file!";

TEST_F(RestoreTables, Pkunzip) {
    // 10, 12 and 256 have no row in the ZIP table and end in the general message. The interruption
    // that PKUNZIP reports itself, 255, does have one.
    const Row rows[] = {
        {.how = "0", .code = 0, .text = nullptr, .style = 0},
        {.how = "1", .code = 1, .text = kWarning, .style = 48, .title = "PKZIP warning:"},
        {.how = "2", .code = 2, .text = "Error in ZIP file. Use Zelkora!", .style = 48},
        {.how = "3", .code = 3, .text = "Error in ZIP file. Use Zelkora!", .style = 48},
        {.how = "50", .code = 50, .text = "Disk full!", .style = 48},
        {.how = "9", .code = 9, .text = "File not found!", .style = 48},
        {.how = "11", .code = 11,
         .text = "No files restored. The archive might be password protected!", .style = 48},
        {.how = "", .code = 345, .text = "Can not find PKUNZIP.EXE! Configure program.",
         .style = 64},
        {.how = "51", .code = 51, .text = "Unexpected EOF in ZIP file!", .style = 48},
        {.how = "255", .code = 255, .text = "Interrupted by user!", .style = 64},
        {.how = "4", .code = 4, .text = "Insufficient memory!", .style = 48},
        {.how = "8", .code = 8, .text = "Insufficient memory!", .style = 48},
        {.how = "10", .code = 10, .text = "An error occured!", .style = 48},
        {.how = "12", .code = 12, .text = "An error occured!", .style = 48},
        {.how = "ctrl-c", .code = 256, .text = "An error occured!", .style = 48},
    };
    core::RestoreOptions o = zipOptions();
    for (const Row& r : rows) {
        testsupport::ScriptedMessageBoxes boxes;
        // Any box is let through, because the count is checked below. The script is already in
        // place while the job runs, so a box shown by RunJob would be counted as well.
        boxes.allowAll();
        const int code = run(core::ZipRestoreJob(o), r.how);
        EXPECT_EQ(code, r.code) << r.how;
        core::ShowExitMessage(core::ZipRestoreTable(), code);
        ASSERT_EQ(boxes.boxes().size(), r.text ? 1u : 0u) << r.how;
        // Without a message there is no box 0 to look at.
        if (!r.text) continue;
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), std::string(r.text)) << r.how;
        EXPECT_EQ(boxes.boxes()[0].style, r.style) << r.how;
        EXPECT_EQ(boxes.boxes()[0].title, QString::fromUtf8(r.title)) << r.how;
    }
    // Two blanks at the front: the separator and the one that begins the ZIP argument string.
    // After all the rows the log holds a single tail.
    EXPECT_EQ(log(), "  -d c:\\arc\\a.zip c:\\dest\\ ");
    // No ending of a ZIP restore may stop the caller from going on, including the failures.
    for (const core::ExitRow& row : core::ZipRestoreTable().rows) EXPECT_EQ(row.then, core::Then::GoOn);
}

TEST_F(RestoreTables, Arj) {
    // The table differs from PKUNZIP's: here ctrl-c has its own message and 255 falls to the
    // general one. The critical ending gives 512 and the write-protection message.
    const Row rows[] = {
        {.how = "0", .code = 0, .text = nullptr, .style = 0},
        {.how = "ctrl-c", .code = 256, .text = "Interrupded by user.", .style = 64},
        {.how = "1", .code = 1, .text = "No files restored.", .style = 48},
        {.how = "6", .code = 6, .text = "Can not find My Old.ARJ", .style = 64},
        {.how = "3", .code = 3, .text = "CRC error in ARJ file", .style = 48},
        {.how = "", .code = 345, .text = "ARJ.EXE not found. Configure program.", .style = 0},
        {.how = "5", .code = 5, .text = "Disk full.", .style = 48},
        {.how = "critical", .code = 512, .text = "Disk write protected", .style = 64},
        {.how = "2", .code = 2, .text = "An error occured!", .style = 48},
        {.how = "4", .code = 4, .text = "An error occured!", .style = 48},
        {.how = "7", .code = 7, .text = "An error occured!", .style = 48},
        {.how = "255", .code = 255, .text = "An error occured!", .style = 48},
    };
    core::RestoreOptions o;
    o.sourceDir = QStringLiteral("c:\\");
    // The blank serves twice: the name has to be quoted in the tail, and it has to appear whole in
    // the message for code 6.
    o.archiveName = QStringLiteral("My Old.ARJ");
    o.destinationDir = QStringLiteral("c:\\");
    for (const Row& r : rows) {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
        const int code = run(core::ArjRestoreJob(o), r.how);
        EXPECT_EQ(code, r.code) << r.how;
        // The archive's name is handed over for the message of code 6, "Can not find My Old.ARJ";
        // the other rows do not use it.
        core::ShowExitMessage(core::ArjRestoreTable(), code, QString(), o.archiveName);
        ASSERT_EQ(boxes.boxes().size(), r.text ? 1u : 0u) << r.how;
        if (!r.text) continue;
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), std::string(r.text)) << r.how;
        EXPECT_EQ(boxes.boxes()[0].style, r.style) << r.how;
        EXPECT_EQ(boxes.boxes()[0].title, QString::fromUtf8(r.title)) << r.how;
    }
    // The raw tail, still with quotes around the name. One blank at the front, since the ARJ
    // argument string begins with x itself.
    EXPECT_EQ(log(), " x \"c:\\My Old.ARJ\" c:\\ ");
}

TEST_F(RestoreTables, Lha) {
    // The shortest table: codes 3 and 256 are the ones that fall through to the general message,
    // so ctrl-c is not told apart here as it is for ARJ.
    const Row rows[] = {
        {.how = "0", .code = 0, .text = nullptr, .style = 0},
        {.how = "2", .code = 2, .text = "Error in LZH file!", .style = 48},
        {.how = "1", .code = 1, .text = "Disk full, or CRC error in LZH file!", .style = 48},
        {.how = "", .code = 345, .text = "Can not find LHA.EXE! Configure program.", .style = 64},
        {.how = "critical", .code = 512, .text = "Disk write protected.", .style = 64},
        {.how = "3", .code = 3, .text = "An error occured!", .style = 48},
        {.how = "ctrl-c", .code = 256, .text = "An error occured!", .style = 48},
    };
    core::RestoreOptions o;
    o.sourceDir = QStringLiteral("c:\\");
    o.archiveName = QStringLiteral("a.lzh");
    o.destinationDir = QStringLiteral("c:\\");
    for (const Row& r : rows) {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
        const int code = run(core::LhaRestoreJob(o), r.how);
        EXPECT_EQ(code, r.code) << r.how;
        // No LHA message names the archive, so the optional arguments are left out.
        core::ShowExitMessage(core::LhaRestoreTable(), code);
        ASSERT_EQ(boxes.boxes().size(), r.text ? 1u : 0u) << r.how;
        if (!r.text) continue;
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), std::string(r.text)) << r.how;
        EXPECT_EQ(boxes.boxes()[0].style, r.style) << r.how;
    }
    EXPECT_EQ(log(), " x c:\\a.lzh c:\\ ");
}

// --- questions -----------------------------------------------------------------------------

TEST(RestoreQuestions, WildcardNames) {
    struct Case {
        const char* name;
        bool zip, arj, lzh;
    };
    const Case cases[] = {
        {.name = "*.zip", .zip = true, .arj = false, .lzh = false}, {.name = "*.ZIP", .zip = true,
         .arj = false, .lzh = false}, {.name = "*.Zip", .zip = true, .arj = false, .lzh = false},
        {.name = "*.a*", .zip = false, .arj = true, .lzh = false},  {.name = "*.A*", .zip = false,
         .arj = true, .lzh = false},  {.name = "*.lzh", .zip = false, .arj = false, .lzh = true},
        {.name = "*.LZH", .zip = false, .arj = false, .lzh = true}, {.name = "a.zip", .zip = false,
         .arj = false, .lzh = false}, {.name = "*.zip ", .zip = false, .arj = false, .lzh = false},
        {.name = "*.arj", .zip = false, .arj = false, .lzh = false}, {.name = "", .zip = false,
         .arj = false, .lzh = false},    {.name = "*.*", .zip = false, .arj = false, .lzh = false},
    };
    for (const Case& c : cases) {
        // The whole name must match, apart from case: *.zip with a blank behind it fails, and so
        // does *.*. For ARJ the pattern is *.a*, and *.arj does not count. All three are asked for
        // each name, so no name can belong to two archivers.
        EXPECT_EQ(core::IsAllZipName(c.name), c.zip) << c.name;
        EXPECT_EQ(core::IsAllArjName(c.name), c.arj) << c.name;
        EXPECT_EQ(core::IsAllLzhName(c.name), c.lzh) << c.name;
    }
}

TEST(RestoreQuestions, AnswersCount) {
    testsupport::ScriptedMessageBoxes boxes;
    // Each answer is scripted just before its question, all in one script, so the boxes add up to
    // four and can be checked by position at the end.
    boxes.expect(plat::IDOK);
    // OK means go ahead and Cancel means stop; the password question below uses Yes and No in the
    // same way.
    EXPECT_TRUE(core::ConfirmAllArchives(core::kAllArjQuestion));
    boxes.expect(plat::IDCANCEL);
    EXPECT_FALSE(core::ConfirmAllArchives(core::kAllZipQuestion));
    boxes.expect(plat::IDYES);
    EXPECT_TRUE(core::AskClearPassword());
    boxes.expect(plat::IDNO);
    EXPECT_FALSE(core::AskClearPassword());
    ASSERT_EQ(boxes.boxes().size(), 4u);
    EXPECT_EQ(boxes.boxes()[0].text, "All ARJ files will be restored!");
    EXPECT_EQ(boxes.boxes()[0].style, 65);
    EXPECT_EQ(boxes.boxes()[1].text, "All ZIP files will be restored!");
    EXPECT_EQ(boxes.boxes()[2].text, "Clear password?");
    EXPECT_EQ(boxes.boxes()[2].style, 36);
    EXPECT_EQ(boxes.boxes()[2].title, "Tolvane");
}

}  // namespace
