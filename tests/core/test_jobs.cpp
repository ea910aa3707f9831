// The DOS job protocol: command-line composition, quoting of names, the result file, and jobs
// run for real through TVNDEXIN (window-less PIF) against the test program tvn_exitwith.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QStringList>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/jobs.h"
#include "core/state.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/scripted_msgbox.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using core::JobOutcome;
using core::JobSpec;

namespace {

// Shown both when TVNDEXIN cannot be started and when it leaves no readable result.
const QString kStartFailed = QStringLiteral("Not enough memory, or TVNDEXIN.EXE is missing!");
const QString kBusy = QStringLiteral("Shell already running.\rPlease wait to shell has finished");

// The runner followed by the presenter without a table: what every caller does.
JobOutcome runAndPresent(const JobSpec& spec,
                         core::OnFailure onFailure = core::OnFailure::BeepAndMessage) {
    // RunJob shows nothing itself. The presenter turns the outcome into a beep and a message, and
    // with no table set a finished job stays silent whatever its code.
    const JobOutcome r = core::RunJob(spec);
    core::JobPresentation how;
    how.onFailure = onFailure;
    core::PresentOutcome(r, how);
    return r;
}

// --- composition -------------------------------------------------------------------------------

TEST(TvndexinCommandLine, WholeLines) {
    // A line is made of the launcher, the DOS program, the arguments in double quotes, an optional
    // input file and the result file. No blank is put before the opening quote; one appears only
    // where the caller's file name ends in it. The flag for the blank concerns the place just
    // before the result file: after the closing quote without an input file, after the input file
    // with one.
    struct Case {
        JobSpec spec;
        QString line;
    };
    auto spec = [](QString dir, QString file, QString args, QString input, bool blank) {
        JobSpec s;
        s.dosProgramDir = dir;
        s.programFile = file;
        s.arguments = args;
        s.inputFile = input;
        s.blankBeforeResult = blank;
        return s;
    };
    // Blanks are compared exactly, including those at the end of a program name or inside the
    // argument quotes.
    const Case cases[] = {
        // backup without comment: the result file follows the quote directly
        {.spec = spec("c:\\", "pkzip.exe", "- c:\\a.zip c:*.*", "", false),
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- c:\\a.zip c:*.*\"c:\\tolvane.res"},
        // backup with comment: the comment file is the input file, then a blank
        {.spec = spec("c:\\", "pkzip.exe", "- -z c:\\a.zip c:*.*", "c:\\comment.txt", true),
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- -z c:\\a.zip c:*.*\"c:\\comment.txt c:\\tolvane.res"},
        // a restore spelled with a blank before the quote
        {.spec = spec("c:\\arc\\", "arj.exe ", "x c:\\a.arj c:\\dest\\ ", "", true),
         .line = "c:\\tolvane\\tvndexin c:\\arc\\arj.exe \"x c:\\a.arj c:\\dest\\ \" c:\\tolvane.res"},
        {.spec = spec("d:\\tools\\", "pkunzip  ", " -@c:\\tvn.tmp ", "", true),
         .line = "c:\\tolvane\\tvndexin d:\\tools\\pkunzip  \" -@c:\\tvn.tmp \" c:\\tolvane.res"},
        {.spec = spec("c:\\", "pkzip.exe", "", "", true),
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"\" c:\\tolvane.res"},
        // a program directory with a blank: that piece in double quotes, the caller's blanks
        // behind the file name outside them
        {.spec = spec("c:\\My Tools\\", "pkzip.exe", "- c:\\a.zip c:*.*", "", false),
         .line = "c:\\tolvane\\tvndexin \"c:\\My Tools\\pkzip.exe\"\"- c:\\a.zip c:*.*\"c:\\tolvane.res"},
        {.spec = spec("d:\\My Tools\\", "pkunzip  ", " -o c:\\a.zip c:\\dest ", "", true),
         .line = "c:\\tolvane\\tvndexin \"d:\\My Tools\\pkunzip\"  \" -o c:\\a.zip c:\\dest \" c:\\tolvane.res"},
        {.spec = spec("c:\\tab\there\\", "arj.exe ", "x c:\\a.arj", "", true),
         .line = "c:\\tolvane\\tvndexin \"c:\\tab\there\\arj.exe\" \"x c:\\a.arj\" c:\\tolvane.res"},
        // an argument string ending in a backslash: one blank keeps it from escaping the quote
        {.spec = spec("c:\\", "pkzip.exe", "- c:\\a.zip c:docs\\", "", false),
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- c:\\a.zip c:docs\\ \"c:\\tolvane.res"},
        {.spec = spec("c:\\", "pkzip.exe", "- -z c:\\a.zip c:\\docs\\\\", "c:\\comment.txt", true),
         .line = "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- -z c:\\a.zip c:\\docs\\\\ \"c:\\comment.txt c:\\tolvane.res"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::TvndexinCommandLine("c:\\tolvane\\", c.spec), c.line);

    core::ResetProgramState();
    // The form without a directory takes TVNDEXIN from the program directory. The result file does
    // not follow it and stays c:\tolvane.res.
    core::G().programDir = "c:\\prog\\";
    EXPECT_EQ(core::TvndexinCommandLine(cases[0].spec),
              "c:\\prog\\tvndexin c:\\pkzip.exe\"- c:\\a.zip c:*.*\"c:\\tolvane.res");
    // Puts the changed directory back, as the program state is shared with the tests that follow.
    core::ResetProgramState();
}

// A piece is left alone unless it holds a blank, a tab or a quote. Otherwise it comes back between
// escaped quotes, \"My Files\", because it will stand inside the plain quotes that enclose the
// whole argument string. An empty piece stays empty and gets no quotes.
TEST(DosArg, PiecesWithoutBlanksStayAsTheyAre) {
    for (const char* s : {"c:\\dir\\", "c:\\a.zip", "secret", "-rP", "", "c:*.*", "\\\\x"})
        EXPECT_EQ(core::dosArg(s), QString(s)) << s;
    EXPECT_EQ(core::dosArg("My Files"), "\\\"My Files\\\"");
    EXPECT_EQ(core::dosArg("my pass"), "\\\"my pass\\\"");
    EXPECT_EQ(core::dosArg("a\tb"), "\\\"a\tb\\\"");
}

// What the DOS program finally sees: the launcher hands TVNDEXIN the rest of the line, TVNDEXIN
// splits it by its rule, the DOS program splits its tail by the C run-time rule.
std::vector<std::string> dosProgramArguments(const QString& commandLine) {
    std::string line = commandLine.toStdString();
    // The launcher takes the first word as the program to start, so what TVNDEXIN gets begins
    // where that word ends.
    std::string rest = line.substr(plat::crtFirstArgumentEnd(line));
    std::vector<std::string> tv = plat::splitTvndexinLine(rest);
    // A good line has at least program, argument string and result file. With fewer, the text
    // returned here matches no expectation, so the test fails with a readable reason and does not
    // index past the end.
    if (tv.size() < 3) return {"<tvndexin got " + std::to_string(tv.size()) + " arguments>"};
    // A DOS command tail starts with a blank, which is put back in front of the argument string
    // before it is split a second time.
    return plat::splitCrtLine(" " + tv[1]);
}

// TVNDEXIN's own arguments for a composed line, as the launcher and TVNDEXIN's rule give them.
std::vector<std::string> tvndexinArguments(const QString& commandLine) {
    // Only the first of the two splits, to check where TVNDEXIN sees the borders between program,
    // argument string, input file and result.
    std::string line = commandLine.toStdString();
    return plat::splitTvndexinLine(line.substr(plat::crtFirstArgumentEnd(line)));
}

TEST(TvndexinCommandLine, ProgramAndSpecificationReachTvndexinIntact) {
    struct Case {
        QString dir, file, args, input;
        std::vector<std::string> tvndexinSees;       // program, argument string, [input,] result
        std::vector<std::string> dosProgramSees;
    };
    // The first row also covers two quotes in a row, one closing the program and one opening the
    // arguments, which must not merge the two. The second keeps a double blank inside a directory
    // name but drops the one behind the file name.
    const Case cases[] = {
        {.dir = "c:\\My Tools\\", .file = "pkzip.exe", .args = "- c:\\a.zip c:*.*", .input = "",
         .tvndexinSees = {"c:\\My Tools\\pkzip.exe", "- c:\\a.zip c:*.*", "c:\\tolvane.res"},
         .dosProgramSees = {"-", "c:\\a.zip", "c:*.*"}},
        {.dir = "c:\\My  Tools\\", .file = "pkunzip ", .args = "-o c:\\a.zip", .input = "",
         .tvndexinSees = {"c:\\My  Tools\\pkunzip", "-o c:\\a.zip", "c:\\tolvane.res"},
         .dosProgramSees = {"-o", "c:\\a.zip"}},
        {.dir = "c:\\", .file = "pkzip.exe", .args = "- c:\\a.zip c:docs\\", .input = "",
         .tvndexinSees = {"c:\\pkzip.exe", "- c:\\a.zip c:docs\\ ", "c:\\tolvane.res"},
         .dosProgramSees = {"-", "c:\\a.zip", "c:docs\\"}},
        {.dir = "c:\\My Tools\\", .file = "pkzip.exe", .args = "- -z c:\\a.zip c:\\",
         .input = "c:\\note.txt",
         .tvndexinSees = {"c:\\My Tools\\pkzip.exe", "- -z c:\\a.zip c:\\ ", "c:\\note.txt", "c:\\tolvane.res"},
         .dosProgramSees = {"-", "-z", "c:\\a.zip", "c:\\"}},
    };
    for (const auto& c : cases) {
        JobSpec s;
        s.dosProgramDir = c.dir;
        s.programFile = c.file;
        s.arguments = c.args;
        s.inputFile = c.input;
        const QString line = core::TvndexinCommandLine("c:\\tolvane\\", s);
        EXPECT_EQ(tvndexinArguments(line), c.tvndexinSees) << line.toStdString();
        EXPECT_EQ(dosProgramArguments(line), c.dosProgramSees) << line.toStdString();
    }
}

TEST(DosArg, NamesReachTheDosProgramAsOneArgument) {
    struct Case {
        QString piece;
        std::string asSeen;
    };
    const Case cases[] = {
        {.piece = "c:\\My Files\\*.*", .asSeen = "c:\\My Files\\*.*"},
        {.piece = "c:\\My Files\\",
         .asSeen = "c:\\My Files\\"},   // a trailing backslash before the closing quote
        {.piece = "c:\\x -m", .asSeen = "c:\\x -m"},               // cannot add the switch -m
        {.piece = "c:\\a\"b c", .asSeen = "c:\\a\"b c"},
        {.piece = "c:\\q\"uote",
         .asSeen = "c:\\q\"uote"},         // a quote alone needs quoting as well
        {.piece = "c:\\tab\there", .asSeen = "c:\\tab\there"},
        {.piece = "c:\\back\\\\\" x", .asSeen = "c:\\back\\\\\" x"},
    };
    for (const auto& c : cases) {
        JobSpec s;
        s.dosProgramDir = "c:\\";
        s.programFile = "pkzip.exe";
        // The password is quoted on its own and glued to -s. The C run-time rule joins quoted and
        // bare text that touch, so the program gets -smy pass as one argument.
        s.arguments = "-r c:\\a.zip " + core::dosArg(c.piece) + " -s" + core::dosArg("my pass");
        std::vector<std::string> expected{"-r", "c:\\a.zip", c.asSeen, "-smy pass"};
        EXPECT_EQ(dosProgramArguments(core::TvndexinCommandLine("c:\\tolvane\\", s)), expected)
            << c.piece.toStdString();
    }
}

// --- the result file ---------------------------------------------------------------------------

TEST(ResultFile, FirstValueAsA16BitInteger) {
    // Blanks before the number are skipped, and a comma, blanks or the line end may follow it, so
    // "7,8" gives 7 and "9 \n" gives 9. Anything else behind it spoils the value, as in "12abc"
    // and "1 2". The first line alone counts: "\n5" has none. Values outside -32768 to 32767 are
    // refused and not wrapped, since 65536 would otherwise turn into 0 and look like success.
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {.text = "0", .value = 0},          {.text = "11", .value = 11},          {.text = "345",
         .value = 345},       {.text = "256", .value = 256},
        {.text = "  512", .value = 512},    {.text = "12\r\n", .value = 12},      {.text = "7,8",
         .value = 7},         {.text = "32767", .value = 32767},
        {.text = "-32768", .value = -32768}, {.text = "-1", .value = -1},         {.text = "+5",
         .value = 5},          {.text = "9 \n", .value = 9},
        {.text = "", .value = std::nullopt}, {.text = "   ",
         .value = std::nullopt}, {.text = "abc", .value = std::nullopt}, {.text = "12abc",
         .value = std::nullopt},
        {.text = "32768", .value = std::nullopt}, {.text = "-32769",
         .value = std::nullopt}, {.text = "99999999999999999999", .value = std::nullopt},
        {.text = "-", .value = std::nullopt}, {.text = "\n5",
         .value = std::nullopt}, {.text = "1 2", .value = std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::ParseResultText(QByteArray(c.text)), c.value) << '"' << c.text << '"';
}

// --- real jobs ---------------------------------------------------------------------------------

int g_beeps = 0;
// Stands in for the error beep; DosJob installs it for each test.
void countBeep() { ++g_beeps; }

// Runs jobs for real inside a temporary prefix: the runner starts TVNDEXIN, that starts the test
// program under the name exitwith.exe, and the code comes back through c:\tolvane.res. Message
// boxes are recorded and beeps counted, so a test can check what a user would have noticed.
class DosJob : public ::testing::Test {
protected:
    void SetUp() override {
        // The PIF makes TVNDEXIN run without a window.
        prefix.writeFile("drive_c/windows/tvndexin.pif", "window=none\n");
        fs::create_symlink(plat::binDir() / "tvn_exitwith", prefix.driveC() / "exitwith.exe");
        // First the reset, then the start-up values; the other way round the reset would undo
        // them.
        core::ResetProgramState();
        core::InitStartupState();
        g_beeps = 0;
        boxes.allowAll();   // each test checks the boxes it got
        previousBeep = core::SetErrorBeepHandler(countBeep);
    }
    void TearDown() override {
        // The beep handler and the program state are global, so both are put back before the next
        // test.
        core::SetErrorBeepHandler(previousBeep);
        core::ResetProgramState();
    }
    // A job for the test program in c:\. The first word of `args` tells that program what to do,
    // such as exit, sleep, tail or started; the other fields keep their defaults.
    static JobSpec job(const QString& args) {
        JobSpec s;
        s.dosProgramDir = "c:\\";
        s.programFile = "exitwith.exe";
        s.arguments = args;
        return s;
    }
    // No value means that the file could not be opened, which keeps a missing file apart from an
    // empty one. The bytes come back unchanged, CR LF included.
    std::optional<std::string> file(const std::string& nameInC) const {
        std::ifstream in(prefix.driveC() / nameInC, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed from the last to the first, so the prefix outlives the recorder.
    testsupport::TempPrefix prefix;
    testsupport::ScriptedMessageBoxes boxes;
    core::BeepHandler previousBeep = nullptr;
};

// A normal end gives the plain exit code. An end by signal 2 gives 256, which is 1 in the high
// byte, and a critical error gives 512, which is 2 there. A reader that kept only the low byte
// would take both for success.
TEST_F(DosJob, RunsWaitsReadsTheCodeAndDeletesTheResultFile) {
    struct Case {
        QString args;
        int code;
    };
    const Case cases[] = {{.args = "exit 0", .code = 0}, {.args = "exit 11",
    .code = 11}, {.args = "signal 2", .code = 256}, {.args = "critical 0", .code = 512}};
    for (const auto& c : cases) {
        JobOutcome r = runAndPresent(job(c.args));
        ASSERT_TRUE(r.done()) << c.args.toStdString();
        EXPECT_EQ(r.code, c.code) << c.args.toStdString();
        // The result file must be gone after each job, or a later one could find an old code.
        EXPECT_FALSE(file("tolvane.res")) << c.args.toStdString();
        EXPECT_EQ(core::G().jobBusy, 0);
        // The instance stays set after the job, while the busy flag goes back to zero.
        EXPECT_GT(core::G().jobInstance, 0);
    }
    // A missing DOS program: TVNDEXIN reports 345, which is the caller's to map.
    JobSpec missing = job("exit 0");
    // TVNDEXIN itself starts and writes a result here, so this is a finished job with code 345 and
    // not a start failure: no beep, and no box without a table.
    missing.programFile = "nothere.exe";
    JobOutcome r = runAndPresent(missing);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.code, 345);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(g_beeps, 0);
}

// With deleteResult off the caller owns the file and has to delete it.
TEST_F(DosJob, ResultFileStaysWhenTheCallerSaysSo) {
    JobSpec s = job("exit 11");
    s.deleteResult = false;
    JobOutcome r = runAndPresent(s);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.code, 11);
    // The file holds the bare digits, without a line end.
    EXPECT_EQ(file("tolvane.res"), "11");
    // Reading leaves the file in place; only DeleteResultFile removes it. After that a read gives
    // no value, which cannot be mistaken for code 0.
    EXPECT_EQ(core::ReadResultFile(), 11);
    core::DeleteResultFile();
    EXPECT_FALSE(file("tolvane.res"));
    EXPECT_EQ(core::ReadResultFile(), std::nullopt);
}

TEST_F(DosJob, InputFileAndNamesWithBlanksReachTheDosProgram) {
    prefix.writeFile("drive_c/comment.txt", "A comment\r\n");
    // The test program copies its standard input to out.txt, so the text arriving there proves
    // that the input file was connected to it.
    JobSpec s = job("stdin c:\\out.txt");
    s.inputFile = "c:\\comment.txt";
    ASSERT_TRUE(runAndPresent(s).done());
    EXPECT_EQ(file("out.txt"), "A comment\r\n");

    // Puts a trailing backslash, something that looks like a switch, a password with a blank and a
    // bare one on the same line, through the real programs this time.
    JobSpec t = job("tail c:\\t.txt " + core::dosArg("c:\\My Files\\") + " " + core::dosArg("x -m") +
                    " -s" + core::dosArg("my pass") + " -sword");
    // The hardest form of the line: the result file follows the closing quote directly.
    t.blankBeforeResult = false;
    ASSERT_TRUE(runAndPresent(t).done());
    std::string seen = file("t.txt").value_or("");
    // The first line of the report is left out of the comparison; after it comes one argument per
    // line. If the file is missing, find gives npos, adding 1 wraps to 0, and the empty text fails
    // the comparison without throwing.
    EXPECT_EQ(seen.substr(seen.find('\n') + 1), "tail\nc:\\t.txt\nc:\\My Files\\\nx -m\n-smy pass\n-sword\n");
}

TEST_F(DosJob, ProgramDirectoryWithABlankRuns) {
    fs::create_directory(prefix.driveC() / "My Tools");
    // A second link, so that the program can be found only if the directory with the blank arrives
    // whole.
    fs::create_symlink(plat::binDir() / "tvn_exitwith", prefix.driveC() / "My Tools" / "exitwith.exe");
    // The three spellings callers use: plain, with a blank behind, and without an extension. The
    // blank must end up outside the quotes, or it would become part of the file name.
    for (const char* file : {"exitwith.exe", "exitwith.exe ", "exitwith "}) {
        JobSpec s = job("exit 7");
        s.dosProgramDir = "c:\\My Tools\\";
        s.programFile = file;
        JobOutcome r = runAndPresent(s);
        ASSERT_TRUE(r.done()) << file;
        EXPECT_EQ(r.code, 7) << file;   // not 345: TVNDEXIN found the program
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DosJob, SpecificationEndingInABackslashReachesTheDosProgram) {
    // Both forms matter: the closing quote is followed either directly by the result file or by a
    // blank, and the backslash must not swallow the quote in either.
    for (bool blank : {false, true}) {
        JobSpec s = job("tail c:\\t.txt c:docs\\");
        s.blankBeforeResult = blank;
        JobOutcome r = runAndPresent(s);
        ASSERT_TRUE(r.done()) << blank;
        EXPECT_EQ(r.code, 0);
        std::string seen = file("t.txt").value_or("");
        EXPECT_EQ(seen.substr(seen.find('\n') + 1), "tail\nc:\\t.txt\nc:docs\\\n") << blank;
        // Without this the second pass could read the report of the first.
        fs::remove(prefix.driveC() / "t.txt");
    }
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(g_beeps, 0);
}

// The processes started by `pid` (its direct children).
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    // Linux lists the children of a process's main thread here. If the process is gone, the file
    // does not open and the list stays empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t c; in >> c;) out.push_back(c);
    return out;
}

// The danger is the old "0": read after the crash, it would pass for a job that went well. The
// outcome has to be an unreadable result.
TEST_F(DosJob, ATvndexinThatDiesWithoutWritingIsNeverReadAsSuccess) {
    // A result of an earlier job is still there; this job's TVNDEXIN is killed (as a crash
    // would end it) while its DOS program runs, so it writes nothing.
    prefix.writeFile("drive_c/tolvane.res", "0");
    bool killed = false;
    QTimer poll;
    // Called while RunJob waits, as the wait keeps the event loop going. A wait that blocked would
    // leave `killed` false.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The file is written by the DOS program, so once it exists both processes are running.
        if (killed || !file("started.txt")) return;
        const pid_t tvndexin = core::G().job.pid;
        // The children have to be read before the kill: when TVNDEXIN is dead they pass to another
        // parent and can no longer be found through it.
        const std::vector<pid_t> dosProgram = childrenOf(tvndexin);
        ::kill(tvndexin, SIGKILL);
        // Otherwise the DOS program would go on running by itself after the test.
        for (pid_t c : dosProgram) ::kill(c, SIGKILL);
        killed = true;
    });
    poll.start(20);
    // Announces the one box this job must bring up and answers it with OK.
    boxes.expect(plat::IDOK);
    JobOutcome r = runAndPresent(job("started c:\\started.txt 5"));
    poll.stop();
    ASSERT_TRUE(killed) << "the DOS program never started";
    EXPECT_EQ(r.kind, JobOutcome::Kind::ResultUnreadable);
    EXPECT_EQ(g_beeps, 1);
    // The user sees the same message as for a failed start, because nothing tells the two apart
    // for them.
    EXPECT_EQ(boxes.texts(), QStringList{kStartFailed});
    EXPECT_EQ(core::G().jobBusy, 0);
}

