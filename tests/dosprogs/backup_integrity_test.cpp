// Backups that leave nothing out silently, names every reader shows alike, passwords that cannot
// be passed, and jobs that end whole when they are killed: PKZIP (and ARJ, whose password
// is never left on a disk) run on real files in a temporary prefix.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dosprogs/dosargs.h"
#include "dosprogs/infozip.h"
#include "dosprogs/spawn.h"
#include "dosprogs/utf8flag.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class BackupIntegrity : public ::testing::Test {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        bk = prefix.driveC() / "bk";
        fs::create_directories(src);
        fs::create_directories(bk);
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    }
    std::set<std::string> members(const fs::path& zip) {
        auto ml = dosprogs::listMembers(zip.string());
        return {ml.names.begin(), ml.names.end()};
    }
    // One member's content as unzip gives it.
    std::string memberText(const fs::path& zip, const std::string& name) {
        dosprogs::ToolCall c = dosprogs::unzipCall({"-p", zip.string(), dosprogs::unzipLiteral(name)});
        c.output = dosprogs::ToolCall::Output::Capture;
        return dosprogs::runTool(c).output;
    }
    testsupport::TempPrefix prefix;
    fs::path src, bk;
};

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// --- a strict reader: the central directory's names and flags, and each local header's flags ---

struct StrictEntry {
    std::string name;
    std::uint16_t centralFlags = 0;
    std::uint16_t localFlags = 0;
};

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::vector<StrictEntry> strictRead(const fs::path& zip) {
    std::string b = readFile(zip);
    std::size_t end = b.rfind(std::string("PK\x05\x06", 4));
    std::vector<StrictEntry> out;
    if (end == std::string::npos) return out;
    std::size_t at = le(b, end + 16, 4);
    for (std::uint32_t k = 0; k < le(b, end + 10, 2); ++k) {
        if (le(b, at, 4) != 0x02014b50) return {};
        StrictEntry e;
        std::size_t nameLen = le(b, at + 28, 2);
        e.centralFlags = std::uint16_t(le(b, at + 8, 2));
        e.name = b.substr(at + 46, nameLen);
        std::size_t local = le(b, at + 42, 4);
        if (le(b, local, 4) != 0x04034b50 || b.substr(local + 30, le(b, local + 26, 2)) != e.name)
            return {};
        e.localFlags = std::uint16_t(le(b, local + 6, 2));
        out.push_back(e);
        at += 46 + nameLen + le(b, at + 30, 2) + le(b, at + 32, 2);
    }
    return out;
}

// --- a stand-in started without waiting, as TVNDEXIN starts it ------------------------------

struct Started {
    pid_t pid = -1;
    fs::path output;
};

Started startDos(const std::string& program, const std::string& tail, const fs::path& output,
                 const std::vector<std::string>& extraEnv = {}) {
    dosprogs::ToolCall c;
    plat::DosWorld& w = plat::DosWorld::instance();
    c.setEnv = w.exportEnvironment();
    c.setEnv.push_back("TOLVANE_CMDLINE=" + tail);
    for (const auto& e : extraEnv) c.setEnv.push_back(e);
    std::vector<std::string> env = dosprogs::toolEnvironment(c);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = (plat::binDir() / program).string();
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, w.currentHostDirectory().c_str());
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSID);
    Started s;
    s.output = output;
    if (posix_spawn(&s.pid, path.c_str(), &fa, &at, argv, envp.data()) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    return s;
}

