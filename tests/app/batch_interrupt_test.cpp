// An unattended backup ended by a signal (cron's timeout, kill, the terminal going): the real
// program in a temporary prefix, with TVNDEXIN and the real stand-in PKZIP on Info-ZIP's zip,
// signalled while zip works on a large tree. The job must go with it: no process of it left, no
// archive (or the old one as it was), no temporary file beside it, no result file, and a status
// a script sees as failure.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

std::string comm(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t c; in >> c;) children.push_back(c);
    }
    return children;
}

// The names of the processes below `pid`.
std::multiset<std::string> namesBelow(pid_t pid) {
    std::multiset<std::string> names;
    std::vector<pid_t> todo = childrenOf(pid);
    for (std::size_t i = 0; i < todo.size(); ++i) {
        names.insert(comm(todo[i]));
        for (pid_t c : childrenOf(todo[i])) todo.push_back(c);
    }
    return names;
}

// zip, the stand-in "pkzip.exe" and "tvndexin.exe".
bool isJobProcess(const std::string& name) {
    return name == "zip" || name.rfind("pkzip", 0) == 0 || name.rfind("tvndexin", 0) == 0;
}

pid_t firstBelow(pid_t pid, const std::string& name) {
    std::vector<pid_t> todo = childrenOf(pid);
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (comm(todo[i]) == name) return todo[i];
        for (pid_t c : childrenOf(todo[i])) todo.push_back(c);
    }
    return -1;
}