// The earlier result must go before the start and not only be overwritten at the end; else a
// TVNDEXIN that dies leaves it to be read.
TEST_F(DosJob, EarlierResultIsGoneBeforeTheJobStarts) {
    // Also when it is read-only or a link: the file is the program's own.
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {.what = "plain", .make = [&] { prefix.writeFile("drive_c/tolvane.res", "0"); }},
        {.what = "read-only",
         .make = [&] {
             prefix.writeFile("drive_c/tolvane.res", "0");
             // On Linux deleting depends on the rights of the directory and not of the file, so a
             // read-only result can still be removed.
             fs::permissions(prefix.driveC() / "tolvane.res", fs::perms::owner_read);
         }},
        {.what = "link", .make = [&] {
             prefix.writeFile("drive_c/old.res", "0");
             // The target is relative and so names old.res next to the link. Deleting must remove
             // the link and leave that file alone.
             fs::create_symlink("old.res", prefix.driveC() / "tolvane.res");
         }},
    };
    for (const auto& c : cases) {
        c.make();
        std::optional<int> seenAtStart;
        // The job goes on for a moment after writing started.txt, which gives the 10 ms poll time
        // to look while it runs.
        JobSpec s = job("started c:\\started.txt 0.3");
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Looks once, at the first tick that finds the job running. -1 stands for no result,
            // while an old file would give its 0.
            if (!seenAtStart && file("started.txt")) seenAtStart = core::ReadResultFile().value_or(-1);
        });
        poll.start(10);
        JobOutcome r = runAndPresent(s);
        poll.stop();
        ASSERT_TRUE(r.done()) << c.what;
        EXPECT_EQ(r.code, 0) << c.what;
        EXPECT_EQ(seenAtStart, -1) << c.what << ": the earlier result was still there during the job";
        EXPECT_EQ(file("old.res").value_or("0"), "0") << c.what << ": the link's target was touched";
        // Otherwise the poll of the next case would see this file and look before its own job had
        // begun.
        fs::remove(prefix.driveC() / "started.txt");
    }
}

