// The stand-ins run as TOLVANE runs them: TVNDEXIN started by the launcher on the command line
// the job runner composes, in no window; the result file holds the exit word. Checked: a
// normal restore, a missing archive, a write-protected destination (the critical error, 512),
// Ctrl-C during ARJ (256) and during PKZIP (its own 255).
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dosprogs/spawn.h"
#include "e2e_support.h"
#include "lzh_writer.h"
#include "platform/launcher.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// --- processes -------------------------------------------------------------------------------

pid_t parentOf(pid_t pid) {
    std::string stat = readFile(fs::path("/proc") / std::to_string(pid) / "stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    char state = 0;
    int ppid = -1;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return -1;
    return ppid;
}

fs::path exeOf(pid_t pid) {
    std::error_code ec;
    return fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
}

// A child of `parent` running the program named `name` (file name of its executable), or -1.
pid_t childRunning(pid_t parent, const std::string& name) {
    pid_t found = -1;
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            pid_t pid = pid_t(std::atoi(e->d_name));
            if (parentOf(pid) == parent && exeOf(pid).filename() == name) {
                found = pid;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

pid_t waitForChild(pid_t parent, const std::string& name, std::chrono::seconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        pid_t p = childRunning(parent, name);
        if (p > 0) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// True once `sig` is pending for the (stopped) process.
bool signalPending(pid_t pid, int sig) {
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "status");
    std::string line;
    unsigned long long bit = 1ull << (sig - 1);
    while (std::getline(in, line))
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
    return false;
}

// Ctrl-C while the stand-in's real tool works: the tool is held (SIGSTOP) so that it cannot
// finish first, the stand-in gets SIGINT and passes it on, then the tool goes on and sees it.
// Returns false when the tool was never seen working. `holdAfter`: the tool stays held that
// long after the signal reached it (longer than the stand-in's grace: it is killed held).
bool interruptWhileWorking(pid_t tvndexin, const std::string& standIn, const std::string& tool,
                           std::chrono::milliseconds holdAfter = {}) {
    pid_t prog = waitForChild(tvndexin, standIn, std::chrono::seconds(20));
    if (prog < 0) return false;
    pid_t worker = waitForChild(prog, tool, std::chrono::seconds(20));
    if (worker < 0) return false;
    ::kill(worker, SIGSTOP);
    ::kill(prog, SIGINT);
    auto until = Clock::now() + std::chrono::seconds(10);
    while (!signalPending(worker, SIGINT) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(holdAfter);
    ::kill(worker, SIGCONT);
    return true;
}

// --- jobs ------------------------------------------------------------------------------------

struct JobOutcome {
    bool started = false;
    bool ended = false;
    std::string result;   // contents of c:\tolvane.res
};

class ViaTvndexin : public ::testing::Test {
protected:
    void SetUp() override {
        prefix.writeFile("drive_c/windows/tvndexin.pif", "window=none\n");
        src = prefix.driveC() / "src";
        writeFile(src / "a b.txt", "one");
        writeFile(src / "sub" / "[x],y.txt", "two");
        fs::create_directories(prefix.driveC() / "bk");
    }

    // The job runner's command line: <program dir>tvndexin <dir><file>"<arguments>" c:\tolvane.res
    static std::string line(const std::string& programFile, const std::string& arguments) {
        return plat::programDirectoryDos() + "\\tvndexin c:\\" + programFile + "\"" + arguments +
               "\" c:\\tolvane.res";
    }

    // Starts the line as TOLVANE does and waits (at most two minutes) for TVNDEXIN to end;
    // `during` runs meanwhile with TVNDEXIN's process id.
    JobOutcome run(const std::string& commandLine, const std::function<void(pid_t)>& during = {}) {
        fs::path res = prefix.driveC() / "tolvane.res";
        fs::remove(res);
        JobOutcome out;
        std::optional<plat::Job> job = plat::start(commandLine, plat::ShowState::Normal);
        if (!job) return out;
        out.started = true;
        if (during) during(job->pid);
        auto until = Clock::now() + std::chrono::minutes(2);
        while (plat::moduleUsage(*job) > 0 && Clock::now() < until) {
            pollfd p{job->exitFd, POLLIN, 0};
            ::poll(&p, job->exitFd >= 0 ? 1 : 0, 200);
        }
        out.ended = plat::moduleUsage(*job) == 0;
        if (!out.ended) {
            ::kill(job->pid, SIGKILL);
            while (plat::moduleUsage(*job) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        plat::closeJob(*job);
        out.result = readFile(res);
        return out;
    }

    // Makes an ARJ archive of `dir` with Debian's arj (stored: quick to make, slow enough to
    // restore for an interrupt to arrive).
    bool makeArj(const fs::path& archive, const fs::path& dir) {
        fs::path resp = archive.parent_path() / "make.rsp";
        writeFile(resp, "-@\na\n-r\n-m0\n" + archive.string() + "\n*\n");
        dosprogs::ToolCall c;
        c.program = "arj";
        c.args = {"@" + resp.string()};
        c.cwd = dir.string();
        c.output = dosprogs::ToolCall::Output::Discard;
        c.newSession = true;
        c.timeoutSeconds = 120;
        bool ok = dosprogs::runTool(c).ok();
        fs::remove(resp);
        return ok;
    }

    testsupport::TempPrefix prefix;
    fs::path src;
};

std::set<std::string> filesBelow(const fs::path& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) s.insert(e.path().lexically_relative(dir).generic_string());
    return s;
}

}  // namespace

TEST_F(ViaTvndexin, ArjAndLhaRestoreMissingArchiveAndWriteProtectedDestination) {
    ASSERT_TRUE(makeArj(prefix.driveC() / "bk" / "t.arj", src));
    ASSERT_TRUE(testsupport::writeLzh(prefix.driveC() / "bk" / "t.lzh",
                                      {{"a b.txt", "one"}, {"sub/[x],y.txt", "two"}}));
    WriteProtectedDir ro(prefix.driveC() / "ro");
    SCOPED_TRACE(ro.kind());
    struct Case {
        const char* program;
        const char* arguments;
        const char* result;
        bool needsWriteProtected;
    } cases[] = {
        {"arj.exe ", "x c:\\bk\\t.arj c:\\dest arj\\ ", "0", false},
        {"arj.exe ", "x c:\\bk\\none.arj c:\\dest arj\\ ", "6", false},
        {"arj.exe ", "x c:\\bk\\t.arj c:\\ro\\ ", "512", true},
        {"arj.exe ", "e c:\\bk\\t.arj c:\\ro\\new\\ ", "512", true},
        {"lha.exe ", "x c:\\bk\\t.lzh c:\\dest lha\\ ", "0", false},
        {"lha.exe ", "x c:\\bk\\none.lzh c:\\dest lha\\ ", "2", false},
        {"lha.exe ", "x c:\\bk\\t.lzh c:\\ro\\ ", "512", true},
        {"lha.exe ", "e c:\\bk\\t.lzh c:\\ro\\new\\ ", "512", true},
    };
    for (const auto& c : cases) {
        std::string l = line(c.program, c.arguments);
        SCOPED_TRACE(l);
        if (c.needsWriteProtected && !ro.ok()) continue;
        JobOutcome o = run(l);
        ASSERT_TRUE(o.started);
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.result, c.result);
    }
    const std::set<std::string> all = {"a b.txt", "sub/[x],y.txt"};
    EXPECT_EQ(filesBelow(prefix.driveC() / "dest arj"), all);
    EXPECT_EQ(filesBelow(prefix.driveC() / "dest lha"), all);
    if (!ro.ok()) GTEST_SKIP() << "no write-protected destination for those cases: " << ro.error();
}

TEST_F(ViaTvndexin, CtrlCEndsArjWith256AndPkzipWith255) {
    writeFile(src / "big.bin", std::string(64u << 20, 'b'));
    ASSERT_TRUE(makeArj(prefix.driveC() / "bk" / "big.arj", src));
    fs::remove(src / "big.bin");
    bool seen = false;
    JobOutcome o = run(line("arj.exe ", "x c:\\bk\\big.arj c:\\out\\ "),
                       [&](pid_t tvn) { seen = interruptWhileWorking(tvn, "arj", "arj"); });
    ASSERT_TRUE(seen) << "arj was never seen working";
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.result, "256");

    // PKZIP: an update that is interrupted leaves the archive as it was and no temporary file.
    // Info-ZIP's zip is the tool here, so that there is a tool to see working.
    ::setenv("TOLVANE_PKZIP_ENGINE", "infozip", 1);
    fs::path zip = prefix.driveC() / "bk" / "u.zip";
    o = run(line("pkzip.exe", "- c:\\bk\\u.zip c:\\src\\a b.txt"));
    ASSERT_EQ(o.result, "0");
    std::string before = readFile(zip);
    writeFile(src / "big.bin", randomBytes(24u << 20, 11));
    seen = false;
    o = run(line("pkzip.exe", "-ex c:\\bk\\u.zip c:\\src\\big.bin"),
            [&](pid_t tvn) { seen = interruptWhileWorking(tvn, "pkzip", "zip"); });
    ASSERT_TRUE(seen) << "zip was never seen working";
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.result, "255");
    EXPECT_EQ(readFile(zip), before);
    EXPECT_EQ(filesBelow(prefix.driveC() / "bk"), (std::set<std::string>{"big.arj", "u.zip"}));
    ::unsetenv("TOLVANE_PKZIP_ENGINE");
}

// A zip that cannot end by itself after Ctrl-C is killed; its temporary file goes with it,
// whether it lies beside the archive or in the "-b" directory.
TEST_F(ViaTvndexin, AZipKilledAfterCtrlCLeavesNoTemporaryFile) {
    ::setenv("TOLVANE_PKZIP_ENGINE", "infozip", 1);
    fs::path zip = prefix.driveC() / "bk" / "u.zip";
    JobOutcome o = run(line("pkzip.exe", "- c:\\bk\\u.zip c:\\src\\a b.txt"));
    ASSERT_EQ(o.result, "0");
    const std::string before = readFile(zip);
    writeFile(src / "big.bin", randomBytes(24u << 20, 12));
    fs::create_directories(prefix.driveC() / "tmp");
    writeFile(prefix.driveC() / "tmp" / "zikeep00", "not zip's");
    for (const std::string tempSwitch : {"", "-bc:\\tmp "}) {
        SCOPED_TRACE(tempSwitch);
        bool seen = false;
        o = run(line("pkzip.exe", "-ex " + tempSwitch + "c:\\bk\\u.zip c:\\src\\big.bin"), [&](pid_t tvn) {
            seen = interruptWhileWorking(tvn, "pkzip", "zip", std::chrono::seconds(4));
        });
        ASSERT_TRUE(seen) << "zip was never seen working";
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.result, "255");
        EXPECT_EQ(readFile(zip), before);
        EXPECT_EQ(filesBelow(prefix.driveC() / "bk"), (std::set<std::string>{"u.zip"}));
        EXPECT_EQ(filesBelow(prefix.driveC() / "tmp"), (std::set<std::string>{"zikeep00"}));
    }
    ::unsetenv("TOLVANE_PKZIP_ENGINE");
}