// The process's state letter from /proc ('Z' a zombie), 0 when it is gone.
char stateOf(pid_t pid) {
    std::string stat = readFile(fs::path("/proc") / std::to_string(pid) / "stat");
    std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

bool isChildOf(pid_t pid, pid_t parent) {
    std::string stat = readFile(fs::path("/proc") / std::to_string(pid) / "stat");
    std::size_t close = stat.rfind(')');
    int ppid = -1;
    return close != std::string::npos && std::sscanf(stat.c_str() + close + 4, "%d", &ppid) == 1 &&
           ppid == parent;
}

// The stand-in's child running `tool`, waited for up to 20 s; -1 when never seen.
pid_t toolOf(pid_t standIn, const std::string& tool) {
    auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
        if (DIR* d = ::opendir("/proc")) {
            pid_t found = -1;
            while (dirent* e = ::readdir(d)) {
                pid_t p = pid_t(std::atoi(e->d_name));
                std::error_code ec;
                if (p > 0 && isChildOf(p, standIn) &&
                    fs::read_symlink(fs::path("/proc") / e->d_name / "exe", ec).filename() == tool)
                    found = p;
            }
            ::closedir(d);
            if (found > 0) return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Ends the stand-in by `sig` once its tool works; true when the tool was seen working. The tool
// must be gone soon after (a zombie left to an init that does not reap counts as gone).
bool killWhileWorking(const Started& s, const std::string& tool, int sig,
                      const std::function<bool()>& working, int* status) {
    pid_t worker = toolOf(s.pid, tool);
    bool seen = worker > 0 && waitUntil(working, std::chrono::seconds(20)) && stateOf(worker) != 0;
    ::kill(s.pid, sig);
    while (::waitpid(s.pid, status, 0) < 0 && errno == EINTR) {}
    if (worker > 0) {
        EXPECT_TRUE(waitUntil([&] { char st = stateOf(worker); return st == 0 || st == 'Z'; },
                              std::chrono::seconds(5)))
            << tool << " still runs after the stand-in ended";
    }
    return seen;
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) s.insert(e.path().filename().string());
    return s;
}

bool hasZipTemp(const fs::path& dir) {
    for (const auto& n : namesIn(dir))
        if (n.rfind("zi", 0) == 0 && n.size() == 8) return true;
    return false;
}

}  // namespace

TEST_F(BackupIntegrity, EveryFileLeftOutIsNamedTheCodeIs18AndMoveKeepsIt) {
    writeFile(src / "ok.txt", "ok");
    writeFile(src / "cr\rname.txt", "cr");
    writeFile(src / "lf\nname.txt", "lf");
    writeFile(prefix.driveC() / "target.txt", "the target");
    fs::create_symlink("../target.txt", src / "flink.txt");
    fs::create_symlink("nowhere.txt", src / "dead.txt");
    ASSERT_EQ(::mkfifo((src / "fifo.txt").c_str(), 0644), 0);

    DosRun r = runDos("pkzip", "-m c:\\bk\\l.zip c:*.*");
    EXPECT_EQ(r.code, 18) << r.output;
    EXPECT_EQ(countOf(r.output, "Not archived (a line end in its name): "), 2u) << r.output;
    EXPECT_EQ(r.output.find("Not archived (a link to nothing): "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Stored as a link, its target is missing: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Not archived (not a regular file): "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("3 file(s) not archived."), std::string::npos) << r.output;

    fs::path zip = bk / "l.zip";
    EXPECT_EQ(members(zip), (std::set<std::string>{"ok.txt", "flink.txt", "dead.txt"}));
    EXPECT_EQ(memberText(zip, "flink.txt"), "the target");   // a link goes in as its content
    // Move: what went in is deleted (the link to nothing is in the archive as that link),
    // what did not stays.
    EXPECT_FALSE(fs::exists(src / "ok.txt"));
    EXPECT_FALSE(fs::is_symlink(src / "dead.txt"));
    EXPECT_TRUE(fs::exists(src / "cr\rname.txt"));
    EXPECT_TRUE(fs::exists(src / "lf\nname.txt"));
    EXPECT_TRUE(fs::exists(src / "fifo.txt"));
    EXPECT_EQ(readFile(prefix.driveC() / "target.txt"), "the target");

    // Named one by one in a list file, the same files are reported the same way.
    writeFile(src / "ok2.txt", "ok2");
    fs::create_symlink("nowhere.txt", src / "dead.txt");
    writeFile(prefix.driveC() / "tvn.tmp", "ok2.txt\r\ndead.txt\r\nfifo.txt\r\n");
    r = runDos("pkzip", "- c:\\bk\\n.zip @c:\\tvn.tmp");
    EXPECT_EQ(r.code, 18) << r.output;
    EXPECT_NE(r.output.find("1 file(s) not archived."), std::string::npos) << r.output;
    EXPECT_EQ(members(bk / "n.zip"), (std::set<std::string>{"ok2.txt", "dead.txt"}));

    // Nothing that can be archived at all: still 18, not "Nothing to do!".
    r = runDos("pkzip", "- c:\\bk\\d.zip c:fifo.txt");
    EXPECT_EQ(r.code, 18) << r.output;
    EXPECT_FALSE(fs::exists(bk / "d.zip"));
}

// A tree with links to nothing (as every real home directory has) is backed up without a
// complaint: each link goes in as a link member, with either engine, and comes back as that
// link when it is restored.
TEST_F(BackupIntegrity, LinksToNothingGoInAsLinksAndComeBackAsLinks) {
    writeFile(src / "a.txt", "a");
    writeFile(src / "sub" / "b.txt", "b");
    fs::create_symlink("gone.txt", src / "dead.txt");
    fs::create_symlink("../missing/c.txt", src / "sub" / "dead2.txt");
    fs::create_symlink("loop2", src / "sub" / "loop1");
    fs::create_symlink("loop1", src / "sub" / "loop2");
    for (const char* engine : {"own", "infozip"}) {
        SCOPED_TRACE(engine);
        ::setenv("TOLVANE_PKZIP_ENGINE", engine, 1);
        const std::string name = std::string(engine) + ".zip";
        DosRun r = runDos("pkzip", "-rP c:\\bk\\" + name + " c:\\src\\*.*");
        ::unsetenv("TOLVANE_PKZIP_ENGINE");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(countOf(r.output, "Stored as a link, its target is missing: "), 4u) << r.output;
        EXPECT_EQ(r.output.find("Not archived"), std::string::npos) << r.output;
        EXPECT_EQ(members(bk / name), (std::set<std::string>{"src/a.txt", "src/sub/b.txt", "src/dead.txt",
                                                             "src/sub/dead2.txt", "src/sub/loop1",
                                                             "src/sub/loop2"}));
        EXPECT_EQ(dosprogs::testArchive((bk / name).string(), "", false), 0);

        const fs::path out = prefix.driveC() / ("out-" + std::string(engine));
        fs::create_directories(out);
        r = runDos("pkunzip", "-d c:\\bk\\" + name + " c:\\out-" + engine + "\\");
        EXPECT_EQ(r.code, 0) << r.output;
        ASSERT_TRUE(fs::is_symlink(out / "src" / "dead.txt")) << r.output;
        EXPECT_EQ(fs::read_symlink(out / "src" / "dead.txt"), "gone.txt");
        ASSERT_TRUE(fs::is_symlink(out / "src" / "sub" / "loop1")) << r.output;
        EXPECT_EQ(fs::read_symlink(out / "src" / "sub" / "loop1"), "loop2");
        EXPECT_EQ(readFile(out / "src" / "sub" / "b.txt"), "b");
    }
}

TEST_F(BackupIntegrity, DirectoryLinksAreFollowedOnceAndLoopsEnd) {
    writeFile(src / "top.txt", "top");
    writeFile(src / "real" / "a.txt", "a");
    writeFile(src / "real" / "sub" / "b.txt", "b");
    writeFile(prefix.driveC() / "elsewhere" / "c.txt", "c");
    fs::create_symlink("..", src / "real" / "sub" / "up");           // a loop
    fs::create_symlink("real", src / "alias");                       // a second way in
    fs::create_symlink("../elsewhere", src / "outside");             // a tree outside
    fs::create_symlink("../src", prefix.driveC() / "elsewhere" / "back");   // and back again

    DosRun r = runDos("pkzip", "-rP c:\\bk\\d.zip c:*.*", {}, 60);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.code, 0) << r.output;
    const std::set<std::string> want = {"top.txt", "real/a.txt", "real/sub/b.txt", "outside/c.txt"};
    EXPECT_EQ(members(bk / "d.zip"), want);
    EXPECT_EQ(countOf(r.output, "Link not followed (its directory is archived already): "), 3u) << r.output;

    // Restored, the tree holds every file once, under the names the file lists show.
    r = runDos("pkunzip", "-d c:\\bk\\d.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    std::set<std::string> restored;
    for (auto& e : fs::recursive_directory_iterator(prefix.driveC() / "out"))
        if (e.is_regular_file()) restored.insert(e.path().lexically_relative(prefix.driveC() / "out").generic_string());
    EXPECT_EQ(restored, want);
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "outside" / "c.txt"), "c");
}

TEST_F(BackupIntegrity, NonAsciiNamesAreMarkedUtf8AndEveryReaderShowsTheSameLetters) {
    const std::string gruen = "gr\xc3\xbcn.txt";
    writeFile(src / gruen, "gruen");
    writeFile(src / "plain.txt", "plain");
    DosRun r = runDos("pkzip", "- c:\\bk\\u.zip c:*.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    fs::path zip = bk / "u.zip";

    auto checkStrict = [&](const std::set<std::string>& names) {
        std::vector<StrictEntry> entries = strictRead(zip);
        std::set<std::string> got;
        for (const auto& e : entries) {
            got.insert(e.name);
            const bool ascii = e.name == "plain.txt";
            EXPECT_EQ((e.centralFlags & 0x800) != 0, !ascii) << e.name;
            EXPECT_EQ(e.localFlags & 0x800, e.centralFlags & 0x800) << e.name;
        }
        EXPECT_EQ(got, names);
    };
    checkStrict({gruen, "plain.txt"});
    EXPECT_EQ(members(zip), (std::set<std::string>{gruen, "plain.txt"}));   // zipinfo

    dosprogs::ToolCall c = dosprogs::unzipCall({"-q", zip.string(), "-d", (prefix.driveC() / "byunzip").string()});
    EXPECT_TRUE(dosprogs::runTool(c).ok());
    EXPECT_EQ(readFile(prefix.driveC() / "byunzip" / gruen), "gruen");
    r = runDos("pkunzip", "c:\\bk\\u.zip c:\\bypk\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(prefix.driveC() / "bypk" / gruen), "gruen");

    // Updating and deleting find the marked member (zip alone would add it a second time).
    writeFile(src / gruen, "gruen, changed");
    struct timespec ts[2] = {{0, UTIME_NOW}, {time(nullptr) + 100, 0}};
    utimensat(AT_FDCWD, (src / gruen).c_str(), ts, 0);
    r = runDos("pkzip", "-u c:\\bk\\u.zip c:*.txt");
    EXPECT_EQ(r.code, 0) << r.output;
    checkStrict({gruen, "plain.txt"});
    EXPECT_EQ(memberText(zip, gruen), "gruen, changed");
    EXPECT_EQ(runDos("pkzip", "-u c:\\bk\\u.zip c:*.txt").code, 12);
    writeFile(prefix.driveC() / "tvn2.tmp", gruen + "\r\n");
    r = runDos("pkzip", "-d c:\\bk\\u.zip @c:\\tvn2.tmp");
    EXPECT_EQ(r.code, 0) << r.output;
    checkStrict({"plain.txt"});
}

TEST(Utf8Names, OnlyValidNonAsciiUtf8CountsAsAUtf8Name) {
    struct {
        const char* name;
        bool utf8;
    } cases[] = {
        {"plain.txt", false},            {"gr\xc3\xbcn.txt", true},   {"\xe2\x82\xac.txt", true},
        {"\xf0\x9f\x98\x80", true},      {"M\xfcller.txt", false},    // Latin-1
        {"\xc0\xaf", false},             {"\xed\xa0\x80", false},     // overlong, surrogate
        {"gr\xc3", false},               {"\x81\x9a.txt", false},     // cut short, CP437 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(dosprogs::isNonAsciiUtf8(c.name), c.utf8) << c.name;
}

TEST_F(BackupIntegrity, APasswordWithADoubleQuoteIsRefusedInPlainWords) {
    writeFile(src / "a.txt", "a");
    // Each stand-in ends with its own code for bad parameters.
    struct {
        const char* program;
        const char* tail;
        int code;
    } runs[] = {
        {"pkzip", "-s\"pw c:\\bk\\q.zip c:*.txt", 16},
        {"pkzip", "-rP-spa\"ss c:\\bk\\q.zip c:*.txt", 16},
        {"pkzip", "-s\"my \\\"pass\" c:\\bk\\q.zip c:*.txt", 16},
        {"pkunzip", " -d -sp\"w c:\\bk\\q.zip c:\\out\\ ", 10},
        {"arj", " x -gp\"w c:\\bk\\q.arj c:\\out\\ ", 7},
        {"lha", " x -gp\"w c:\\bk\\q.lzh c:\\out\\ ", 2},
    };
    for (const auto& run : runs) {
        DosRun r = runDos(run.program, run.tail);
        EXPECT_EQ(r.code, run.code) << run.program << run.tail << "\n" << r.output;
        EXPECT_NE(r.output.find("The password cannot be used: it holds a double quote"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("No archive named."), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(bk / "q.zip"));
    // The rule itself, as every stand-in applies it to the password's words in the line.
    struct {
        const char* value;   // as the command tail gives it
        const char* raw;     // as it stands in the line
        bool refused;
    } rules[] = {
        {"my pass", "-smy pass", false},
        {"my pass", "-s\"my pass\"", false},              // quoted as TOLVANE quotes it
        {"ab\"cd", "-s\"ab\\\"cd\"", true},              // a quote in it, quoted and escaped
        {"pw c:\\x.zip c:*.*", "-s\"pw c:\\x.zip c:*.*", true},   // a quote left open
        {"x\ry", "-gx\ry", true},
        {"a\\", "-s\"a\\\\\"", false},                   // a backslash at its end
    };
    for (const auto& c : rules)
        EXPECT_EQ(dosprogs::passwordRefusal(c.value, c.raw).has_value(), c.refused) << c.raw;
}

TEST_F(BackupIntegrity, AKilledBackupEndsWholeAndLeavesNoArchive) {
    writeFile(src / "small.txt", "small");
    writeFile(src / "big.bin", randomBytes(40u << 20, 7));
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\old.zip c:small.txt").code, 0);
    const std::string old = readFile(bk / "old.zip");
    struct Case {
        int sig;
        const char* archive;   // a new one, or the old one updated
    } cases[] = {
        {SIGHUP, "new.zip"}, {SIGHUP, "old.zip"}, {SIGTERM, "old.zip"},
        {SIGINT, "new.zip"}, {SIGKILL, "new.zip"}, {SIGKILL, "old.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + c.archive);
        // Info-ZIP's zip as the tool (PKZIP's own writer has its killed-job test beside it).
        Started s = startDos("pkzip", std::string("-ex c:\\bk\\") + c.archive + " c:big.bin",
                             prefix.driveC() / "out.txt", {"TOLVANE_PKZIP_ENGINE=infozip"});
        ASSERT_GT(s.pid, 0);
        int status = 0;
        bool seen = killWhileWorking(s, "zip", c.sig, [&] { return hasZipTemp(bk); }, &status);
        EXPECT_TRUE(seen) << "zip was never seen writing its archive";
        // Nothing completes the archive afterwards.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(namesIn(bk), std::set<std::string>{"old.zip"}) << readFile(s.output);
        EXPECT_TRUE(readFile(bk / "old.zip") == old) << "the old archive was changed";
    }
}

// True while `pid` has a file open in `dir` that has no name yet or a temporary one: PKZIP's own
// writer at work on an archive.
bool writesArchiveIn(pid_t pid, const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (target.rfind(dir.string() + "/", 0) == 0 &&
            (target.find("(deleted)") != std::string::npos || target.find("/.pkzip") != std::string::npos))
            return true;
    }
    return false;
}

// The same with PKZIP's own writer: its threads end with it, its unfinished archive has no name
// (nothing to remove even after SIGKILL), and the old archive stays as it was.
TEST_F(BackupIntegrity, AKilledBackupOfTheOwnWriterLeavesNoArchive) {
    writeFile(src / "small.txt", "small");
    writeFile(src / "big.bin", randomBytes(160u << 20, 7));
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\old.zip c:small.txt").code, 0);
    const std::string old = readFile(bk / "old.zip");
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGKILL}) {
        for (const char* archive : {"new.zip", "old.zip"}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " " + archive);
            Started s = startDos("pkzip", std::string("-ex c:\\bk\\") + archive + " c:big.bin",
                                 prefix.driveC() / "out.txt");
            ASSERT_GT(s.pid, 0);
            const bool seen = waitUntil([&] { return writesArchiveIn(s.pid, bk); }, std::chrono::seconds(20));
            ::kill(s.pid, sig);
            int status = 0;
            while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {}
            EXPECT_TRUE(seen) << "PKZIP was never seen writing its archive\n" << readFile(s.output);
            // PKZIP's errorlevel for an interrupted job, or the signal it could not catch.
            if (sig == SIGKILL) EXPECT_TRUE(WIFSIGNALED(status));
            else EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << readFile(s.output);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(namesIn(bk), std::set<std::string>{"old.zip"}) << readFile(s.output);
            EXPECT_TRUE(readFile(bk / "old.zip") == old) << "the old archive was changed";
        }
    }
}

// The files below `dir` that hold `text` anywhere (read a piece at a time: some are large).
std::vector<fs::path> filesHolding(const fs::path& dir, const std::string& text) {
    std::vector<fs::path> found;
    std::error_code ec;
    std::vector<char> buf(1 << 20);
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::string window;
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
            window.append(buf.data(), std::size_t(n));
            if (window.find(text) != std::string::npos) {
                found.push_back(it->path());
                break;
            }
            window.erase(0, window.size() - std::min(window.size(), text.size() - 1));
        }
        ::close(fd);
    }
    return found;
}

TEST_F(BackupIntegrity, AKilledArjJobLeavesNoPasswordBehind) {
    writeFile(src / "big.bin", std::string(160u << 20, 'b'));
    fs::path arj = bk / "big.arj";
    {
        fs::path resp = bk / "make.rsp";
        writeFile(resp, "-@\na\n-m0\n" + arj.string() + "\nbig.bin\n");
        dosprogs::ToolCall c;
        c.program = "arj";
        c.args = {"@" + resp.string()};
        c.cwd = src.string();
        c.output = dosprogs::ToolCall::Output::Discard;
        c.newSession = true;
        ASSERT_TRUE(dosprogs::runTool(c).ok());
        fs::remove(resp);
    }
    fs::path tmp = prefix.root() / "tmp";
    fs::create_directories(tmp);
    fs::path out = prefix.driveC() / "out";
    const std::string password = "Kx9-never-on-disk";
    // SIGKILL runs no clean-up at all: what holds the password must have no name to begin with.
    for (int sig : {SIGHUP, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove_all(out);
        Started s = startDos("arj", " x -g" + password + " c:\\bk\\big.arj c:\\out\\ ",
                             prefix.driveC() / "arj.txt", {"TMPDIR=" + tmp.string()});
        ASSERT_GT(s.pid, 0);
        int status = 0;
        // Wherever arj writes (into the destination or a staging directory of the stand-in).
        auto written = [&] {
            std::uintmax_t n = 0;
            std::error_code ec;
            for (const fs::path& d : {out, tmp})
                for (fs::recursive_directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec))
                    if (it->is_regular_file(ec)) n += it->file_size(ec);
            return n;
        };
        // While arj works, nothing in TMPDIR holds the password either.
        std::vector<fs::path> whileWorking;
        bool seen = killWhileWorking(s, "arj", sig, [&] {
            if (written() == 0) return false;
            whileWorking = filesHolding(tmp, password);
            return true;
        }, &status);
        EXPECT_TRUE(seen) << "arj was never seen extracting";
        EXPECT_TRUE(whileWorking.empty()) << "the password is in " << whileWorking.front();
        if (sig == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        EXPECT_TRUE(namesIn(tmp).empty()) << "left in TMPDIR: " << *namesIn(tmp).begin();
        const std::vector<fs::path> holding = filesHolding(prefix.root(), password);
        EXPECT_TRUE(holding.empty()) << "the password is in " << holding.front();
        // arj has stopped: what it wrote does not grow any more.
        std::uintmax_t size = written();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(written(), size);
    }
}

TEST(ToolOutput, ManyLinesArriveWholeAndInOrder) {
    dosprogs::ToolCall c;
    c.program = "seq";
    c.args = {"1", "200000"};
    c.output = dosprogs::ToolCall::Output::Capture;
    dosprogs::ToolResult r = dosprogs::runTool(c);
    ASSERT_TRUE(r.ok());
    std::string want;
    for (int i = 1; i <= 200000; ++i) want += std::to_string(i) + "\n";
    EXPECT_EQ(r.output, want);
}

// A text handed over as /dev/fd/N: read whole by each tool it is kept open for (every open starts
// at its beginning), by no other, never changed afterwards, and with no name in any directory.
TEST(ToolOutput, AnUnnamedFileReachesOnlyTheToolItIsKeptFor) {
    const int kept = dosprogs::unnamedFile("hand over\n");
    const int other = dosprogs::unnamedFile("not for it\n");
    ASSERT_GE(kept, 3);
    ASSERT_GE(other, 3);
    dosprogs::ToolCall c;
    c.program = "cat";
    c.keepFds = {kept};
    c.output = dosprogs::ToolCall::Output::Capture;
    c.stderrToOutput = true;
    c.args = {"/dev/fd/" + std::to_string(kept), "/dev/fd/" + std::to_string(kept)};
    dosprogs::ToolResult r = dosprogs::runTool(c);
    EXPECT_TRUE(r.ok()) << r.output;
    EXPECT_EQ(r.output, "hand over\nhand over\n");
    c.args = {"/dev/fd/" + std::to_string(other)};
    r = dosprogs::runTool(c);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.output.find("not for it"), std::string::npos);
    EXPECT_LT(::write(kept, "x", 1), 0);
    EXPECT_EQ(fs::read_symlink("/proc/self/fd/" + std::to_string(kept)).string().rfind("/memfd:", 0), 0u);
    ::close(kept);
    ::close(other);
}
