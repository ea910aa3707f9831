// PKZIP "-&" on a small disk (a 1 MB tmpfs): without a terminal the volumes stay in the same
// directory (and a set that does not fit ends as "disk full" with nothing left behind); with a
// terminal the next disk is asked for; PKUNZIP restores a set whose volumes lie together (that
// part, and updating an archive that exists, need no small disk).
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "dosprogs/infozip.h"
#include "dosprogs/zipfile.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) s.insert(e.path().filename().string());
    return s;
}

// Runs a stand-in on a new pseudo terminal (its controlling terminal and standard handles).
// Each time its output shows "Insert disk", `onDiskPrompt(n)` runs for the n-th question and
// its answer is typed. Returns the exit code (-1 if it did not end normally in two minutes).
int runOnTerminal(const std::string& program, const std::string& tail,
                  const std::function<std::string(int)>& onDiskPrompt, std::string* output) {
    dosprogs::ToolCall c;
    c.setEnv = plat::DosWorld::instance().exportEnvironment();
    c.setEnv.push_back("TOLVANE_CMDLINE=" + tail);
    std::vector<std::string> env = dosprogs::toolEnvironment(c);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = (plat::binDir() / program).string();
    std::string cwd = plat::DosWorld::instance().currentHostDirectory().string();
    char* argv[] = {exe.data(), nullptr};

    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::chdir(cwd.c_str()) == 0) ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    int prompts = 0, status = 0;
    bool reaped = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!reaped && std::chrono::steady_clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char buf[4096];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) output->append(buf, std::size_t(n));
        }
        std::size_t count = 0;
        for (std::size_t at = output->find("Insert disk"); at != std::string::npos;
             at = output->find("Insert disk", at + 1))
            ++count;
        if (int(count) > prompts && output->find("Enter to stop): ", output->rfind("Insert disk")) != std::string::npos) {
            ++prompts;
            std::string answer = onDiskPrompt(prompts) + "\r";
            ssize_t w = ::write(master, answer.data(), answer.size());
            (void)w;
        }
        reaped = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!reaped) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MultiDisk : public ::testing::Test {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        writeFile(src / "big.bin", randomBytes(1500000, 5));   // does not compress
        writeFile(src / "a b.txt", "small");
        fs::create_directories(prefix.driveC() / "bk");
        // zip stages its volumes in the prefix, where the test can see what is left behind.
        staging = prefix.root() / "tmp";
        fs::create_directories(staging);
        const char* old = std::getenv("TMPDIR");
        if (old) oldTmp = old;
        hadTmp = old != nullptr;
        ::setenv("TMPDIR", staging.c_str(), 1);
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    }
    void TearDown() override {
        if (hadTmp) ::setenv("TMPDIR", oldTmp.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    std::set<std::string> members(const fs::path& zip) {
        auto ml = dosprogs::listMembers(zip.string());
        return {ml.names.begin(), ml.names.end()};
    }
    testsupport::TempPrefix prefix;
    fs::path src, staging;
    std::string oldTmp;
    bool hadTmp = false;
};

}  // namespace