// The wait handles events, so a user can ask for a second job from inside the first. That one must
// be turned away without harm to the job in progress.
TEST_F(DosJob, SecondJobDuringTheWaitMeetsTheBusyGuard) {
    std::optional<JobOutcome> second;
    // 150 ms falls well inside the 0.8 s of the first job. The second call therefore runs nested
    // in the wait of the first and returns before it.
    QTimer::singleShot(150, [&] { second = runAndPresent(job("touch c:\\second.txt")); });
    JobOutcome first = runAndPresent(job("sleep 0.8"));
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.code, 0);
    // Without this check a wait that handled no events would pass unnoticed, since the second job
    // would not have been asked for yet.
    ASSERT_TRUE(second.has_value()) << "the timer did not fire during the wait";
    EXPECT_EQ(second->kind, JobOutcome::Kind::Busy);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kBusy);
    EXPECT_EQ(boxes.boxes()[0].style, 64);
    EXPECT_EQ(boxes.boxes()[0].title, "Tolvane");
    EXPECT_FALSE(file("second.txt")) << "the second job ran";
    // The flag is clear only after the first job has ended; the refused one leaves nothing set.
    EXPECT_EQ(core::G().jobBusy, 0);
}

TEST_F(DosJob, StartFailureBeepsAndShowsTheMessage) {
    boxes.expect(plat::IDOK);
    // TVNDEXIN is taken from the program directory, so a directory that does not exist makes the
    // start itself fail.
    core::G().programDir = "c:\\nothere\\";
    JobOutcome r = runAndPresent(job("exit 0"));
    EXPECT_EQ(r.kind, JobOutcome::Kind::StartFailed);
    EXPECT_EQ(g_beeps, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kStartFailed);
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    // A failed start must release the flag, or each later job would be refused as busy.
    EXPECT_EQ(core::G().jobBusy, 0);

    // A caller that shows the message without the beep.
    boxes.clear();
    boxes.expect(plat::IDOK);
    EXPECT_EQ(runAndPresent(job("exit 0"), core::OnFailure::MessageOnly).kind,
              JobOutcome::Kind::StartFailed);
    // Still 1 from the first attempt: MessageOnly shows the box but adds no beep.
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(boxes.texts(), QStringList{kStartFailed});
}

