// TVNDEXIN run for real against the test program tvn_exitwith ("c:\exitwith.exe" in a fresh
// prefix), without a controlling terminal unless a test gives it one.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Runs the real tvndexin binary in a throwaway prefix and checks its exit code, its console text
// and the files it and its child program leave on C:. Each test hands arguments or a launcher
// command line to runTvndexin, which forks, executes the binary and collects an Outcome, and then
// reads result files through the fixture's file(). The child program's exit or its report file
// shows what it received. Console text is compared byte for byte, so the constants here must match
// the program's output down to each "\r" and "\n".
const std::string kBanner = "\rTolvane DOS execution interface 1.2\n\r";
const std::string kNotice = "Run TVNDEXIN.EXE for more information.\n\n\r";
const std::string kHelp =
    "\n"
    "Tolvane DOS execution interface was made for using DOS redirection from\n"
    "MS Windows (and from other programs as well). If you try to enter\n"
    "\n"
    "     MORE < AUTOEXEC.BAT\n"
    "\n"
    "from the File|Run menu in Program Manager (or executing the same command from\n"
    "inside any other program) '<' and 'AUTOEXEC.BAT' will be treated as normal\n"
    "command line arguments instead of a redirection command. TVNDEXIN.EXE enables\n"
    "you to use redirection from Windows and other programs. TVNDEXIN.EXE also\n"
    "writes the errorlevel code returned from the DOS program to file, so that it\n"
    "can be read from Windows.\n";

// An exitCode of -1 means the pipe could not be made or the process did not exit by itself. No
// real exit status (0 to 255) can be mistaken for it.
struct Outcome {
    int exitCode = -1;
    std::string out;   // standard output
    std::string tty;   // what reached the terminal (withTerminal only)
};

// Stops at end of file and also at a read error. The terminal case relies on the latter, because
// its master side ends with an error and not with a plain end of file.
std::string readFd(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, std::size_t(n));
    return s;
}

// Starts TVNDEXIN from "a shell" (argv) or as the launcher does (cmdLine in TOLVANE_CMDLINE),
// in a process group of its own; `whileRunning` gets its process id while it runs.
Outcome runTvndexin(const std::vector<std::string>& args, const std::optional<std::string>& cmdLine = {},
                bool withTerminal = false, const std::function<void(pid_t)>& whileRunning = {}) {
    std::string exe = (plat::binDir() / "tvndexin").string();
    int outPipe[2];
    if (pipe(outPipe) != 0) return {};
    int master = -1;
    std::string slaveName;
    if (withTerminal) {
        // O_NOCTTY keeps the terminal from becoming the test process's own. The slave's name is
        // fetched before the fork so that the child can open it.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slaveName = ptsname(master);
    }
    pid_t pid = fork();
    if (pid == 0) {
        // The new session also makes the child leader of a process group whose id is its pid. That
        // is why a test can signal the whole job with kill(-pid).
        setsid();   // no controlling terminal ...
        if (withTerminal) {
            // Without O_NOCTTY, the first terminal a session leader opens becomes its controlling
            // terminal, so this must come after setsid(). The descriptor stays open across execv.
            int slave = open(slaveName.c_str(), O_RDWR);   // ... unless this one becomes it
            if (slave < 0) _exit(120);
        }
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(outPipe[1], 1);
        close(outPipe[0]);
        // The variable is set or removed explicitly, so a value inherited from the environment of
        // the test run cannot change which path is tested.
        if (cmdLine) setenv("TOLVANE_CMDLINE", cmdLine->c_str(), 1);
        else unsetenv("TOLVANE_CMDLINE");
        std::vector<char*> argv{exe.data()};
        // argv holds pointers into these strings, so the copy must stay alive and unchanged until
        // execv.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the parent's exit handlers and buffered
        // output, and 121 (like 120 above) differs from the codes the tests expect.
        _exit(121);
    }
    // The parent must drop its write end, or readFd below would never see the end of the output.
    close(outPipe[1]);
    if (whileRunning) whileRunning(pid);
    Outcome run;
    // Reads to the end before waitpid. In the other order, a child that filled the pipe would
    // block while the parent waited for it.
    run.out = readFd(outPipe[0]);
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (master >= 0) {
        // If some process still held the slave open, a blocking read would hang here. Now the read
        // returns what is buffered and then fails, which ends readFd.
        fcntl(master, F_SETFL, O_NONBLOCK);
        run.tty = readFd(master);
        close(master);
    }
    return run;
}