TEST_F(MultiDisk, WithoutTerminalTheSetStaysInOneDirectory) {
    SmallDisk floppy(prefix.driveC() / "floppy", "size=1m");
    if (!floppy.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << floppy.error();
    fs::path fl = prefix.driveC() / "floppy";

    // Too big for the disk and nobody to change it: disk full, no volume left, source kept.
    DosRun r = runDos("pkzip", "-&m c:\\floppy\\b.zip c:big.bin");
    EXPECT_EQ(r.code, 14) << r.output;
    EXPECT_NE(r.output.find("Nobody can insert disk 2"), std::string::npos) << r.output;
    EXPECT_TRUE(namesIn(fl).empty());
    EXPECT_TRUE(namesIn(staging).empty());
    EXPECT_TRUE(fs::exists(src / "big.bin"));

    // Larger than the disk before compression, one volume after it: a plain archive.
    writeFile(src / "text.txt", std::string(3000000, 't'));
    r = runDos("pkzip", "-&v c:\\floppy\\t.zip c:text.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(namesIn(fl), (std::set<std::string>{"t.zip"}));
    EXPECT_EQ(dosprogs::readZipFacts(fl / "t.zip").diskNumber, 0);
    EXPECT_EQ(dosprogs::testArchive((fl / "t.zip").string(), "", false), 0);
}

// An archive that exists is updated as one file; "-&" changes nothing there.
TEST_F(MultiDisk, AnExistingArchiveIsUpdatedAsOneFile) {
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\e.zip c:a b.txt").code, 0);
    DosRun r = runDos("pkzip", "-& c:\\bk\\e.zip c:big.bin");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(namesIn(prefix.driveC() / "bk"), (std::set<std::string>{"e.zip"}));
    EXPECT_EQ(members(prefix.driveC() / "bk" / "e.zip"), (std::set<std::string>{"a b.txt", "big.bin"}));
    EXPECT_TRUE(namesIn(staging).empty());
}

// PKUNZIP on a set whose volumes lie together (made here by Info-ZIP's zip, in the format
// "-&" writes): with a volume missing the set is cut short and nothing hangs; whole, it
// restores and tests good.
TEST_F(MultiDisk, PkunzipRestoresAJoinedSetAndStopsAtAMissingVolume) {
    fs::path shelf = prefix.driveC() / "shelf";
    fs::create_directories(shelf);
    dosprogs::ToolCall c;
    c.program = "zip";
    c.args = {"-q", "-P", "pw 1", "-s", "600k", (shelf / "b.zip").string(), "big.bin", "a b.txt"};
    c.cwd = src.string();
    c.output = dosprogs::ToolCall::Output::Capture;
    c.stderrToOutput = true;
    c.newSession = true;
    c.timeoutSeconds = 60;
    dosprogs::ToolResult made = dosprogs::runTool(c);
    ASSERT_TRUE(made.ok()) << made.output;
    ASSERT_EQ(namesIn(shelf), (std::set<std::string>{"b.z01", "b.z02", "b.zip"}));

    fs::path z01 = prefix.driveC() / "z01";
    fs::rename(shelf / "b.z01", z01);
    DosRun r = runDos("pkunzip", " -d -spw 1 c:\\shelf\\b.zip c:\\out\\ ", {}, 60);
    EXPECT_EQ(r.code, 51) << r.output;
    EXPECT_FALSE(r.timedOut);
    fs::rename(z01, shelf / "b.z01");
    r = runDos("pkunzip", " -d -spw 1 c:\\shelf\\b.zip c:\\out\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "big.bin"), readFile(src / "big.bin"));
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "a b.txt"), "small");
    r = runDos("pkunzip", " -t -spw 1 c:\\shelf\\b.zip");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(namesIn(shelf), (std::set<std::string>{"b.z01", "b.z02", "b.zip"}));
}

TEST_F(MultiDisk, WithTerminalTheNextDiskIsAskedForAndTheJoinedSetRestores) {
    SmallDisk floppy(prefix.driveC() / "floppy", "size=1m");
    if (!floppy.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << floppy.error();
    fs::path fl = prefix.driveC() / "floppy";
    fs::path shelf = prefix.driveC() / "shelf";   // where the user puts the full disks
    fs::create_directories(shelf);

    // A volume set is made by Info-ZIP's zip, which has no AES: with a password it is refused
    // unless the old ZIP 2.0 encryption was chosen ("2"), and nothing is written.
    DosRun refused = runDos("pkzip", "-&v-spw 1 c:\\floppy\\b.zip c:*.*");
    EXPECT_EQ(refused.code, 16) << refused.output;
    EXPECT_NE(refused.output.find("old ZIP 2.0 encryption"), std::string::npos) << refused.output;
    EXPECT_TRUE(namesIn(fl).empty());
    EXPECT_TRUE(namesIn(staging).empty());

    std::string out;
    int code = runOnTerminal("pkzip", "-&v2-spw 1 c:\\floppy\\b.zip c:*.*",
                             [&](int) {
                                 // "Changing the disk": the full one's files go to the shelf.
                                 for (auto& e : fs::directory_iterator(fl))
                                     fs::copy_file(e.path(), shelf / e.path().filename());
                                 for (auto& e : fs::directory_iterator(fl)) fs::remove(e.path());
                                 return std::string();
                             },
                             &out);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Insert disk 2 and press Enter"), std::string::npos) << out;
    EXPECT_NE(out.find("Volume set tested OK."), std::string::npos) << out;   // "&Verify backup"
    EXPECT_EQ(out.find("pw 1"), std::string::npos);
    std::set<std::string> onShelf = namesIn(shelf);
    ASSERT_TRUE(onShelf.count("b.z01")) << out;
    EXPECT_EQ(namesIn(fl), (std::set<std::string>{"b.zip"}));   // the last disk holds the end
    EXPECT_TRUE(namesIn(staging).empty());

    // The set PKZIP wrote restores once its volumes lie together.
    fs::copy_file(fl / "b.zip", shelf / "b.zip");
    DosRun r = runDos("pkunzip", " -d -spw 1 c:\\shelf\\b.zip c:\\out\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "big.bin"), readFile(src / "big.bin"));
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "a b.txt"), "small");

    // "Q" instead of a new disk: stopped by the user, the volume on this disk removed again.
    for (auto& e : fs::directory_iterator(fl)) fs::remove(e.path());
    out.clear();
    code = runOnTerminal("pkzip", "-& c:\\floppy\\q.zip c:big.bin", [](int) { return std::string("q"); }, &out);
    EXPECT_EQ(code, 255) << out;
    EXPECT_TRUE(namesIn(fl).empty()) << out;
    EXPECT_TRUE(namesIn(staging).empty());
}

// A backup on its disks, restored from the drive: with the last disk in the drive, PKUNZIP asks
// for each other disk of the backup, refuses a disk that holds another volume, and restores the
// whole set; "Q" stops it.
TEST_F(MultiDisk, PkunzipAsksForEachDiskOfTheBackupAndChecksIt) {
    fs::path shelf = prefix.driveC() / "shelf";
    fs::path drive = prefix.driveC() / "floppy";   // the removable drive: one disk at a time
    fs::create_directories(shelf);
    fs::create_directories(drive);
    dosprogs::ToolCall c;
    c.program = "zip";
    c.args = {"-q", "-s", "600k", (shelf / "b.zip").string(), "big.bin", "a b.txt"};
    c.cwd = src.string();
    c.output = dosprogs::ToolCall::Output::Capture;
    c.stderrToOutput = true;
    c.newSession = true;
    c.timeoutSeconds = 60;
    ASSERT_TRUE(dosprogs::runTool(c).ok());
    ASSERT_EQ(namesIn(shelf), (std::set<std::string>{"b.z01", "b.z02", "b.zip"}));
    auto insert = [&](const std::string& volume, const std::string& as) {
        for (auto& e : fs::directory_iterator(drive)) fs::remove(e.path());
        fs::copy_file(shelf / volume, drive / as);
    };

    insert("b.zip", "b.zip");
    std::string out;
    std::vector<std::string> asked;
    int code = runOnTerminal("pkunzip", " -d c:\\floppy\\b.zip c:\\out\\ ",
                             [&](int n) {
                                 asked.push_back(out.substr(out.rfind("Insert disk")));
                                 // First the wrong disk (disk 2 under disk 1's name), then the right ones.
                                 if (n == 1) insert("b.z02", "b.z01");
                                 else if (n == 2) insert("b.z01", "b.z01");
                                 else insert("b.z02", "b.z02");
                                 return std::string();
                             },
                             &out);
    ASSERT_EQ(code, 0) << out;
    ASSERT_EQ(asked.size(), 3u) << out;
    EXPECT_EQ(asked[0].rfind("Insert disk 1 of the backup into drive C: and press Enter", 0), 0u) << out;
    EXPECT_EQ(asked[2].rfind("Insert disk 2 of the backup into drive C: and press Enter", 0), 0u) << out;
    EXPECT_NE(out.find("does not hold disk 1 of this backup"), std::string::npos) << out;
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "big.bin"), readFile(src / "big.bin"));
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "a b.txt"), "small");

    // Part of it, the same way; with nobody to answer it ends at once with 51 and says why.
    insert("b.zip", "b.zip");
    out.clear();
    fs::create_directories(prefix.driveC() / "part");
    writeFile(prefix.driveC() / "sel.lst", "a b.txt\r\n");   // as the partial restore names them
    code = runOnTerminal("pkunzip", "-o c:\\floppy\\b.zip c:\\part\\ @c:\\sel.lst ",
                         [&](int n) {
                             insert(n == 1 ? "b.z01" : "b.z02", n == 1 ? "b.z01" : "b.z02");
                             return std::string();
                         },
                         &out);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(namesIn(prefix.driveC() / "part"), (std::set<std::string>{"a b.txt"})) << out;

    insert("b.zip", "b.zip");
    DosRun r = runDos("pkunzip", " -d c:\\floppy\\b.zip c:\\none\\ ", {}, 60);
    EXPECT_EQ(r.code, 51) << r.output;
    EXPECT_NE(r.output.find("Disk 1 of the backup (b.z01) is not in drive C:, and nobody can insert it"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(prefix.driveC() / "none" / "big.bin"));

    out.clear();
    code = runOnTerminal("pkunzip", " -d c:\\floppy\\b.zip c:\\q\\ ", [](int) { return std::string("q"); }, &out);
    EXPECT_EQ(code, 255) << out;
    EXPECT_FALSE(fs::exists(prefix.driveC() / "q" / "big.bin"));
}