// The DOS program runs and would give 0, but that code cannot be delivered. No readable result
// counts as a failure, not as success.
TEST_F(DosJob, UnreadableResultTakesTheStartFailurePath) {
    // TVNDEXIN cannot write "c:\tolvane.res" when a directory stands in its place.
    fs::create_directory(prefix.driveC() / "tolvane.res");
    boxes.expect(plat::IDOK);
    JobOutcome r = runAndPresent(job("exit 0"));
    EXPECT_EQ(r.kind, JobOutcome::Kind::ResultUnreadable);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(boxes.texts(), QStringList{kStartFailed});
    EXPECT_EQ(core::G().jobBusy, 0);
}

// --- presenting an outcome --------------------------------------------------------------------

void ownStartMessage() { plat::MsgBox(QStringLiteral("Can not find MINE.EXE!"), 48); }

// Feeds made-up outcomes straight to the presenter, so no job runs. The cases cross the kind of
// outcome with the caller's choice of beep, message and own start text.
TEST_F(DosJob, PresenterMapsEachOutcomeThroughTheTable) {
    constexpr core::ExitRow rows[] = {
        {.low = 0, .high = 0, .text = "OK!", .style = 64, .callerTitle = true},
        {.low = 6, .high = 6, .text = "Can not find %1", .style = 64, .then = core::Then::Stop},
        {.low = 9, .high = 9, .then = core::Then::Close},
    };
    const core::ExitTable table{rows, {.text = "An error occured!", .style = 48}};
    core::JobPresentation how;
    how.table = &table;
    // The name contains %1 on purpose. It must replace the placeholder of the row once; a second
    // replacement would work on the name itself and garble it.
    how.archiveName = QStringLiteral("My 100%1.ARJ");
    how.title = QStringLiteral("Mine");
    struct Case {
        const char* what;
        JobOutcome outcome;
        core::OnFailure onFailure;
        void (*startFailed)();
        core::Then then;
        QStringList texts;
        QString title;
        int beeps;
    };
    using K = JobOutcome::Kind;
    using F = core::OnFailure;
    // The table is asked only for finished jobs; every other kind ends in Stop. A busy refusal
    // shows its box without a beep even under BeepAndMessage. The caller's own start message
    // replaces the text for StartFailed alone, so an unreadable result still shows the general
    // one. Silent drops both beep and box but not the Stop.
    const Case cases[] = {
        {.what = "done, caller's title", .outcome = {K::Done, 0}, .onFailure = F::BeepAndMessage,
         .startFailed = nullptr, .then = core::Then::GoOn, .texts = {"OK!"}, .title = "Mine",
         .beeps = 0},
        {.what = "done, the archive named once", .outcome = {K::Done, 6},
         .onFailure = F::BeepAndMessage,
         .startFailed = nullptr, .then = core::Then::Stop, .texts = {"Can not find My 100%1.ARJ"},
         .title = "Tolvane", .beeps = 0},
        {.what = "done, silent row", .outcome = {K::Done, 9}, .onFailure = F::BeepAndMessage,
         .startFailed = nullptr, .then = core::Then::Close, .texts = {}, .title = "", .beeps = 0},
        {.what = "done, any other", .outcome = {K::Done, 77}, .onFailure = F::BeepAndMessage,
         .startFailed = nullptr, .then = core::Then::GoOn, .texts = {"An error occured!"},
         .title = "Tolvane", .beeps = 0},
        {.what = "busy", .outcome = {K::Busy, -1}, .onFailure = F::BeepAndMessage,
         .startFailed = nullptr, .then = core::Then::Stop, .texts = {kBusy}, .title = "Tolvane",
         .beeps = 0},
        {.what = "start failed", .outcome = {K::StartFailed, -1}, .onFailure = F::BeepAndMessage,
         .startFailed = nullptr, .then = core::Then::Stop, .texts = {kStartFailed},
         .title = "Tolvane",
         .beeps = 1},
        {.what = "start failed, own message", .outcome = {K::StartFailed, -1},
         .onFailure = F::BeepAndMessage, .startFailed = ownStartMessage, .then = core::Then::Stop,
         .texts = {"Can not find MINE.EXE!"}, .title = "Tolvane", .beeps = 1},
        {.what = "unreadable, own start message unused", .outcome = {K::ResultUnreadable, -1},
         .onFailure = F::BeepAndMessage, .startFailed = ownStartMessage, .then = core::Then::Stop,
         .texts = {kStartFailed}, .title = "Tolvane", .beeps = 1},
        {.what = "unreadable, message only", .outcome = {K::ResultUnreadable, -1},
         .onFailure = F::MessageOnly, .startFailed = nullptr, .then = core::Then::Stop,
         .texts = {kStartFailed}, .title = "Tolvane", .beeps = 0},
        {.what = "start failed, silent", .outcome = {K::StartFailed, -1}, .onFailure = F::Silent,
         .startFailed = nullptr, .then = core::Then::Stop, .texts = {}, .title = "", .beeps = 0},
    };
    for (const Case& c : cases) {
        // A recorder for this case only, so that the texts compared are those of one outcome.
        testsupport::ScriptedMessageBoxes seen;
        seen.allowAll();
        g_beeps = 0;
        // The table, the archive name and the title stay the same for all cases; only these two
        // change.
        how.onFailure = c.onFailure;
        how.startFailed = c.startFailed;
        EXPECT_EQ(core::PresentOutcome(c.outcome, how), c.then) << c.what;
        EXPECT_EQ(seen.texts(), c.texts) << c.what;
        // Silent cases have no box to index, and their empty title is not compared.
        if (!c.texts.isEmpty()) {
            EXPECT_EQ(seen.boxes()[0].title, c.title) << c.what;
        }
        EXPECT_EQ(g_beeps, c.beeps) << c.what;
    }
}

