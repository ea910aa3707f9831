/*
 * Checks how the launcher finds a program from a DOS command line, plans its arguments and
 * environment, starts it and follows it to its end, and how the started program gets its command
 * line back. The Launcher fixture gives each test its own temporary prefix, whose drive C: is
 * filled with small scripts or links. Tests that call planStart only inspect the returned plan;
 * tests that call start run a real child, wait on its exitFd and read the wait status before
 * closeJob. The DOS current directory and the environment belong to the whole process, so a test
 * sets what it depends on.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/dospath.h"
#include "platform/launcher.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using plat::StartError;

namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // Copies the old value before changing anything, because the pointer from getenv may be
    // invalid after setenv. had_ keeps an unset variable apart from one set to an empty string. A
    // null value removes the variable for the lifetime of the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that was absent before is unset again, not left empty. Two objects for the same
    // name must end in reverse order of creation, which nested scopes give.
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// The temporary stream closes at the end of its statement, so the script is complete before chmod.
// The mode is set explicitly because a file made by ofstream has no execute bit; with executable
// false it stays 0644, which the NotExecutable case needs.
void writeExecutable(const fs::path& p, bool executable = true) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\nexit 0\n";
    chmod(p.c_str(), executable ? 0755 : 0644);
}

// Waits without polling for the job's descriptor, then reaps it.
bool waitForEnd(plat::Job& job, int timeoutMs) {
    pollfd p{job.exitFd, POLLIN, 0};
    // poll gives 1 when the descriptor has an event, 0 on timeout and -1 on error, so anything but
    // 1 means the end was not seen.
    if (poll(&p, 1, timeoutMs) != 1) return false;
    return plat::moduleUsage(job) == 0;
}

// Splits at the first '=', so "received=a=b" gives the key received with the value a=b. Lines
// without '=' are dropped, a repeated key keeps its last value, and a file that cannot be opened
// gives an empty map.
std::map<std::string, std::string> readProbe(const fs::path& p) {
    std::map<std::string, std::string> m;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

class Launcher : public ::testing::Test {
protected:
    // Must stay declared before c: members are initialised in declaration order, and c takes its
    // path from prefix.
    testsupport::TempPrefix prefix;
    fs::path c = prefix.driveC();
};

// The same file name is put into several directories, so the path that comes back reveals the
// search order. "both" lies in tolvane, windows and the root of C:, and "rootonly" in the root and
// on the host PATH.
TEST_F(Launcher, FindsProgramsAsDosDoes) {
    writeExecutable(c / "tools/zipper");
    writeExecutable(c / "tolvane/both");
    writeExecutable(c / "windows/both");
    writeExecutable(c / "both");
    writeExecutable(c / "windows/winonly.com");
    writeExecutable(c / "rootonly");
    writeExecutable(c / "plain.txt", false);
    fs::path hostBin = prefix.root() / "hostbin";
    writeExecutable(hostBin / "hostonly");
    writeExecutable(hostBin / "rootonly");
    ScopedEnv path("PATH", (hostBin.string() + ":/usr/bin:/bin").c_str());
    // c:\tools holds only zipper, so none of the bare names in the table can be found in the
    // current directory and each row tests the later search steps.
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\tools"), plat::DosError::None);

    struct Case {
        const char* name;
        // No value means that the lookup must fail; why then tells a missing program from a file
        // that is there but lacks the execute bit.
        std::optional<fs::path> host;
        StartError why;
    } cases[] = {
        {"c:\\tools\\zipper.exe", c / "tools/zipper", StartError::None},   // .exe matches "zipper"
        {"C:\\TOOLS\\ZIPPER", c / "tools/zipper", StartError::None},
        {"c:\\tools\\zipper.com", c / "tools/zipper", StartError::None},
        {"both", c / "tolvane/both", StartError::None},                     // program dir first
        {"winonly", c / "windows/winonly.com", StartError::None},           // ".com" tried
        {"rootonly.exe", c / "rootonly", StartError::None},                 // c:\ before host PATH
        {"hostonly", hostBin / "hostonly", StartError::None},
        {"c:\\windows\\rootonly", std::nullopt, StartError::NotFound},      // directory given: only there
        {"c:\\plain.txt", std::nullopt, StartError::NotExecutable},
        {"nosuchprogram", std::nullopt, StartError::NotFound},
        {"c:\\tools\\zip*", std::nullopt, StartError::NotFound},            // no wildcards
        {"/bin/sh", fs::path("/bin/sh"), StartError::None},
    };
    for (const auto& k : cases) {
        // Starts as Other, which no row expects, so a lookup that leaves why untouched fails its
        // row.
        StartError why = StartError::Other;
        std::optional<std::string> got = plat::findProgram(k.name, &why);
        EXPECT_EQ(why, k.why) << k.name;
        // Stops the test here if only one side has a value, since *k.host is read below whenever
        // something was found.
        ASSERT_EQ(got.has_value(), k.host.has_value()) << k.name;
        if (got) {
            // Compares the files reached and not the spelling, because the path may lead through
            // symbolic links, as /bin/sh does on many systems.
            EXPECT_EQ(fs::canonical(*got), fs::canonical(*k.host)) << k.name;
        }
    }

    // The DOS current directory comes before everything.
    writeExecutable(c / "here/both");
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\here"), plat::DosError::None);
    EXPECT_EQ(fs::canonical(*plat::findProgram("both")), fs::canonical(c / "here/both"));
}

TEST_F(Launcher, ModuleUsageGoesFromOneToZero) {
    StartError why;
    // The 0.3 seconds leave time to see the job still running: usage 1 and wait status -1. The
    // 10000 ms below are only an upper bound, since waitForEnd returns as soon as the descriptor
    // reports the end.
    std::optional<plat::Job> job = plat::start("/bin/sleep 0.3", plat::ShowState::Normal, &why);
    ASSERT_TRUE(job) << int(why);
    EXPECT_GT(job->id, 0);
    EXPECT_GE(job->exitFd, 0);
    EXPECT_EQ(plat::moduleUsage(*job), 1);
    EXPECT_EQ(plat::jobWaitStatus(*job), -1);
    ASSERT_TRUE(waitForEnd(*job, 10000));
    // waitForEnd has already seen the end; asking once more must still give 0, and the wait status
    // must remain readable afterwards.
    EXPECT_EQ(plat::moduleUsage(*job), 0);
    int st = plat::jobWaitStatus(*job);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    plat::closeJob(*job);
    // closeJob marks the descriptor as gone, so that its number, which the system may hand out
    // again, is not used through this job.
    EXPECT_EQ(job->exitFd, -1);

    EXPECT_FALSE(plat::start("c:\\nothing.exe", plat::ShowState::Normal, &why));
    EXPECT_EQ(why, StartError::NotFound);
}

// Four kinds of argument are told apart. c:\docs\letter.txt exists in another letter case and
// becomes the real host path; new.txt does not exist but its directory does, so it is converted
// too; c:\nodir\x has no directory and stays as typed; -n is no path and passes unchanged. The
// quotes only group "two words" into one argument and are gone from argv.
TEST_F(Launcher, ForeignProgramsGetHostPathsForDosPaths) {
    prefix.writeFile("drive_c/Docs/Letter.TXT", "x");
    std::optional<plat::StartPlan> plan =
        plat::planStart("/bin/cat c:\\docs\\letter.txt -n c:\\docs\\new.txt c:\\nodir\\x \"two words\"",
                        plat::ShowState::Normal);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->dosAware);
    // The lines below index up to argv[5], so a shorter list must end the test here.
    ASSERT_EQ(plan->argv.size(), 6u);
    EXPECT_EQ(plan->argv[0], "/bin/cat");
    EXPECT_EQ(fs::canonical(plan->argv[1]), fs::canonical(c / "Docs/Letter.TXT"));
    EXPECT_EQ(plan->argv[2], "-n");
    // weakly_canonical accepts a last part that does not exist; canonical would throw for new.txt.
    EXPECT_EQ(fs::weakly_canonical(plan->argv[3]), fs::weakly_canonical(c / "Docs/new.txt"));
    EXPECT_EQ(plan->argv[4], "c:\\nodir\\x");
    EXPECT_EQ(plan->argv[5], "two words");
    // rfind with start 0 gives 0 only if the entry begins with the variable's name, so this shows
    // that a foreign program is not handed the command line variable.
    for (const auto& e : plan->env) EXPECT_NE(e.rfind(plat::kCmdLineVar, 0), 0u) << e;
}

// Our own programs: the command line travels in TOLVANE_CMDLINE, never on argv.
TEST_F(Launcher, OwnProgramsReceiveTheirCommandLineThroughTheEnvironment) {
    fs::path probe = plat::binDir() / "tvn_probe";
    ASSERT_TRUE(fs::exists(probe)) << probe;
    fs::create_symlink(probe, c / "probe.exe");
    fs::create_directories(c / "Work");
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\work"), plat::DosError::None);
    fs::path out = prefix.root() / "probe.out";
    // Must be set before start, because the child inherits its environment then and learns from
    // this variable where to write its facts.
    ScopedEnv env("TVN_PROBE_OUT", out.c_str());

    // The quotes and the double space are deliberate: equality with the received text shows that
    // the tail is passed on as it stands, not split and joined again.
    const std::string tail = "\"-a -ssecret pass c:\\x.zip\"  c:\\tolvane.res";
    std::optional<plat::Job> job = plat::start("c:\\probe.exe " + tail, plat::ShowState::Normal);
    ASSERT_TRUE(job);
    ASSERT_TRUE(waitForEnd(*job, 10000));
    int st = plat::jobWaitStatus(*job);
    // WEXITSTATUS has a meaning only after a normal exit, hence the test of WIFEXITED first. A
    // status of 7 shows that the child's own result arrives and not a plain 0.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 7);
    plat::closeJob(*job);

    auto facts = readProbe(out);
    // An argc of 1 means that the child saw just its own name; the arguments came by the other
    // way.
    EXPECT_EQ(facts["argc"], "1");
    EXPECT_EQ(facts["received"], tail);
    EXPECT_EQ(facts["proc"].find("secret"), std::string::npos) << facts["proc"];
    EXPECT_EQ(facts["through"], "yes");
    EXPECT_EQ(facts["left"], "no");
    // The DOS current directory c:\work, set before the start, becomes the child's host directory,
    // found under its real spelling Work.
    EXPECT_EQ(fs::canonical(facts["cwd"]), fs::canonical(c / "Work"));
    EXPECT_EQ(facts["drive"], "c");
}

TEST_F(Launcher, TvndexinRunsAsThePifPrescribes) {
    // A stand-in TVNDEXIN in a private bin directory (the prefix links to it).
    fs::path bin = prefix.root() / "bin";
    fs::create_directories(bin);
    fs::copy_file(plat::binDir() / "tvn_probe", bin / "tvndexin");
    // Set after the copy above, which still takes tvn_probe from the regular bin directory.
    ScopedEnv binEnv("TOLVANE_BINDIR", bin.c_str());
    // ensurePrefix leaves existing links alone, so the old one has to go before the call can
    // create one into the private directory.
    fs::remove(c / "tolvane/tvndexin.exe");
    ASSERT_TRUE(plat::ensurePrefix());

    const std::string line =
        "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-ex -smy pass c:\\b.zip c:\\src\\*.*\"c:\\tolvane.res";
    // Cuts at the first space, which ends the program name. The tail then starts at c:\pkzip.exe
    // and keeps the quotes that touch their neighbours without a space.
    const std::string tail = line.substr(line.find(' ') + 1);
    // The prefix "TOLVANE_CMDLINE=" is 16 characters long, so substr(16) is the value alone. A
    // missing variable gives a marker text that cannot equal the tail.
    auto cmdlineOf = [](const plat::StartPlan& p) {
        for (const auto& e : p.env)
            if (e.rfind("TOLVANE_CMDLINE=", 0) == 0) return e.substr(16);
        return std::string("<none>");
    };
    // Replaces the whole PIF and closes it within the statement, so the next planStart reads the
    // new settings.
    auto writePif = [&](const char* text) { std::ofstream(c / "windows/tvndexin.pif") << text; };
    fs::path xterm = "/usr/bin/xterm";

    {
        // The plans in this block are compared but not started, so no X server has to answer at
        // :42.
        ScopedEnv display("DISPLAY", ":42");
        writePif("# windowed\nwindow=terminal\nclose=yes\n");
        auto plan = plat::planStart(line, plat::ShowState::Normal);
        ASSERT_TRUE(plan);
        if (!fs::exists(xterm)) GTEST_SKIP() << "xterm is not installed";
        // xterm takes everything after -e as the command to run, so the program comes last and
        // stands alone: its arguments travel in the environment. The title carries the file name
        // of the program that the tail names first, pkzip.exe from c:\pkzip.exe.
        std::vector<std::string> expected = {plan->program, "-geometry", "80x25", "-T",
                                             "TVNDEXIN - pkzip.exe", "-e",
                                             (c / "tolvane/tvndexin.exe").string()};
        EXPECT_TRUE(plan->terminal);
        EXPECT_EQ(plan->argv, expected);
        EXPECT_EQ(cmdlineOf(*plan), tail);
        for (const auto& a : plan->argv) EXPECT_EQ(a.find("pass"), std::string::npos) << a;

        // Upper case values and CR LF line ends must be understood as well. close=no turns into
        // -hold, which keeps the xterm window open after the program has ended.
        writePif("window=TERMINAL\r\nclose=no\r\n");
        plan = plat::planStart(line, plat::ShowState::Normal);
        ASSERT_TRUE(plan);
        EXPECT_NE(std::find(plan->argv.begin(), plan->argv.end(), "-hold"), plan->argv.end());

        writePif("window=fullscreen\nclose=yes\n");
        plan = plat::planStart(line, plat::ShowState::Normal);
        ASSERT_TRUE(plan);
        EXPECT_NE(std::find(plan->argv.begin(), plan->argv.end(), "-fullscreen"), plan->argv.end());

        // Hidden (an unattended run): no DOS box whatever the PIF asks for.
        writePif("window=fullscreen\nclose=no\n");
        plan = plat::planStart(line, plat::ShowState::Hide);
        ASSERT_TRUE(plan);
        EXPECT_FALSE(plan->terminal);
        EXPECT_EQ(plan->argv, std::vector<std::string>{(c / "tolvane/tvndexin.exe").string()});
        EXPECT_EQ(cmdlineOf(*plan), tail);

        writePif("window=none\n");
        plan = plat::planStart(line, plat::ShowState::Normal);
        ASSERT_TRUE(plan);
        EXPECT_FALSE(plan->terminal);
        EXPECT_EQ(plan->argv, std::vector<std::string>{(c / "tolvane/tvndexin.exe").string()});
    }
    {
        // Null removes DISPLAY. Without it no xterm can open, so the program is planned to run
        // directly although the PIF asks for a terminal, and its tail still goes through the
        // environment.
        ScopedEnv display("DISPLAY", nullptr);
        writePif("window=terminal\nclose=yes\n");
        auto plan = plat::planStart(line, plat::ShowState::Normal);
        ASSERT_TRUE(plan);
        EXPECT_FALSE(plan->terminal);
        EXPECT_EQ(plan->argv.size(), 1u);
        EXPECT_EQ(cmdlineOf(*plan), tail);
    }
}

TEST(ReceivedCommandLine, ShellArgumentsComeBackAsTheyWere) {
    // With the variable absent, the line has to be rebuilt from argv, as when a shell starts the
    // program.
    ScopedEnv none(plat::kCmdLineVar, nullptr);
    const char* raw[] = {"tvndexin", "c:\\pkzip.exe", "-r c:\\a.zip c:\\src\\*.*", "c:\\r"};
    char* argv[4];
    // argv holds exactly four entries and no closing null pointer, so the functions must go by the
    // count.
    for (int i = 0; i < 4; ++i) argv[i] = const_cast<char*>(raw[i]);
    const std::vector<std::string> expected = {raw[1], raw[2], raw[3]};

    // The third argument contains spaces, so joining must mark its limits in a way that both
    // splitting rules undo. The program name is not part of the result.
    EXPECT_EQ(plat::splitTvndexinLine(plat::receivedCommandLine(4, argv, plat::LineRule::Tvndexin)), expected);
    EXPECT_EQ(plat::splitCrtLine(plat::receivedCommandLine(4, argv)), expected);
    EXPECT_EQ(plat::receivedArguments(4, argv, plat::LineRule::Tvndexin), expected);
}

// Under the Tvndexin rule a quote also ends the word before it, so c:\pkzip.exe"-a x" splits into
// c:\pkzip.exe and -a x although no space parts them.
TEST(ReceivedCommandLine, TheEnvironmentWinsAndIsRemoved) {
    ScopedEnv cmd(plat::kCmdLineVar, "c:\\pkzip.exe\"-a x\" c:\\tolvane.res");
    char name[] = "tvndexin";
    char* argv[] = {name};
    EXPECT_EQ(plat::receivedArguments(1, argv, plat::LineRule::Tvndexin),
              (std::vector<std::string>{"c:\\pkzip.exe", "-a x", "c:\\tolvane.res"}));
    // Reading the line takes the variable out of the environment, so programs started later do not
    // inherit it. cameThroughLauncher must still answer yes after that.
    EXPECT_EQ(std::getenv(plat::kCmdLineVar), nullptr);
    EXPECT_TRUE(plat::cameThroughLauncher());
}

TEST(ReadPif, ReadsTheDocumentedFormat) {
    // The process id keeps test runs that share the temporary directory apart.
    fs::path dir = fs::temp_directory_path() / ("tvnpif" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The rows cover spaces around key and value, mixed case, comments and CR LF. A setting that
    // is not given falls back to its default: "window=none" alone still closes on exit, and an
    // empty text gives Terminal with close true.
    struct Case {
        const char* text;
        plat::PifSettings::Window window;
        bool close;
    } cases[] = {
        {"window=terminal\nclose=yes\n", plat::PifSettings::Window::Terminal, true},
        {"# comment\n Window = FullScreen \nclose=no\n", plat::PifSettings::Window::FullScreen, false},
        {"window=none\r\n", plat::PifSettings::Window::None, true},
        {"", plat::PifSettings::Window::Terminal, true},
    };
    for (const auto& k : cases) {
        std::ofstream(dir / "t.pif") << k.text;
        plat::PifSettings pif = plat::readPif((dir / "t.pif").string());
        EXPECT_EQ(pif.window, k.window) << k.text;
        EXPECT_EQ(pif.closeOnExit, k.close) << k.text;
    }
    // A missing file is no error and gives the same window as an empty one.
    EXPECT_EQ(plat::readPif((dir / "missing").string()).window, plat::PifSettings::Window::Terminal);
    fs::remove_all(dir);
}

TEST(ShippedPifs, AreTheWindowedAndTheFullScreenCopies) {
    plat::PifSettings w = plat::readPif((plat::dataDir() / "tolvan-w.rpf").string());
    plat::PifSettings f = plat::readPif((plat::dataDir() / "tolvan-f.rpf").string());
    EXPECT_EQ(w.window, plat::PifSettings::Window::Terminal);
    EXPECT_TRUE(w.closeOnExit);
    EXPECT_EQ(f.window, plat::PifSettings::Window::FullScreen);
    EXPECT_TRUE(f.closeOnExit);
}

}  // namespace
