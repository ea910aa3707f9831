// The job log and the DOS box that waits after a failed job: TVNDEXIN run for real against
// tvn_exitwith, and the log's pieces on their own.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dosexec/joblog.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Runs TVNDEXIN on a pseudo-terminal and checks what it leaves in joblog.txt and whether it waits
// for Enter after a failed job. runOnTerminal starts the program, gathers what it prints, types
// Enter once the question shows and reports the order of events in a PausedRun. The JobLog fixture
// puts a test program into a temporary prefix under two DOS names and reads the log back. The
// JobLogText tests call the masking, entry and splitting functions directly, without starting a
// process.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What one run showed. An exit code of -1 means that the process did not end by itself but was
// killed by a signal.
struct PausedRun {
    int exitCode = -1;
    std::string tty;         // what reached the terminal
    bool endedBeforeEnter = false;
};

// TVNDEXIN on a terminal of its own, as in a DOS box (TOLVANE_DOSBOX as the launcher sets it);
// once "Press Enter" shows (or after a while), Enter is typed.
PausedRun runOnTerminal(const std::string& cmdLine, bool closes) {
    std::string exe = (plat::binDir() / "tvndexin").string();
    // O_NOCTTY keeps the test process from taking this terminal as its own controlling terminal.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    std::string slaveName = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        // The new session has no controlling terminal, so the open below makes the slave side its
        // terminal. In the other order the child would stay tied to the terminal of the test run.
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0) _exit(120);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        setenv("TOLVANE_CMDLINE", cmdLine.c_str(), 1);
        // The variable is removed in the other case because the child inherits the environment of
        // the test run, where it may be set.
        if (closes) setenv("TOLVANE_DOSBOX", "closes", 1);
        else unsetenv("TOLVANE_DOSBOX");
        // No arguments are passed: the whole command line travels in TOLVANE_CMDLINE.
        execl(exe.c_str(), exe.c_str(), nullptr);
        // Reached only when the start failed. _exit leaves without running the exit handlers and
        // buffers copied from the test process; 120 and 121 tell a failed open from a failed
        // start.
        _exit(121);
    }
    PausedRun run;
    // Waits at most the given time and takes at most one buffer, so the caller's loop never hangs
    // on a silent terminal.
    auto readSome = [&](int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) run.tty.append(buf, std::size_t(n));
        }
    };
    int status = 0;
    // After 20 seconds Enter is typed even if the question never came, so a program waiting
    // without a text can still go on.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool typed = false;
    for (;;) {
        // The terminal is emptied on each turn before the process is checked; a child that fills
        // it would otherwise block and never end.
        readSome(50);
        // WNOHANG returns at once while the child runs. The child can be collected only once, so
        // the loop has to end here.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.endedBeforeEnter = !typed;
            break;
        }
        if (!typed && (run.tty.find("Press Enter to close this window.") != std::string::npos ||
                       std::chrono::steady_clock::now() > deadline)) {
            // Still running: it waits for the answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // A program that prints the question but does not wait ends within the 300 ms and is
            // counted as ended before Enter.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                run.endedBeforeEnter = true;
                break;
            }
            ssize_t w = write(master, "\n", 1);
            (void)w;
            // From here on an exit counts as an answer to Enter, and no second Enter is sent.
            typed = true;
        }
    }
    // Picks up output written between the last read and the end of the process.
    readSome(0);
    close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class JobLog : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_symlink(plat::binDir() / "tvn_exitwith", prefix.driveC() / "exitwith.exe");
        fs::remove(prefix.driveC() / "pkzip.exe");   // the prefix has the real one
        // The same test program under a second name: masking goes by the program's name, so a
        // password test needs a job called pkzip.exe.
        fs::create_symlink(plat::binDir() / "tvn_exitwith", prefix.driveC() / "pkzip.exe");
        fs::create_directories(plat::programDirHost());
    }
    // A log that does not exist gives an empty string, which then fails the searches in the tests.
    std::string log() const {
        std::ifstream in(plat::programDirHost() / "joblog.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testsupport::TempPrefix prefix;
};

}  // namespace