class Tvndexin : public ::testing::Test {
protected:
    // A link, not a copy, so that the program still leads back to the build's bin directory.
    // ForeignProgramGetsTheSplitArgumentVector depends on that difference.
    void SetUp() override {
        fs::create_symlink(plat::binDir() / "tvn_exitwith", prefix.driveC() / "exitwith.exe");
    }
    // A missing file gives nullopt and an empty one gives "", so comparing with "" also proves
    // that the file was created.
    std::optional<std::string> file(const std::string& nameInC) const {
        std::ifstream in(prefix.driveC() / nameInC, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testsupport::TempPrefix prefix;
};

TEST_F(Tvndexin, FewerThanThreeArgumentsShowHelpAndTouchNoResultFile) {
    prefix.writeFile("drive_c/r.res", "old");
    const std::vector<std::vector<std::string>> cases = {
        {}, {"c:\\exitwith.exe"}, {"c:\\exitwith.exe", "c:\\r.res"}};
    for (const auto& args : cases) {
        Outcome run = runTvndexin(args);
        EXPECT_EQ(run.exitCode, 2) << args.size() << " arguments";
        EXPECT_EQ(run.out, kBanner + kHelp) << args.size() << " arguments";
        EXPECT_EQ(file("r.res"), "old");
    }
    // The same through the launcher's command line.
    Outcome run = runTvndexin({}, std::string("c:\\exitwith.exe\"exit 3\""));
    // The quotes split this line into c:\exitwith.exe and exit 3, which is two arguments and
    // therefore still one too few.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, kBanner + kHelp);
}

TEST_F(Tvndexin, StatusWordOfTheChild) {
    struct Case {
        std::string tail;
        std::string result;
    };
    const Case cases[] = {
        {.tail = "exit 0", .result = "0"},        {.tail = "exit 11",
         .result = "11"},       {.tail = "exit 255", .result = "255"},
        {.tail = "signal 2", .result = "256"},    {.tail = "signal 15",
         .result = "256"},    {.tail = "signal 1", .result = "256"},
        {.tail = "signal 3", .result = "256"},    {.tail = "critical 0",
         .result = "512"},   {.tail = "critical 19", .result = "531"},
    };
    for (const auto& c : cases) {
        Outcome run = runTvndexin({"c:\\exitwith.exe", c.tail, "c:\\tolvane.res"});
        EXPECT_EQ(run.exitCode, 0) << c.tail;
        EXPECT_EQ(file("tolvane.res"), c.result) << c.tail;
        EXPECT_EQ(run.out, kBanner + kNotice) << c.tail;
    }
    // A program that died of any other signal (a crash, an abort, kill -9) gives 768, which no
    // table has a row for, and the DOS box names the program and the signal. It used to be
    // 512, the critical error, which the windows call a write-protected disk.
    const Case deaths[] = {
        {.tail = "signal 9", .result = "EXITWITH.EXE died of signal 9 (SIGKILL, Killed).\n"},
        {.tail = "signal 11", .result = "EXITWITH.EXE died of signal 11 (SIGSEGV, Segmentation fault).\n"},
        {.tail = "signal 6", .result = "EXITWITH.EXE died of signal 6 (SIGABRT, Aborted).\n"},
    };
    for (const auto& c : deaths) {
        Outcome run = runTvndexin({"c:\\exitwith.exe", c.tail, "c:\\tolvane.res"});
        EXPECT_EQ(run.exitCode, 0) << c.tail;
        EXPECT_EQ(file("tolvane.res"), "768") << c.tail;
        EXPECT_EQ(run.out, kBanner + kNotice + c.result) << c.tail;
    }
}

TEST_F(Tvndexin, EndingTheJobsProcessGroupStillWritesTheResult) {
    // SIGINT, SIGHUP, SIGQUIT and SIGTERM to the whole group (TVNDEXIN and its DOS program) end
    // the DOS program; TVNDEXIN stays to write 256.
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        fs::remove(prefix.driveC() / "tolvane.res");
        // started.txt is the go-ahead for the signal. One left from the previous round would let
        // the signal go out before the new child runs.
        fs::remove(prefix.driveC() / "started.txt");
        bool sent = false;
        Outcome run = runTvndexin({"c:\\exitwith.exe", "started c:\\started.txt 10", "c:\\tolvane.res"},
                                  {}, false, [&](pid_t group) {
                                      // Polls for at most 500 * 10 ms = 5 s. Once the file exists,
                                      // setsid() has surely happened too, so the group to be
                                      // signalled exists.
                                      for (int i = 0; i < 500 && !file("started.txt"); ++i) usleep(10000);
                                      sent = file("started.txt") && ::kill(-group, sig) == 0;
                                  });
        ASSERT_TRUE(sent) << "signal " << sig << ": the DOS program never started";
        EXPECT_EQ(run.exitCode, 0) << "signal " << sig;
        EXPECT_EQ(file("tolvane.res"), "256") << "signal " << sig;
        EXPECT_EQ(run.out, kBanner + kNotice) << "signal " << sig;
    }
}

TEST_F(Tvndexin, MissingProgramGives345AndTheErrorLines) {
    // The wildcard would match exitwith.exe if it were expanded, so this case shows that a program
    // name is taken literally.
    for (const char* prog : {"c:\\nothere.exe", "nothere", "c:\\exit*.exe"}) {
        Outcome run = runTvndexin({prog, "exit 0", "c:\\tolvane.res"});
        EXPECT_EQ(run.exitCode, 1) << prog;
        EXPECT_EQ(file("tolvane.res"), "345") << prog;
        EXPECT_EQ(run.out, kBanner + kNotice +
                               "An error occured running the DOS application...\n"
                               "2 : No such file or directory\n"
                               "Unless this is error is \"Not enough memory\" there is a bug in "
                               "Tolvane.\n")
            << prog;
    }
}

TEST_F(Tvndexin, ProgramLookupTriesComAndExe) {
    // "exitwith" without extension finds "exitwith.exe"; the DOS current directory is C:'s root.
    Outcome run = runTvndexin({"exitwith", "exit 4", "c:\\tolvane.res"});
    EXPECT_EQ(file("tolvane.res"), "4");
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Tvndexin, ArgumentCountDecidesAboutTheInputFile) {
    prefix.writeFile("drive_c/in.txt", "comment line\r\nsecond\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string childSaw;
    };
    const Case cases[] = {
        // 3: no redirection (TVNDEXIN's own standard input is /dev/null here)
        {.args = {"c:\\exitwith.exe", "stdin c:\\out.txt", "c:\\tolvane.res"}, .childSaw = ""},
        // 4: the input file is the child's standard input
        {.args = {"c:\\exitwith.exe", "stdin c:\\out.txt", "c:\\in.txt", "c:\\tolvane.res"},
         .childSaw = "comment line\r\nsecond\r\n"},
        // 4 with an input file that cannot be opened: standard input stays closed
        {.args = {"c:\\exitwith.exe", "stdin c:\\out.txt", "c:\\missing.txt", "c:\\tolvane.res"},
         .childSaw = "closed"},
        // 5: the last argument is the result file, no redirection, the rest ignored
        {.args = {"c:\\exitwith.exe", "stdin c:\\out.txt", "c:\\in.txt", "c:\\other.res", "c:\\tolvane.res"},
         .childSaw = ""},
    };
    for (const auto& c : cases) {
        // Each case expects "0", so a result left by the case before would hide a run that wrote
        // none.
        std::filesystem::remove(prefix.driveC() / "tolvane.res");
        Outcome run = runTvndexin(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args.size();
        EXPECT_EQ(file("out.txt"), c.childSaw) << c.args.size();
        EXPECT_EQ(file("tolvane.res"), "0") << c.args.size();
        // With five arguments the fourth, c:\other.res, must be ignored and not created.
        EXPECT_FALSE(file("other.res"));
    }
}

TEST_F(Tvndexin, BothSplittingPathsHandTheSameCommandTail) {
    const std::string expected =
        "env: tail c:\\t.txt \"My Files\\\\\" -x\n"
        "tail\nc:\\t.txt\nMy Files\\\n-x\n";
    // Through the launcher: TVNDEXIN's rule splits the line at the quotes; \" is a quote.
    Outcome launched = runTvndexin({}, std::string("c:\\exitwith.exe\"tail c:\\t.txt \\\"My Files\\\\\\\" "
                                               "-x\" c:\\tolvane.res"));
    EXPECT_EQ(launched.exitCode, 0);
    EXPECT_EQ(file("t.txt"), expected);
    EXPECT_EQ(file("tolvane.res"), "0");
    // Both runs must produce the same text, so the first report is removed to keep it from
    // standing in for the second.
    std::filesystem::remove(prefix.driveC() / "t.txt");

    // From a shell: the arguments as the shell split them; quotes inside stay.
    Outcome shell = runTvndexin({"c:\\exitwith.exe", "tail c:\\t.txt \"My Files\\\\\" -x", "c:\\tolvane.res"});
    EXPECT_EQ(shell.exitCode, 0);
    EXPECT_EQ(file("t.txt"), expected);
}

TEST_F(Tvndexin, ForeignProgramGetsTheSplitArgumentVector) {
    // A copy outside the build's bin directory counts as a foreign Linux program.
    fs::copy_file(plat::binDir() / "tvn_exitwith", prefix.driveC() / "foreign");
    Outcome run = runTvndexin({"c:\\foreign", "tail c:\\t.txt \"a b\" -s\"my pass\"", "c:\\tolvane.res"});
    EXPECT_EQ(run.exitCode, 0);
    // DOS paths became host paths; TOLVANE_CMDLINE was not set.
    std::string host = plat::DosWorld::instance().resolve("c:\\t.txt").host.string();
    // The report starts with "argv" and not "env:", which shows where the program got its
    // arguments. Quotes are gone after the split: -s"my pass" arrives as the single argument -smy
    // pass.
    EXPECT_EQ(file("t.txt"), "argv\ntail\n" + host + "\na b\n-smy pass\n");
}

TEST_F(Tvndexin, ArgumentStringOfAnyLength) {
    // Far beyond the 126 characters or so that a real DOS command tail can hold, so a fixed
    // DOS-sized buffer on the way would cut it.
    std::string longArg(20000, 'x');
    Outcome run = runTvndexin({"c:\\exitwith.exe", "tail c:\\t.txt " + longArg, "c:\\tolvane.res"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(file("t.txt"), "env: tail c:\\t.txt " + longArg + "\ntail\nc:\\t.txt\n" + longArg + "\n");
}

TEST_F(Tvndexin, ResultFileThatCannotBeCreated) {
    Outcome run = runTvndexin({"c:\\exitwith.exe", "exit 0", "c:\\nodir\\r.res"});
    // Failing to write the result does not change the exit code. Only the message tells, and it
    // names the DOS path as it was given.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kBanner + kNotice +
                           "An error occured writing the errorlevel code to c:\\nodir\\r.res.\n");
}

TEST_F(Tvndexin, ConsoleLinesGoGreenToTheTerminal) {
    Outcome run = runTvndexin({"c:\\exitwith.exe", "exit 0", "c:\\tolvane.res"}, {}, true);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");   // nothing on standard output
    // The terminal turns "\n" into "\r\n".
    EXPECT_NE(run.tty.find("\x1b[92m\rTolvane DOS execution interface 1.2\r\n\r\x1b[0m"),
              std::string::npos)
        << run.tty;
    // The notice has its own colour start and reset, so it is searched for separately from the
    // banner. Its "\n\n\r" arrives as "\r\n\r\n\r".
    EXPECT_NE(run.tty.find("\x1b[92mRun TVNDEXIN.EXE for more information.\r\n\r\n\r\x1b[0m"),
              std::string::npos)
        << run.tty;
    EXPECT_EQ(file("tolvane.res"), "0");
}

}  // namespace
