// ARJ and LHA on real archives; the stand-ins without input or terminal; passwords kept off
// every command line; full disks (a small tmpfs) and write-protected destinations.
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <csignal>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dosprogs/infozip.h"
#include "e2e_support.h"
#include "lzh_writer.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

// Makes an ARJ archive with Debian's arj (the password in a response file, as the stand-in does).
bool makeArj(const fs::path& archive, const fs::path& dir, const std::string& password) {
    // The response file lies beside the archive and not in dir, so the recursive "*" does not pack
    // it, password included, into the archive. The callers here keep archives in bk and pack src.
    fs::path resp = archive.parent_path() / "make.rsp";
    // Each argument has a line of its own, so a password with a blank stays whole: "my pass"
    // becomes the line "-gmy pass". An empty password leaves that line out, and the archive is not
    // encrypted.
    writeFile(resp, "-@\na\n-r\n" + (password.empty() ? std::string() : "-g" + password + "\n") +
                        archive.string() + "\n*\n");
    dosprogs::ToolCall c;
    c.program = "arj";
    c.args = {"@" + resp.string()};
    // arj expands "*" in its working directory, so the members get names relative to dir, such as
    // sub/..., and not paths from the root of the host.
    c.cwd = dir.string();
    c.output = dosprogs::ToolCall::Output::Discard;
    c.newSession = true;
    c.timeoutSeconds = 120;
    // The result is kept until the response file is gone, so a failed run does not leave the
    // password on disk either.
    bool ok = dosprogs::runTool(c).ok();
    fs::remove(resp);
    return ok;
}

// Gives the regular files as paths relative to dir, with forward slashes. A directory that does
// not exist gives an empty set, because the error goes to ec; empty directories do not show up in
// the result.
std::set<std::string> filesBelow(const fs::path& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) s.insert(e.path().lexically_relative(dir).generic_string());
    return s;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own prefix and
// source tree, and no archive or extracted file is carried over from another test.
class ArcE2E : public ::testing::Test {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        writeFile(src / "a b.txt", "one");
        writeFile(src / "[x],y.txt", "two");
        // A two-byte UTF-8 letter in a subdirectory. The escape \x84 ends before "r", which is no
        // hex digit, so the literal needs no split.
        writeFile(src / "sub" / "\xc3\x84rger.txt", "three");
        fs::create_directories(prefix.driveC() / "bk");
    }
    testsupport::TempPrefix prefix;
    fs::path src;
};

}  // namespace

TEST_F(ArcE2E, ArjRestoresBothWaysWithPassword) {
    ASSERT_TRUE(makeArj(prefix.driveC() / "bk" / "t.arj", src, "my pass"));
    // The tail is one raw string without quotes. Both the password and the destination contain a
    // blank, so splitting at blanks would give the password "my" and the directory "out".
    DosRun r = runDos("arj", "x -gmy pass c:\\bk\\t.arj c:\\out x\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(filesBelow(prefix.driveC() / "out x"),
              (std::set<std::string>{"a b.txt", "[x],y.txt", "sub/\xc3\x84rger.txt"}));
    // Decrypted with the password arj read from a response file without a name.
    EXPECT_EQ(readFile(prefix.driveC() / "out x" / "sub" / "\xc3\x84rger.txt"), "three");
    EXPECT_EQ(r.output.find("my pass"), std::string::npos);
    // "e" drops the stored directories: the file from sub must now lie directly in "out e".
    r = runDos("arj", "e -gmy pass -u c:\\bk\\t.arj c:\\out e\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(filesBelow(prefix.driveC() / "out e"),
              (std::set<std::string>{"a b.txt", "[x],y.txt", "\xc3\x84rger.txt"}));
    // Without a terminal existing files are kept.
    writeFile(prefix.driveC() / "out x" / "a b.txt", "mine");
    // The exit code is left open here; what counts is that the run ends and the file still reads
    // "mine".
    r = runDos("arj", "x -gmy pass c:\\bk\\t.arj c:\\out x\\ ");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(readFile(prefix.driveC() / "out x" / "a b.txt"), "mine");
    // The three failures must stay distinguishable: wrong password 3, no password 1, missing
    // archive 6.
    EXPECT_EQ(runDos("arj", "x -gwrong c:\\bk\\t.arj c:\\w\\ ").code, 3);
    EXPECT_EQ(runDos("arj", "x c:\\bk\\t.arj c:\\w\\ ").code, 1);
    EXPECT_EQ(runDos("arj", "x c:\\bk\\none.arj c:\\w\\ ").code, 6);
}