std::multiset<std::string> jobProcessesBelow(pid_t pid) {
    std::multiset<std::string> found;
    for (const std::string& n : namesBelow(pid))
        if (isJobProcess(n)) found.insert(n);
    return found;
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Case {
    int signal;
    bool oldArchive;   // an archive of an earlier evening is there and must stay as it was
};

class BatchInterruptRun {
protected:
    testsupport::TempPrefix prefix;

    static void SetUpTestSuite() {
        // Whatever the program leaves running becomes ours once it has gone, so it can be seen.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    // A tree zip needs seconds for: text-like data deflate has to search through.
    void makeLargeTree() const {
        std::mt19937 random(19);
        std::uniform_int_distribution<int> letter('a', 'p');
        std::string block(512 * 1024, ' ');
        for (int d = 0; d < 8; ++d)
            for (int f = 0; f < 12; ++f) {
                for (char& c : block) c = char(letter(random));
                prefix.write("c:\\big\\d" + std::to_string(d) + "\\f" + std::to_string(f) + ".txt",
                             block);
            }
    }

    pid_t startTolvane(const std::vector<std::string>& args) const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("TOLVANE_PREFIX=", 0) == 0 ||
                v.rfind("TOLVANE_PKZIP_ENGINE=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("TOLVANE_PREFIX=" + prefix.root().string());
        env.push_back("TOLVANE_PKZIP_ENGINE=infozip");
        const std::string program = (plat::binDir() / "tolvane").string();
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a, e;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env) e.push_back(s.data());
        e.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = (prefix.root() / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, a.data(), e.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        return pid;
    }

    static bool waitFor(const std::function<bool()>& what, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (what()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return what();
    }

    static int waitStatus(pid_t pid) {
        int status = 0;
        bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60s);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What the program's job left to us once it was gone: the dead are reaped, the living
    // (there should be none) named.
    static std::multiset<std::string> leftRunning() {
        std::this_thread::sleep_for(300ms);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return jobProcessesBelow(::getpid());
    }

    // Ends whatever the program's job left running.
    static void reapOrphans() {
        for (pid_t p : childrenOf(::getpid())) {
            if (!isJobProcess(comm(p))) continue;
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    }
};

class BatchInterrupt : public BatchInterruptRun, public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { BatchInterruptRun::SetUpTestSuite(); }
};
class BatchInterruptTwice : public BatchInterruptRun, public ::testing::Test {
protected:
    static void SetUpTestSuite() { BatchInterruptRun::SetUpTestSuite(); }
};

TEST_P(BatchInterrupt, EndsTheJobWithItsFilesAndReportsFailure) {
    const Case c = GetParam();
    makeLargeTree();
    prefix.mkdir("c:\\backup");
    const fs::path archive = prefix.host("c:\\backup\\evening.zip");
    // Last evening's archive, by the program itself (zip would drop an empty one at once).
    std::string old;
    if (c.oldArchive) {
        prefix.write("c:\\small\\note.txt", "yesterday\n");
        ASSERT_EQ(waitStatus(startTolvane({"--backup", "--files", "c:\\small", archive.string()})), 0);
        old = testsupport::TempPrefix::readHost(archive);
        ASSERT_FALSE(old.empty());
    }

    const pid_t pid = startTolvane({"--backup", "--files", "c:\\big", "--recurse", "--compression",
                                    "extra", archive.string()});
    ASSERT_GT(pid, 0);
    const bool zipRuns = waitFor([&] { return namesBelow(pid).count("zip") > 0; }, 30s);
    if (!zipRuns) ::kill(pid, SIGKILL);
    ASSERT_TRUE(zipRuns) << "zip never ran";
    std::this_thread::sleep_for(200ms);   // zip well into its work, its temporary file there
    ASSERT_EQ(::kill(pid, c.signal), 0);
    const int status = waitStatus(pid);

    EXPECT_EQ(status, 128 + c.signal);
    // What the job started has gone with it, not been left to run on.
    EXPECT_EQ(leftRunning(), std::multiset<std::string>());
    reapOrphans();
    if (c.oldArchive) {
        EXPECT_EQ(listing(archive.parent_path()), std::vector<std::string>{"evening.zip"});
        EXPECT_EQ(testsupport::TempPrefix::readHost(archive), old);
    } else {
        EXPECT_EQ(listing(archive.parent_path()), std::vector<std::string>());
    }
    EXPECT_FALSE(prefix.exists(core::kResultFile));
    const std::string err = testsupport::TempPrefix::readHost(prefix.root() / "stderr.txt");
    // PKZIP's own word for it, as the window would show it, then why the run stopped.
    EXPECT_NE(err.find(std::string("Interrupted by user!\nStopped by ") +
                       (c.signal == SIGTERM ? "SIGTERM." : "SIGHUP.")),
              std::string::npos)
        << err;
}

// Whoever sends a second signal does not want to wait: the job is killed at once and nothing
// of it runs on; its result file goes too. The stand-in is held stopped, so only the kill can
// end the job (zip's temporary file stays: nothing removes files after SIGKILL).
TEST_F(BatchInterruptTwice, SecondSignalKillsTheJobAtOnce) {
    makeLargeTree();
    prefix.mkdir("c:\\backup");
    const pid_t pid = startTolvane({"--backup", "--files", "c:\\big", "--recurse", "--compression",
                                    "extra", prefix.host("c:\\backup\\evening.zip").string()});
    ASSERT_GT(pid, 0);
    const bool zipRuns = waitFor([&] { return namesBelow(pid).count("zip") > 0; }, 30s);
    if (!zipRuns) ::kill(pid, SIGKILL);
    ASSERT_TRUE(zipRuns) << "zip never ran";
    const pid_t standIn = firstBelow(pid, "pkzip.exe");
    ASSERT_GT(standIn, 0);
    ASSERT_EQ(::kill(standIn, SIGSTOP), 0);
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(::kill(pid, 0), -1) << "the program did not wait for its job";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitStatus(pid), 128 + SIGINT);
    EXPECT_EQ(leftRunning(), std::multiset<std::string>());
    reapOrphans();
    EXPECT_FALSE(prefix.exists(core::kResultFile));
    EXPECT_FALSE(prefix.exists("c:\\backup\\evening.zip"));
}

// kill -9 of the batch run itself: its TVNDEXIN dies with it, and so does the DOS program and
// its zip (they end as after Ctrl-C, their temporary file removed); last evening's archive
// stays as it was, and no orphan later renames anything over it.
TEST_F(BatchInterruptTwice, AKilledBatchRunTakesItsWholeJobWithIt) {
    makeLargeTree();
    prefix.write("c:\\small\\note.txt", "yesterday\n");
    prefix.mkdir("c:\\backup");
    const fs::path archive = prefix.host("c:\\backup\\evening.zip");
    ASSERT_EQ(waitStatus(startTolvane({"--backup", "--files", "c:\\small", archive.string()})), 0);
    const std::string old = testsupport::TempPrefix::readHost(archive);
    const pid_t pid = startTolvane({"--backup", "--files", "c:\\big", "--recurse", "--compression",
                                    "extra", archive.string()});
    ASSERT_GT(pid, 0);
    const bool zipRuns = waitFor([&] { return namesBelow(pid).count("zip") > 0; }, 30s);
    if (!zipRuns) ::kill(pid, SIGKILL);
    ASSERT_TRUE(zipRuns) << "zip never ran";
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    waitStatus(pid);
    const bool allGone = waitFor([&] {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return jobProcessesBelow(::getpid()).empty();
    }, 20s);
    EXPECT_TRUE(allGone) << "left running after the batch run was killed";
    reapOrphans();
    EXPECT_EQ(listing(archive.parent_path()), std::vector<std::string>{"evening.zip"});
    EXPECT_EQ(testsupport::TempPrefix::readHost(archive), old);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchInterrupt,
                         ::testing::Values(Case{SIGTERM, false}, Case{SIGHUP, true},
                                           Case{SIGTERM, true}, Case{SIGHUP, false}),
                         [](const auto& info) {
                             return std::string(info.param.signal == SIGTERM ? "Term" : "Hup") +
                                    (info.param.oldArchive ? "OverOldArchive" : "NoArchive");
                         });

}  // namespace