// The guard marks the program as busy without any job. The runner only reports the refusal, and
// RefuseIfBusy is the part that tells the user.
TEST_F(DosJob, BusyGuardHoldsTheFlagForItsScopeAndTheRunnerRefuses) {
    EXPECT_FALSE(core::JobBusy());
    {
        // The inner block matters: the flag is cleared by the guard's destructor at its closing
        // brace, which the checks after it rely on.
        core::BusyGuard busy;
        EXPECT_TRUE(core::JobBusy());
        EXPECT_EQ(core::RunJob(job("touch c:\\never.txt")).kind, JobOutcome::Kind::Busy);
        EXPECT_TRUE(boxes.boxes().empty()) << "the runner itself shows nothing";
        boxes.expect(plat::IDOK);
        // True means the caller must give up, and the box has been shown by then. When nothing is
        // running it returns false and shows nothing, as the check after the block expects.
        EXPECT_TRUE(core::RefuseIfBusy());
        EXPECT_EQ(boxes.texts(), QStringList{kBusy});
    }
    EXPECT_FALSE(core::JobBusy());
    EXPECT_FALSE(core::RefuseIfBusy());
    EXPECT_FALSE(file("never.txt"));
}

TEST_F(DosJob, StartWithoutWaitingReturnsAtOnceAndReapsTheProgram) {
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(core::StartWithoutWaiting(
        QString::fromStdString((plat::binDir() / "tvn_exitwith").string()) + " sleep 0.3",
        plat::ShowState::Normal));
    // The program sleeps for 0.3 s, so a call that waited for its end could not get back within
    // 250 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(250));
    // A program started this way is not a job and must not block the next one.
    EXPECT_FALSE(core::JobBusy());
    // Once it has ended, nothing of it is left: no child of ours lingers as a zombie.
    QEventLoop settle;
    // Keeps the event loop running well past the 0.3 s, so that the end of the program can be
    // noticed and collected.
    QTimer::singleShot(800, &settle, &QEventLoop::quit);
    settle.exec();
    for (pid_t c : childrenOf(::getpid())) {
        std::ifstream stat("/proc/" + std::to_string(c) + "/stat");
        std::string pid, name, state;
        // The first three fields are the process number, the name in parentheses and the state,
        // where Z is a zombie. If the process vanished in the meantime, the state stays empty and
        // the check holds.
        stat >> pid >> name >> state;
        EXPECT_NE(state, "Z") << name;
    }
    // A program that cannot be started is reported by the return value, although nobody waits for
    // it.
    EXPECT_FALSE(core::StartWithoutWaiting("c:\\nothere\\nothere.exe", plat::ShowState::Normal));
}