// kill -9 of TVNDEXIN while PKZIP updates an archive: PKZIP ends with it (it is held meanwhile,
// so that it cannot finish first) and never renames its archive over the target, which a later
// job may have written meanwhile. kill -9 of Info-ZIP's zip: PKZIP removes zip's temporary file.
TEST_F(ViaTvndexin, AKilledTvndexinEndsItsPkzipAndAKilledZipLeavesNoTemporaryFile) {
    fs::path zip = prefix.driveC() / "bk" / "u.zip";
    JobOutcome o = run(line("pkzip.exe", "- c:\\bk\\u.zip c:\\src\\a b.txt"));
    ASSERT_EQ(o.result, "0");
    const std::string before = readFile(zip);
    writeFile(src / "big.bin", randomBytes(24u << 20, 13));
    pid_t held = -1;
    o = run(line("pkzip.exe", "-ex c:\\bk\\u.zip c:\\src\\big.bin"), [&](pid_t tvn) {
        held = waitForChild(tvn, "pkzip", std::chrono::seconds(20));
        if (held < 0) return;
        ::kill(held, SIGSTOP);
        ::kill(tvn, SIGKILL);
    });
    ASSERT_GT(held, 0) << "PKZIP was never seen working";
    EXPECT_TRUE(o.ended);
    ::kill(held, SIGCONT);
    auto until = Clock::now() + std::chrono::seconds(60);
    while (fs::exists(fs::path("/proc") / std::to_string(held)) && parentOf(held) > 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(fs::path("/proc") / std::to_string(held) / "exe") && !exeOf(held).empty())
        << "PKZIP outlived its TVNDEXIN";
    EXPECT_EQ(readFile(zip), before);
    EXPECT_EQ(filesBelow(prefix.driveC() / "bk"), (std::set<std::string>{"u.zip"}));

    ::setenv("TOLVANE_PKZIP_ENGINE", "infozip", 1);
    bool seen = false;
    o = run(line("pkzip.exe", "-ex c:\\bk\\u.zip c:\\src\\big.bin"), [&](pid_t tvn) {
        pid_t prog = waitForChild(tvn, "pkzip", std::chrono::seconds(20));
        pid_t worker = prog < 0 ? -1 : waitForChild(prog, "zip", std::chrono::seconds(20));
        if (worker < 0) return;
        // zip has made its temporary file once it holds a file open for writing in bk.
        auto until = Clock::now() + std::chrono::seconds(20);
        for (bool made = false; !made && Clock::now() < until;) {
            for (const auto& f : filesBelow(prefix.driveC() / "bk")) made = made || f.rfind("zi", 0) == 0;
            if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::kill(worker, SIGKILL);
        seen = true;
    });
    ::unsetenv("TOLVANE_PKZIP_ENGINE");
    ASSERT_TRUE(seen) << "zip was never seen working";
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(readFile(zip), before);
    EXPECT_EQ(filesBelow(prefix.driveC() / "bk"), (std::set<std::string>{"u.zip"}));
}