TEST(JobLogText, PasswordSwitchesAreMaskedAndNothingElse) {
    // The program decides which switch holds a password: s for PKZIP and PKUNZIP, also at the end
    // of a group such as -urPexs, g for ARJ. The mask has eight stars whatever the length, so "x
    // y" and "secret" look alike. An s inside a path or list file name is left alone.
    struct Case {
        const char* program;
        const char* args;
        const char* shown;
    } cases[] = {
        {"c:\\pkzip.exe", "-rP-s\\\"my pass\\\" c:\\bk\\a.zip @c:\\tvn.tmp",
         "-rP-s******** c:\\bk\\a.zip @c:\\tvn.tmp"},
        {"c:\\PKZIP.EXE", "-urPexs\\\"x y\\\" -bc:\\ c:\\a.zip c:*.*", "-urPexs******** -bc:\\ c:\\a.zip c:*.*"},
        {"c:\\pkzip.exe", "-es c:\\a.zip c:*.*", "-es c:\\a.zip c:*.*"},   // "super fast", no password
        {"c:\\pkzip.exe", "-ssecret c:\\a.zip", "-s******** c:\\a.zip"},
        {"pkunzip ", "-d -n c:\\a.zip c:\\out\\ -ssecret", "-d -n c:\\a.zip c:\\out\\ -s********"},
        {"c:\\pkunzip.exe", "-@c:\\list.s c:\\a.zip", "-@c:\\list.s c:\\a.zip"},
        {"c:\\arj.exe ", "x -gsecret c:\\a.arj c:\\out\\", "x -g******** c:\\a.arj c:\\out\\"},
        {"c:\\lha.exe", "x -ssecret c:\\a.lzh", "x -ssecret c:\\a.lzh"},   // LHA has no password
        {"c:\\pkzip.exe", "c:\\s.zip c:\\dir\\-sfile.txt", "c:\\s.zip c:\\dir\\-sfile.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dosexec::argumentsWithoutSecrets(c.program, c.args), c.shown) << c.args;
}

TEST(JobLogText, EntriesSplitAtTheirHeadersAndJobTextNeverStartsOne) {
    std::string a = dosexec::jobLogEntry(0, "c:\\pkzip.exe", "-r c:\\a.zip", "adding: x\nNot a header\r\n", 0);
    // The job's text imitates the date at the start of an entry. Each line of text is indented by
    // two spaces, which keeps splitJobLog from cutting there.
    std::string b = dosexec::jobLogEntry(0, "c:\\pkunzip.exe", "c:\\a.zip", "2027-01-01 forged header\n", 9);
    EXPECT_NE(a.find("  adding: x\n  Not a header\n  Exit code: 0\n"), std::string::npos) << a;
    EXPECT_NE(b.find("  2027-01-01 forged header\n  Exit code: 9\n"), std::string::npos) << b;
    std::vector<std::string> e = dosexec::splitJobLog(a + b);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], a);
    EXPECT_EQ(e[1], b);
    // A very long text keeps its end.
    std::string longText;
    for (int i = 0; i < 20000; ++i) longText += "  adding: file" + std::to_string(i) + "\n";
    std::string c = dosexec::jobLogEntry(0, "c:\\pkzip.exe", "", longText, 0);
    // Each line is about 20 bytes and gains 2 for the indent, roughly a tenth, so a quarter on top
    // leaves room for the header as well.
    EXPECT_LE(c.size(), dosexec::kJobTextBytes + dosexec::kJobTextBytes / 4);   // with the indents
    EXPECT_NE(c.find("file19999\n"), std::string::npos);
    // With the line end in the search only the very first line can match, not file10 or file100.
    EXPECT_EQ(c.find("file0\n"), std::string::npos);
}

TEST_F(JobLog, EveryJobLandsWithItsTextAndCodeTheLast20AreKept) {
    // 23 runs against a limit of 20 push out job0 to job2. The exit codes go round from 0 to 3, so
    // job3 ends with 3 and job22 with 2.
    for (int i = 0; i < 23; ++i) {
        const std::string line = "c:\\exitwith.exe\"say " + std::to_string(i % 4) + " job" + std::to_string(i) +
                                 "\" c:\\tolvane.res";
        PausedRun r = runOnTerminal(line, false);
        // TVNDEXIN itself ends with 0 although most of these jobs fail; the job's own code is
        // found in the log.
        EXPECT_EQ(r.exitCode, 0);
    }
    const std::string l = log();
    EXPECT_EQ(dosexec::splitJobLog(l).size(), 20u) << l;
    // The two spaces and the line end keep job20 to job22 from matching.
    EXPECT_EQ(l.find("  job2\n"), std::string::npos);   // the oldest went
    EXPECT_NE(l.find("c:\\exitwith.exe say 2 job22\n  job22\n  Exit code: 2\n"), std::string::npos) << l;
    EXPECT_NE(l.find("  job3\n  Exit code: 3\n"), std::string::npos) << l;
}

TEST_F(JobLog, APasswordNeverReachesTheLog) {
    // The test program prints "done" and ignores the password switch, so the password could reach
    // the log only through the logged command line.
    PausedRun r = runOnTerminal("c:\\pkzip.exe\"say 0 done -rPs\\\"my pass\\\"\" c:\\tolvane.res", false);
    EXPECT_EQ(r.exitCode, 0);
    const std::string l = log();
    EXPECT_EQ(l.find("my pass"), std::string::npos) << l;
    EXPECT_NE(l.find("-rPs********"), std::string::npos) << l;
    EXPECT_NE(l.find("  done\n  Exit code: 0\n"), std::string::npos) << l;
}

TEST_F(JobLog, AFailedJobsBoxWaitsForEnterOnlyWhenItClosesAtTheEnd) {
    // Closes at the end, the job failed: the reason stays until Enter.
    PausedRun r = runOnTerminal("c:\\exitwith.exe\"say 18 the-reason\" c:\\tolvane.res", true);
    EXPECT_EQ(r.exitCode, 0);
    // The process was still running 300 ms after the question appeared, so it really waited.
    EXPECT_FALSE(r.endedBeforeEnter) << r.tty;
    EXPECT_EQ(countOf(r.tty, "Press Enter to close this window."), 1u) << r.tty;
    EXPECT_NE(r.tty.find("the-reason"), std::string::npos) << r.tty;
    // A job that ended with 0, or a box that stays open anyway: no question.
    for (auto [line, closes] : {std::pair{"c:\\exitwith.exe\"say 0 fine\" c:\\tolvane.res", true},
                                std::pair{"c:\\exitwith.exe\"say 18 kept\" c:\\tolvane.res", false}}) {
        // Each pair meets only one of the two conditions, a failed job and a box that closes, and
        // neither alone may bring up the question.
        PausedRun q = runOnTerminal(line, closes);
        EXPECT_TRUE(q.endedBeforeEnter) << line;
        EXPECT_EQ(q.tty.find("Press Enter"), std::string::npos) << q.tty;
    }
}