// --- the password stays off every command line ----------------------------------------------

struct ProcScan {
    // Gathers the findings of many scans. The flags are set and not cleared again, so a single
    // sighting at any moment is kept.
    bool secretOnCommandLine = false;
    std::string offender;
    // The two "saw" flags show that the scan looked at the right moment; without them, finding no
    // secret would prove nothing.
    bool sawTvndexin = false;
    bool sawChildWithSecret = false;   // a process that holds the secret in its environment
};

// A process may end while it is read: whatever could be read is the answer.
std::string readProcFile(const std::string& path) {
    std::string text;
    // Close-on-exec, since the test starts programs and they should not inherit this descriptor.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    // Files under /proc do not tell their size in advance, so they are read in pieces until
    // nothing more comes. The pieces are added by length, because the arguments in cmdline are
    // separated by zero bytes.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, std::size_t(n));
    ::close(fd);
    return text;
}

void scanProcesses(ProcScan* scan, const std::string& secret) {
    DIR* d = opendir("/proc");
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Only names made of digits are processes; /proc holds other entries too.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = readProcFile("/proc/" + name + "/cmdline");
        if (cmdline.find(secret) != std::string::npos) {
            scan->secretOnCommandLine = true;
            // Keeps the whole command line for the failure message; a later find replaces an
            // earlier one.
            scan->offender = cmdline;
        }
        if (cmdline.find("tvndexin") != std::string::npos) scan->sawTvndexin = true;
        // The DOS program has to get its arguments somehow: the secret is expected in its
        // environment, which other users cannot read as they can a command line.
        if (cmdline.find("exitwith") != std::string::npos &&
            readProcFile("/proc/" + name + "/environ").find(secret) != std::string::npos)
            scan->sawChildWithSecret = true;
    }
    closedir(d);
}

TEST_F(DosJob, PasswordNeverAppearsOnACommandLine) {
    // An unusual word, so that a match in some unrelated process is very unlikely.
    const std::string secret = "Zq9secret";
    ProcScan scan;
    QTimer timer;
    // The scans run on the event loop during the wait for the job, while TVNDEXIN and the DOS
    // program are both alive.
    QObject::connect(&timer, &QTimer::timeout, [&] { scanProcesses(&scan, secret); });
    timer.start(25);
    // The secret is passed twice, once quoted with blanks behind it and once bare, so both ways of
    // writing a password are covered. The 1.2 s of sleep leave room for many scans 25 ms apart.
    JobSpec s = job("sleep 1.2 -s" + core::dosArg(QString::fromStdString(secret + " with blanks")) +
                    " -s" + QString::fromStdString(secret));
    JobOutcome r = runAndPresent(s);
    timer.stop();
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(scan.sawTvndexin) << "the scan never saw the job running";
    EXPECT_TRUE(scan.sawChildWithSecret) << "the scan never saw the DOS program";
    EXPECT_FALSE(scan.secretOnCommandLine) << scan.offender;
}

}  // namespace
