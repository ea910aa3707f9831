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

class StateReset : public ::testing::Test {
protected:
    void SetUp() override {
        core::ResetProgramState();
        core::G().programDir = QStringLiteral("c:\\tolvane\\");
    }
    void TearDown() override { core::ResetProgramState(); }
};

// --- ZIP -----------------------------------------------------------------------------------

using ZipCommandLine = StateReset;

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
        {"initial state, no password", [](core::RestoreOptions&) {},
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {"no subdirectories", [](core::RestoreOptions& o) { o.toSubdirs = false; },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {"overwrite without subdirectories",
         [](core::RestoreOptions& o) { o.toSubdirs = false; o.overwrite = true; },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -o c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {"overwrite with subdirectories", [](core::RestoreOptions& o) { o.overwrite = true; },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -do c:\\arc\\a.zip c:\\dest\\ \" c:\\tolvane.res"},
        {"newer, password, sort in this order",
         [](core::RestoreOptions& o) {
             o.onlyNewer = true;
             o.password = QStringLiteral("secret");
             o.sort = ZipSort::Checksum;
         },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d -n -ssecret -ec c:\\arc\\a.zip c:\\dest\\ \" "
         "c:\\tolvane.res"},
        {"directories already ending in a backslash",
         [](core::RestoreOptions& o) {
             o.sourceDir = QStringLiteral("a:\\");
             o.destinationDir = QStringLiteral("c:\\");
         },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d a:\\a.zip c:\\ \" c:\\tolvane.res"},
        {"password with a blank is quoted like a name",
         [](core::RestoreOptions& o) { o.password = QStringLiteral("my pass"); },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d -s\\\"my pass\\\" c:\\arc\\a.zip c:\\dest\\ \" "
         "c:\\tolvane.res"},
        {"names with blanks",
         [](core::RestoreOptions& o) {
             o.sourceDir = QStringLiteral("c:\\My Files");
             o.archiveName = QStringLiteral("old one.zip");
             o.destinationDir = QStringLiteral("c:\\new dir\\");
         },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d \\\"c:\\My Files\\old one.zip\\\" "
         "\\\"c:\\new dir\\\\\\\" \" c:\\tolvane.res"},
        {"empty archive name is passed on", [](core::RestoreOptions& o) { o.archiveName.clear(); },
         "c:\\tolvane\\tvndexin c:\\pkunzip.exe \" -d c:\\arc\\ c:\\dest\\ \" c:\\tolvane.res"},
    };
    for (const Case& c : cases) {
        core::RestoreOptions o = zipOptions();
        c.change(o);
        EXPECT_EQ(core::TvndexinCommandLine(core::ZipRestoreJob(o)), QString::fromUtf8(c.line))
            << c.what;
    }
    // The configured PKUNZIP directory is put in front of the program name.
    core::G().settings.pkunzipDir = QStringLiteral("d:\\tools\\");
    EXPECT_TRUE(core::TvndexinCommandLine(core::ZipRestoreJob(zipOptions()))
                    .startsWith("c:\\tolvane\\tvndexin d:\\tools\\pkunzip.exe \""));
}

TEST_F(ZipCommandLine, SortSwitches) {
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
    std::string rest = line.substr(plat::crtFirstArgumentEnd(line));
    std::vector<std::string> tv = plat::splitTvndexinLine(rest);
    if (tv.size() != 3) return {"<tvndexin got " + std::to_string(tv.size()) + " arguments>"};
    return plat::splitCrtLine(" " + tv[1]);
}

TEST_F(ZipCommandLine, NamesAndPasswordsReachTheArchiverWhole) {
    core::RestoreOptions o = zipOptions();
    o.sourceDir = QStringLiteral("c:\\My Files\\");
    o.archiveName = QStringLiteral("x -o.zip");
    o.destinationDir = QStringLiteral("c:\\to \"here\"");
    o.password = QStringLiteral("pa ss\"word");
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
    EXPECT_EQ(core::TvndexinCommandLine(core::ArjRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\arj.exe \"x c:\\arc\\a.arj c:\\dest\\ \" c:\\tolvane.res");
    o.onlyNewer = true;
    o.toSubdirs = false;
    o.password = QStringLiteral("pw");
    core::G().settings.arjDir = QStringLiteral("c:\\arj\\");
    EXPECT_EQ(core::TvndexinCommandLine(core::ArjRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\arj\\arj.exe \"e -gpw -u c:\\arc\\a.arj c:\\dest\\ \" "
              "c:\\tolvane.res");
    o.password = QStringLiteral("two words");
    const std::vector<std::string> expected{"e", "-gtwo words", "-u", "c:\\arc\\a.arj", "c:\\dest\\"};
    EXPECT_EQ(dosProgramArguments(core::TvndexinCommandLine(core::ArjRestoreJob(o))), expected);
}

TEST_F(ArjLhaCommandLine, Lha) {
    core::RestoreOptions o;
    o.sourceDir = QStringLiteral("c:\\");
    o.archiveName = QStringLiteral("a.lzh");
    o.destinationDir = QStringLiteral("c:\\dest");
    EXPECT_EQ(core::TvndexinCommandLine(core::LhaRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\lha.exe \"x c:\\a.lzh c:\\dest\\ \" c:\\tolvane.res");
    o.toSubdirs = false;
    o.destinationDir = QStringLiteral("c:\\two words");
    EXPECT_EQ(core::TvndexinCommandLine(core::LhaRestoreJob(o)),
              "c:\\tolvane\\tvndexin c:\\lha.exe \"e c:\\a.lzh \\\"c:\\two words\\\\\\\" \" "
              "c:\\tolvane.res");
}

// --- exit tables, driven by a stand-in that ends with a chosen code ------------------------

class RestoreTables : public ::testing::Test {
protected:
    void SetUp() override {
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
        EXPECT_TRUE(r.done());
        EXPECT_FALSE(fs::exists(prefix_.driveC() / "tolvane.res"));
        return r.code;
    }

    std::string log() const { return prefix_.fakeLog(); }

    struct Row {
        std::string how;     // how the stand-in ends
        int code;            // what TVNDEXIN writes
        const char* text;    // nullptr = no message
        int style;
        const char* title = "Tolvane";
    };

    testsupport::TempPrefix prefix_;
};

const char* const kWarning =
    "Some files was allready existing on the destination path, or some of the files was password "
    "protected or there was a CRC error in the ZIP file!";

TEST_F(RestoreTables, Pkunzip) {
    const Row rows[] = {
        {"0", 0, nullptr, 0},
        {"1", 1, kWarning, 48, "PKZIP warning:"},
        {"2", 2, "Error in ZIP file. Use Zelkora!", 48},
        {"3", 3, "Error in ZIP file. Use Zelkora!", 48},
        {"50", 50, "Disk full!", 48},
        {"9", 9, "File not found!", 48},
        {"11", 11, "No files restored. The archive might be password protected!", 48},
        {"", 345, "Can not find PKUNZIP.EXE! Configure program.", 64},
        {"51", 51, "Unexpected EOF in ZIP file!", 48},
        {"255", 255, "Interrupted by user!", 64},
        {"4", 4, "Insufficient memory!", 48},
        {"8", 8, "Insufficient memory!", 48},
        {"10", 10, "An error occured!", 48},
        {"12", 12, "An error occured!", 48},
        {"ctrl-c", 256, "An error occured!", 48},
    };
    core::RestoreOptions o = zipOptions();
    for (const Row& r : rows) {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
        const int code = run(core::ZipRestoreJob(o), r.how);
        EXPECT_EQ(code, r.code) << r.how;
        core::ShowExitMessage(core::ZipRestoreTable(), code);
        ASSERT_EQ(boxes.boxes().size(), r.text ? 1u : 0u) << r.how;
        if (!r.text) continue;
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), std::string(r.text)) << r.how;
        EXPECT_EQ(boxes.boxes()[0].style, r.style) << r.how;
        EXPECT_EQ(boxes.boxes()[0].title, QString::fromUtf8(r.title)) << r.how;
    }
    EXPECT_EQ(log(), "  -d c:\\arc\\a.zip c:\\dest\\ ");
    for (const core::ExitRow& row : core::ZipRestoreTable().rows) EXPECT_EQ(row.then, core::Then::GoOn);
}

TEST_F(RestoreTables, Arj) {
    const Row rows[] = {
        {"0", 0, nullptr, 0},
        {"ctrl-c", 256, "Interrupded by user.", 64},
        {"1", 1, "No files restored.", 48},
        {"6", 6, "Can not find My Old.ARJ", 64},
        {"3", 3, "CRC error in ARJ file", 48},
        {"", 345, "ARJ.EXE not found. Configure program.", 0},
        {"5", 5, "Disk full.", 48},
        {"critical", 512, "Disk write protected", 64},
        {"2", 2, "An error occured!", 48},
        {"4", 4, "An error occured!", 48},
        {"7", 7, "An error occured!", 48},
        {"255", 255, "An error occured!", 48},
    };
    core::RestoreOptions o;
    o.sourceDir = QStringLiteral("c:\\");
    o.archiveName = QStringLiteral("My Old.ARJ");
    o.destinationDir = QStringLiteral("c:\\");
    for (const Row& r : rows) {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.allowAll();
        const int code = run(core::ArjRestoreJob(o), r.how);
        EXPECT_EQ(code, r.code) << r.how;
        core::ShowExitMessage(core::ArjRestoreTable(), code, QString(), o.archiveName);
        ASSERT_EQ(boxes.boxes().size(), r.text ? 1u : 0u) << r.how;
        if (!r.text) continue;
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), std::string(r.text)) << r.how;
        EXPECT_EQ(boxes.boxes()[0].style, r.style) << r.how;
        EXPECT_EQ(boxes.boxes()[0].title, QString::fromUtf8(r.title)) << r.how;
    }
    EXPECT_EQ(log(), " x \"c:\\My Old.ARJ\" c:\\ ");
}

TEST_F(RestoreTables, Lha) {
    const Row rows[] = {
        {"0", 0, nullptr, 0},
        {"2", 2, "Error in LZH file!", 48},
        {"1", 1, "Disk full, or CRC error in LZH file!", 48},
        {"", 345, "Can not find LHA.EXE! Configure program.", 64},
        {"critical", 512, "Disk write protected.", 64},
        {"3", 3, "An error occured!", 48},
        {"ctrl-c", 256, "An error occured!", 48},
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
        {"*.zip", true, false, false}, {"*.ZIP", true, false, false}, {"*.Zip", true, false, false},
        {"*.a*", false, true, false},  {"*.A*", false, true, false},  {"*.lzh", false, false, true},
        {"*.LZH", false, false, true}, {"a.zip", false, false, false}, {"*.zip ", false, false, false},
        {"*.arj", false, false, false}, {"", false, false, false},    {"*.*", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::IsAllZipName(c.name), c.zip) << c.name;
        EXPECT_EQ(core::IsAllArjName(c.name), c.arj) << c.name;
        EXPECT_EQ(core::IsAllLzhName(c.name), c.lzh) << c.name;
    }
}

TEST(RestoreQuestions, AnswersCount) {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.expect(plat::IDOK);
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
