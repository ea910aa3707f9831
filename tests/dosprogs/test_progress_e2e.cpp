// The status line of PKZIP and PKUNZIP: on standard error when that is a terminal, never on
// standard output (a pipe: what TVNDEXIN keeps for the job log), gone with TOLVANE_QUIET.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "dosprogs/progress.h"
#include "dosprogs/spawn.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

// The code stays -1 when the pipe cannot be made, when a signal ends the program and when it runs
// past the time limit.
struct Split {
    int code = -1;
    std::string out;    // standard output (a pipe)
    std::string term;   // standard error (a terminal)
};

// Runs a stand-in with standard output into a pipe and standard error on a terminal of its own.
Split runWithTerminalStderr(const std::string& program, const std::string& tail, bool quiet) {
    dosprogs::ToolCall c;
    c.setEnv = plat::DosWorld::instance().exportEnvironment();
    c.setEnv.push_back("TOLVANE_CMDLINE=" + tail);
    c.setEnv.push_back("TOLVANE_STATUS_FIRST_MS=0");
    if (quiet) c.setEnv.push_back("TOLVANE_QUIET=1");
    std::vector<std::string> env = dosprogs::toolEnvironment(c);
    // These pointers lead into the strings of env, so env must stay unchanged until execve; the
    // null entry ends the list.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = (plat::binDir() / program).string();
    std::string cwd = plat::DosWorld::instance().currentHostDirectory().string();
    // O_NOCTTY keeps the new terminal from becoming the test's own. grantpt and unlockpt must come
    // before the child opens the other side.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    std::string slaveName = ptsname(master);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &ws);
    int outPipe[2];
    if (pipe(outPipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        // A session of its own lets the child take the slave, opened next, as its controlling
        // terminal.
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(outPipe[1], 1);
        dup2(slave, 2);
        close(outPipe[0]);
        char* argv[] = {exe.data(), nullptr};
        if (chdir(cwd.c_str()) == 0) execve(exe.c_str(), argv, envp.data());
        // _exit leaves out the exit handlers and the stdio buffers copied from the test process by
        // fork.
        _exit(127);
    }
    // While the parent held this write end, the pipe would never report its end and the loop below
    // would run to its time limit.
    close(outPipe[1]);
    Split s;
    int status = 0;
    bool reaped = false, outOpen = true;
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < until) {
        // poll skips an entry whose descriptor is -1. Without that, the ended pipe would report
        // POLLHUP at once on each pass and the loop would spin.
        pollfd p[2] = {{master, POLLIN, 0}, {outOpen ? outPipe[0] : -1, POLLIN, 0}};
        poll(p, 2, 100);
        char buf[4096];
        if (p[0].revents & POLLIN) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) s.term.append(buf, std::size_t(n));
        }
        // A pipe whose writers are gone may report POLLHUP alone; the read that then returns 0
        // marks its end.
        if (p[1].revents & (POLLIN | POLLHUP)) {
            ssize_t n = read(outPipe[0], buf, sizeof buf);
            if (n > 0) s.out.append(buf, std::size_t(n));
            else outOpen = false;
        }
        if (!reaped) reaped = waitpid(pid, &status, WNOHANG) == pid;
        // The exit of the program is not enough, since its last output may still wait in the pipe
        // or the terminal, and one pass takes at most 4096 bytes from each.
        if (reaped && !outOpen && !(p[0].revents & POLLIN)) break;
    }
    if (!reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(outPipe[0]);
    close(master);
    s.code = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return s;
}

}  // namespace

// In the second row 327 MB remain at 54.5 MB/s, which gives 6 seconds; in the last, 3071 MB at 1
// MB/s give 51:11. With no time elapsed, rate and time left are omitted. In the third row the rate
// also comes from the capped 400 bytes: 500 would show as 0.5 KB/s.
TEST(StatusLineText, BytesPercentRateAndTimeLeft) {
    struct Case {
        std::int64_t done, total;
        double seconds;
        const char* text;
    } cases[] = {
        {0, 436 * 1048576LL, 0, "Restored 0.0 KB of 436.0 MB  0%"},
        {109 * 1048576LL, 436 * 1048576LL, 2.0, "Restored 109.0 MB of 436.0 MB  25%  54.5 MB/s  0:06 left"},
        {500, 400, 1.0, "Restored 0.4 KB of 0.4 KB  100%  0.4 KB/s  0:00 left"},   // never past the total
        {1048576LL, 3LL * 1073741824, 1.0, "Restored 1.0 MB of 3.00 GB  0%  1.0 MB/s  51:11 left"},
    };
    for (const auto& c : cases) EXPECT_EQ(dosprogs::statusLineText("Restored", c.done, c.total, c.seconds), c.text);
}

TEST(StatusLine, OnTheTerminalOnlyAndGoneWithQuiet) {
    testsupport::TempPrefix prefix;
    fs::path src = prefix.driveC() / "src";
    // 3000000 bytes are 2.86 MB, hence the "2.9 MB" looked for below.
    writeFile(src / "big.bin", randomBytes(3000000, 7));
    fs::create_directories(prefix.driveC() / "out");
    // The helper starts programs in this directory, which is what "c:big.bin", a name without a
    // leading backslash, is relative to.
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);

    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "shown");
        // Both results of the round before must go, or the comparison below could pass on an old
        // file.
        fs::remove(prefix.driveC() / "b.zip");
        fs::remove(prefix.driveC() / "out" / "big.bin");
        Split z = runWithTerminalStderr("pkzip", "- c:\\b.zip c:big.bin", quiet);
        EXPECT_EQ(z.code, 0) << z.out;
        Split u = runWithTerminalStderr("pkunzip", " c:\\b.zip c:\\out\\ ", quiet);
        EXPECT_EQ(u.code, 0) << u.out;
        EXPECT_EQ(readFile(prefix.driveC() / "out" / "big.bin"), readFile(src / "big.bin"));
        for (const Split* s : {&z, &u}) {
            EXPECT_EQ(s->out.find('\033'), std::string::npos) << s->out;   // nothing of it in the pipe
            EXPECT_EQ(s->out.find(" of 2.9 MB"), std::string::npos) << s->out;
        }
        const bool shown = z.term.find("Archived ") != std::string::npos && u.term.find("Restored ") != std::string::npos;
        EXPECT_EQ(shown, !quiet) << z.term << "\n---\n" << u.term;
        if (!quiet) {
            EXPECT_NE(u.term.find(" of 2.9 MB  "), std::string::npos) << u.term;
            // The scroll region is given back at the end.
            EXPECT_NE(u.term.rfind("\033[1;"), std::string::npos);
        }
    }
}