TEST_F(ArcE2E, LhaRestoresBothWaysAndKeepsNamesInside) {
    fs::path lzh = prefix.driveC() / "bk" / "t.lzh";
    ASSERT_TRUE(testsupport::writeLzh(lzh, {{"dir/a b.txt", "one"},
                                            {"[x],y.txt", "two"},
                                            {"\xc3\x84rger.txt", "three"},
                                            {"../escape.txt", "out"}}));
    DosRun r = runDos("lha", "x c:\\bk\\t.lzh c:\\dest\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    std::set<std::string> got = filesBelow(prefix.driveC() / "dest");
    EXPECT_TRUE(got.count("dir/a b.txt"));
    EXPECT_TRUE(got.count("[x],y.txt"));
    EXPECT_TRUE(got.count("\xc3\x84rger.txt"));
    // Followed literally, dest/../escape.txt would land here, in the root of the drive.
    EXPECT_FALSE(fs::exists(prefix.driveC() / "escape.txt"));
    EXPECT_TRUE(got.count("escape.txt"));   // "../" is dropped: the file stays inside
    EXPECT_EQ(readFile(prefix.driveC() / "dest" / "dir" / "a b.txt"), "one");

    r = runDos("lha", "e c:\\bk\\t.lzh c:\\flat\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(filesBelow(prefix.driveC() / "flat").count("a b.txt"));
    EXPECT_FALSE(fs::exists(prefix.driveC() / "flat" / "dir"));
    // An existing file is kept when nobody can be asked.
    writeFile(prefix.driveC() / "flat" / "a b.txt", "mine");
    EXPECT_EQ(runDos("lha", "e c:\\bk\\t.lzh c:\\flat\\ ").code, 0);
    EXPECT_EQ(readFile(prefix.driveC() / "flat" / "a b.txt"), "mine");

    // A CRC error gives 1; a file that is no LHA archive gives 2.
    std::string bytes = testsupport::lzhArchive({{"crc.txt", "payload"}});
    // XOR with a value other than zero always changes the byte. It has to lie in the member's
    // data, not in its header, so that the archive is still recognised and only the check of the
    // contents fails.
    bytes[bytes.size() - 3] ^= 0x55;
    writeFile(prefix.driveC() / "bk" / "crc.lzh", bytes);
    EXPECT_EQ(runDos("lha", "x c:\\bk\\crc.lzh c:\\crc\\ ").code, 1);
    writeFile(prefix.driveC() / "bk" / "no.lzh", std::string(2000, 'n'));
    EXPECT_EQ(runDos("lha", "x c:\\bk\\no.lzh c:\\crc\\ ").code, 2);
    EXPECT_EQ(runDos("lha", "x c:\\bk\\none.lzh c:\\crc\\ ").code, 2);
    EXPECT_EQ(filesBelow(prefix.driveC() / "dest").size(), 4u);   // no private directory left
}

TEST_F(ArcE2E, NoStandInHangsWithoutInputOrTerminal) {
    ASSERT_EQ(runDos("pkzip", "-spw c:\\bk\\e.zip c:\\src\\*.*").code, 0);
    ASSERT_TRUE(makeArj(prefix.driveC() / "bk" / "e.arj", src, "pw"));
    ASSERT_TRUE(testsupport::writeLzh(prefix.driveC() / "bk" / "e.lzh", {{"a b.txt", "x"}}));
    std::string z = readFile(prefix.driveC() / "bk" / "e.zip");
    // The end record of a ZIP file has at least 22 bytes, so cutting 12 leaves it incomplete while
    // the members before it stay whole.
    writeFile(prefix.driveC() / "bk" / "noend.zip", z.substr(0, z.size() - 12));
    // Three commands below extract into c:\out, and each meets this file.
    writeFile(prefix.driveC() / "out" / "a b.txt", "exists");
    writeFile(prefix.driveC() / "help.htm", "<html><body>Help</body></html>");
    struct Case {
        const char* program;
        const char* tail;
    } cases[] = {
        {"pkzip", "- -z c:\\bk\\z.zip c:\\src\\*.*"},         // comment from a closed input
        {"pkunzip", " -d c:\\bk\\e.zip c:\\out\\ "},           // encrypted, no password
        {"pkunzip", " -t c:\\bk\\noend.zip"},
        {"pkzipfix", "c:\\bk\\noend.zip"},                    // a cut archive
        {"zip2exe", "c:\\bk\\e.zip c:\\out"},
        {"arj", "x c:\\bk\\e.arj c:\\out\\ "},                 // existing file, no password
        {"arj", "x -gpw c:\\bk\\e.arj c:\\out\\ "},
        {"lha", "x c:\\bk\\e.lzh c:\\out\\ "},                 // existing file
        {"command", ""},
        {"notepad", "c:\\missing.txt"},
        {"winhelp", "c:\\help.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + c.tail);
        auto t0 = std::chrono::steady_clock::now();
        // Exit codes are not compared, since several of these commands cannot succeed; the test
        // asks only that each ends by itself in under 30 seconds.
        DosRun r = runDos(c.program, c.tail, {}, 60);
        EXPECT_FALSE(r.timedOut) << r.output;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    }
    // The arj run with the right password and the lha run could both have replaced this file, so
    // it survived because nobody could be asked, not because decryption failed.
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "a b.txt"), "exists");
}

TEST_F(ArcE2E, PasswordsNeverShowOnAnyCommandLine) {
    const std::string secret = "s3cr3t w0rd";
    // 24u << 20 is 25,165,824 bytes. Random data does not compress, which keeps the tools running
    // long enough for the scanner to see them.
    writeFile(src / "big.bin", randomBytes(24u << 20, 7));
    std::atomic<bool> done{false};
    std::atomic<int> hits{0}, scans{0};
    std::thread scanner([&] {
        while (!done) {
            if (DIR* d = opendir("/proc")) {
                while (dirent* e = readdir(d)) {
                    // In /proc the directories of processes are named by their number; other
                    // entries are skipped.
                    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
                    std::string cmd = readFile(fs::path("/proc") / e->d_name / "cmdline");
                    // The arguments in cmdline are separated by NUL bytes. Turned into blanks,
                    // they reveal the secret even if it was split at its blank into two arguments.
                    for (auto& ch : cmd)
                        if (ch == '\0') ch = ' ';
                    if (cmd.find(secret) != std::string::npos) ++hits;
                }
                closedir(d);
            }
            ++scans;
        }
    });
    std::vector<DosRun> runs;
    runs.push_back(runDos("pkzip", "-es-s" + secret + " c:\\bk\\p.zip c:\\src\\*.*"));
    runs.push_back(runDos("pkunzip", " -d -s" + secret + " c:\\bk\\p.zip c:\\p\\ "));
    runs.push_back(runDos("pkunzip", " -t -s" + secret + " c:\\bk\\p.zip"));
    ASSERT_TRUE(makeArj(prefix.driveC() / "bk" / "p.arj", src, secret));
    runs.push_back(runDos("arj", "x -g" + secret + " c:\\bk\\p.arj c:\\q\\ "));
    done = true;
    scanner.join();
    for (const auto& r : runs) {
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(r.output.find(secret), std::string::npos);
    }
    // Without this, no hits could simply mean that the scanner hardly ran.
    EXPECT_GT(scans.load(), 10);
    EXPECT_EQ(hits.load(), 0);
    EXPECT_EQ(readFile(prefix.driveC() / "q" / "big.bin").size(), 24u << 20);
}

// A full disk: a 1 MB tmpfs (mounting one needs root).
TEST_F(ArcE2E, FullDisk) {
    fs::path small = prefix.driveC() / "small";
    // Being local, the disk object is destroyed before the fixture's prefix, which contains its
    // directory.
    SmallDisk disk(small, "size=1m");
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << disk.error();
    // 3 MB of random data cannot fit on the 1 MB disk, compressed or not.
    std::string big = randomBytes(3u << 20, 3);
    writeFile(src / "big.bin", big);

    // zip: disk full, the source stays although "m" asked to move it.
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    // "c:big.bin" has no backslash, so it is looked up in the current directory of C:, set just
    // above.
    DosRun r = runDos("pkzip", "-me0 c:\\small\\big.zip c:big.bin");
    EXPECT_EQ(r.code, 14) << r.output;
    EXPECT_TRUE(fs::exists(src / "big.bin"));

    ASSERT_EQ(runDos("pkzip", "-e0 c:\\bk\\big.zip c:big.bin").code, 0);
    EXPECT_EQ(runDos("pkunzip", " -d c:\\bk\\big.zip c:\\small\\ ").code, 50);
    // A partial file left here would take up space and count as an existing file, which arj keeps
    // when it cannot ask; the next check would then not reach the full disk.
    fs::remove(small / "big.bin");
    ASSERT_TRUE(makeArj(prefix.driveC() / "bk" / "big.arj", src, ""));
    EXPECT_EQ(runDos("arj", "x c:\\bk\\big.arj c:\\small\\ ").code, 5);
    for (auto& e : fs::directory_iterator(small)) fs::remove_all(e.path());
    ASSERT_TRUE(testsupport::writeLzh(prefix.driveC() / "bk" / "big.lzh", {{"big.bin", big}}));
    EXPECT_EQ(runDos("lha", "x c:\\bk\\big.lzh c:\\small\\ ").code, 1);
    for (auto& e : fs::directory_iterator(small)) fs::remove_all(e.path());
    EXPECT_TRUE(fs::exists(src / "big.bin"));
}

// A write-protected destination (a read-only tmpfs, or a directory of mode 0555 for a user
// other than root): a critical error for ARJ and LHA (TVNDEXIN turns it into 512), whether the
// destination exists or is still to be made in there; PKZIP ends with 1.
TEST_F(ArcE2E, WriteProtectedDestination) {
    ASSERT_TRUE(makeArj(prefix.driveC() / "bk" / "s.arj", src, ""));
    ASSERT_TRUE(testsupport::writeLzh(prefix.driveC() / "bk" / "s.lzh", {{"s.txt", "s"}}));
    WriteProtectedDir ro(prefix.driveC() / "ro");
    if (!ro.ok()) GTEST_SKIP() << ro.error();
    SCOPED_TRACE(ro.kind());
    for (const char* tail : {"x c:\\bk\\s.arj c:\\ro\\ ", "e c:\\bk\\s.arj c:\\ro\\new\\ "}) {
        DosRun r = runDos("arj", tail);
        // A critical error shows as the signal that ended the process, so signal is compared and
        // not code.
        EXPECT_EQ(r.signal, SIGUSR1) << tail << "\n" << r.output;
    }
    for (const char* tail : {"x c:\\bk\\s.lzh c:\\ro\\ ", "e c:\\bk\\s.lzh c:\\ro\\new\\ "}) {
        DosRun r = runDos("lha", tail);
        EXPECT_EQ(r.signal, SIGUSR1) << tail << "\n" << r.output;
    }
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    DosRun r = runDos("pkzip", "- c:\\ro\\x.zip c:a b.txt");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_TRUE(filesBelow(prefix.driveC() / "ro").empty());
}

// "command.com" hands the user a terminal with ordinary signal handling: SIGPIPE, which the
// stand-ins ignore for themselves, is not left ignored for the terminal and the shell in it.
TEST_F(ArcE2E, CommandComLeavesSigpipeToItsTerminal) {
    fs::path fakeBin = prefix.root() / "fakebin";
    // exec keeps ignored signals ignored, so the status printed by cat shows what the terminal
    // program was started with.
    writeFile(fakeBin / "xterm", "#!/bin/sh\nexec cat /proc/self/status\n");
    fs::permissions(fakeBin / "xterm", fs::perms::owner_all);
    dosprogs::ToolCall c;
    c.program = (plat::binDir() / "command").string();
    const char* path = std::getenv("PATH");
    // The fake directory comes first, so its xterm hides a real one; the old PATH follows so that
    // the script still finds cat.
    c.setEnv = {"DISPLAY=:99", "PATH=" + fakeBin.string() + ":" + (path ? path : "/usr/bin:/bin")};
    c.output = dosprogs::ToolCall::Output::Capture;
    c.newSession = true;
    c.timeoutSeconds = 60;
    dosprogs::ToolResult r = dosprogs::runTool(c);
    ASSERT_TRUE(r.ok()) << r.output;
    std::size_t at = r.output.find("SigIgn:");
    ASSERT_NE(at, std::string::npos) << r.output;
    // The 7 skips "SigIgn:"; strtoull passes over the white space and stops at the end of the hex
    // mask.
    unsigned long long ignored = std::strtoull(r.output.c_str() + at + 7, nullptr, 16);
    // Signal n has bit n - 1 in the mask: SIGPIPE is 13 on Linux, so bit 12, 0x1000, must be
    // clear.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << r.output.substr(at, 30);
}