// A two-disk backup of a tree with a link to nothing ends with 0: the link is a member of the
// volume set, and it comes back as that link when the set is restored from its disks.
TEST_F(MultiDisk, AVolumeSetHoldsLinksToNothing) {
    SmallDisk floppy(prefix.driveC() / "floppy", "size=1m");
    if (!floppy.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << floppy.error();
    fs::path fl = prefix.driveC() / "floppy";
    fs::path shelf = prefix.driveC() / "shelf";
    fs::create_directories(shelf);
    fs::create_symlink("gone.txt", src / "dead.txt");

    std::string out;
    int code = runOnTerminal("pkzip", "-& c:\\floppy\\b.zip c:*.*",
                             [&](int) {
                                 for (auto& e : fs::directory_iterator(fl)) fs::copy_file(e.path(), shelf / e.path().filename());
                                 for (auto& e : fs::directory_iterator(fl)) fs::remove(e.path());
                                 return std::string();
                             },
                             &out);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Stored as a link, its target is missing: "), std::string::npos) << out;
    EXPECT_EQ(out.find("Not archived"), std::string::npos) << out;
    ASSERT_TRUE(namesIn(shelf).count("b.z01")) << out;
    EXPECT_TRUE(namesIn(staging).empty());

    // Restored from the disks: the last one is in the drive, the first one is asked for.
    out.clear();
    code = runOnTerminal("pkunzip", " -d c:\\floppy\\b.zip c:\\out\\ ",
                         [&](int) {
                             for (auto& e : fs::directory_iterator(fl)) fs::remove(e.path());
                             fs::copy_file(shelf / "b.z01", fl / "b.z01");
                             return std::string();
                         },
                         &out);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "big.bin"), readFile(src / "big.bin"));
    ASSERT_TRUE(fs::is_symlink(prefix.driveC() / "out" / "dead.txt")) << out;
    EXPECT_EQ(fs::read_symlink(prefix.driveC() / "out" / "dead.txt"), "gone.txt");
}
