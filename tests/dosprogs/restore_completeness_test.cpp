// Restores that end, stay inside their destination and give back every member the archive
// holds, or name each one they do not restore with its reason: many members over existing
// files on a loaded machine, chains of links, names and methods of other tools, self-extractors
// with Zip64, clashing names, a restore killed with SIGKILL. The ZIP fixtures are written byte
// by byte here (stored members; the method number only marks a method).
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "dosprogs/arcextract.h"
#include "dosprogs/dospaths.h"
#include "dosprogs/zipfile.h"
#include "dosprogs/zipnames.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

struct Member {
    std::string name;
    std::string data;
    std::uint16_t madeBy = 0x0014;   // MS-DOS, PKZIP 2.0
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t external = 0x20;
    // The uncompressed size the headers give, in a Zip64 field (0: the data's own size).
    std::uint64_t statedSize = 0;
};

void put16(std::string* s, std::uint64_t v) {
    *s += char(v & 0xFF);
    *s += char((v >> 8) & 0xFF);
}
void put32(std::string* s, std::uint64_t v) {
    put16(s, v & 0xFFFF);
    put16(s, (v >> 16) & 0xFFFF);
}
void put64(std::string* s, std::uint64_t v) {
    put32(s, v & 0xFFFFFFFF);
    put32(s, v >> 32);
}

// A ZIP of stored members. `zip64`: with a Zip64 end record and locator (the old end record
// saying 0xFFFF and 0xFFFFFFFF). Offsets count from the archive's start: a prefix put in front
// (a self-extractor's program) is not counted in them.
std::string zipBytes(const std::vector<Member>& members, bool zip64 = false) {
    std::string out, cd;
    for (const auto& m : members) {
        const std::uint32_t crc = dosprogs::crc32Update(0, m.data.data(), m.data.size());
        const std::uint64_t offset = out.size();
        std::string extra;
        if (m.statedSize) {
            put16(&extra, 1);
            put16(&extra, 16);
            put64(&extra, m.statedSize);
            put64(&extra, m.data.size());
        }
        const std::uint64_t usize = m.statedSize ? 0xFFFFFFFF : m.data.size();
        const std::uint64_t csize = m.statedSize ? 0xFFFFFFFF : m.data.size();
        put32(&out, 0x04034b50);
        put16(&out, m.statedSize ? 45 : 20);
        put16(&out, m.flags);
        put16(&out, m.method);
        put32(&out, 0x5A2C6000);
        put32(&out, crc);
        put32(&out, csize);
        put32(&out, usize);
        put16(&out, m.name.size());
        put16(&out, extra.size());
        out += m.name + extra + m.data;
        put32(&cd, 0x02014b50);
        put16(&cd, m.madeBy);
        put16(&cd, m.statedSize ? 45 : 20);
        put16(&cd, m.flags);
        put16(&cd, m.method);
        put32(&cd, 0x5A2C6000);
        put32(&cd, crc);
        put32(&cd, csize);
        put32(&cd, usize);
        put16(&cd, m.name.size());
        put16(&cd, extra.size());
        put16(&cd, 0);
        put16(&cd, 0);
        put16(&cd, 0);
        put32(&cd, m.external);
        put32(&cd, offset);
        cd += m.name + extra;
    }
    const std::uint64_t cdOffset = out.size();
    out += cd;
    if (zip64) {
        const std::uint64_t z64 = out.size();
        put32(&out, 0x06064b50);
        put64(&out, 44);
        put16(&out, 45);
        put16(&out, 45);
        put32(&out, 0);
        put32(&out, 0);
        put64(&out, members.size());
        put64(&out, members.size());
        put64(&out, cd.size());
        put64(&out, cdOffset);
        put32(&out, 0x07064b50);
        put32(&out, 0);
        put64(&out, z64);
        put32(&out, 1);
        put32(&out, 0x06054b50);
        put16(&out, 0);
        put16(&out, 0);
        put16(&out, 0xFFFF);
        put16(&out, 0xFFFF);
        put32(&out, 0xFFFFFFFF);
        put32(&out, 0xFFFFFFFF);
        put16(&out, 0);
    } else {
        put32(&out, 0x06054b50);
        put16(&out, 0);
        put16(&out, 0);
        put16(&out, members.size());
        put16(&out, members.size());
        put32(&out, cd.size());
        put32(&out, cdOffset);
        put16(&out, 0);
    }
    return out;
}

std::set<std::string> entriesBelow(const fs::path& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
        s.insert(it->path().lexically_relative(dir).generic_string());
    return s;
}

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool runZip(const fs::path& dir, std::vector<std::string> args) {
    dosprogs::ToolCall c;
    c.program = "zip";
    c.args = std::move(args);
    c.cwd = dir.string();
    c.setEnv = {"ZIPOPT="};
    c.output = dosprogs::ToolCall::Output::Discard;
    c.newSession = true;
    c.timeoutSeconds = 120;
    return dosprogs::runTool(c).ok();
}

// Threads that keep every core they get busy while they live: a loaded machine.
class Load {
public:
    explicit Load(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] {
                volatile std::uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ULL + 1;
            });
    }
    ~Load() {
        stop_ = true;
        for (auto& t : workers_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

class RestoreCompleteness : public ::testing::Test {
protected:
    void SetUp() override {
        c = prefix.driveC();
        fs::create_directories(c / "bk");
        fs::create_directories(c / "out");
    }
    void writeZip(const std::string& name, const std::vector<Member>& m, bool zip64 = false) {
        writeFile(c / "bk" / name, zipBytes(m, zip64));
    }
    testsupport::TempPrefix prefix;
    fs::path c;
};

}  // namespace

// 20,000 members restored over files that are all there already (no -o), with the cores busy:
// the restore ends, each kept file is named on a line of its own, and the closing line says so.
TEST_F(RestoreCompleteness, ManyMembersOverExistingFilesEndOnALoadedMachine) {
    constexpr int kMembers = 20000;
    std::vector<Member> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back({"F" + std::to_string(i) + ".TXT", "data " + std::to_string(i)});
        writeFile(c / "out" / members.back().name, "mine");
    }
    writeZip("many.zip", members);
    DosRun r;
    {
        Load load(4);
        r = runDos("pkunzip", "c:\\bk\\many.zip c:\\out\\", {}, 240);
    }
    ASSERT_FALSE(r.timedOut) << "the restore hung";
    EXPECT_EQ(r.code, 1) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    std::set<std::string> kept;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Kept existing ", 0) == 0) kept.insert(line.substr(14));
    EXPECT_EQ(kept.size(), std::size_t(kMembers));
    for (int i = 0; i < kMembers; i += 997)
        EXPECT_TRUE(kept.count("F" + std::to_string(i) + ".TXT")) << "F" << i << ".TXT not named on its own line";
    EXPECT_NE(r.output.find("20000 existing file(s) kept; -o overwrites them."), std::string::npos);
    EXPECT_EQ(readFile(c / "out" / "F0.TXT"), "mine");
    EXPECT_EQ(countOf(r.output, "Kept existing"), std::size_t(kMembers));
}

// A chain of links, each of which stays inside by its text: "a/l -> ..", "m -> a/l/.." (the
// destination's parent) and "m2 -> a/l/../.." (its grandparent). In either order in the
// archive only a/l is restored; the others are named and the code is the warning.
TEST_F(RestoreCompleteness, LinkChainsLeadingOutsideAreNotRestored) {
    fs::path src = c / "mk";
    fs::create_directories(src / "a");
    fs::create_symlink("..", src / "a" / "l");
    fs::create_symlink("a/l/..", src / "m");
    fs::create_symlink("a/l/../..", src / "m2");
    ASSERT_TRUE(runZip(src, {"-qy", (c / "bk" / "chain.zip").string(), "a/l", "m", "m2"}));
    ASSERT_TRUE(runZip(src, {"-qy", (c / "bk" / "back.zip").string(), "m2", "m", "a/l"}));
    for (const char* zip : {"chain", "back"}) {
        SCOPED_TRACE(zip);
        const fs::path out = c / "out" / zip;
        DosRun r = runDos("pkunzip", std::string("-d c:\\bk\\") + zip + ".zip c:\\out\\" + zip + "\\");
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_EQ(entriesBelow(out), (std::set<std::string>{"a", "a/l"})) << r.output;
        EXPECT_NE(r.output.find("Link not restored: m "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Link not restored: m2 "), std::string::npos) << r.output;
    }
}

// ARJ and LHA place what their tools extract through the same writer: links made in a staging
// directory, in the order that needs the second look (the chain's first link last), and a link
// through a link that was in the destination already.
TEST_F(RestoreCompleteness, ArjAndLhaPlaceNoLinkChainLeadingOutside) {
    const fs::path stage = c / "stage", dest = c / "out" / "arc";
    fs::create_directories(stage / "a");
    fs::create_directories(dest);
    fs::create_symlink("a/l/..", stage / "m");
    fs::create_symlink("a/l/../..", stage / "m2");
    fs::create_symlink("a/l", stage / "same");
    fs::create_symlink("..", stage / "a" / "l");
    fs::create_symlink("up/x", stage / "via");
    dosprogs::writeLinesCrLf(stage / "a" / "f.txt", {"f"});
    fs::create_symlink("..", dest / "up");   // someone else's link, leading outside
    testing::internal::CaptureStdout();
    dosprogs::MoveResult m = dosprogs::moveExtracted(stage, dest, false, dosprogs::Existing::Keep);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(entriesBelow(dest), (std::set<std::string>{"a", "a/f.txt", "a/l", "same", "up"})) << said;
    EXPECT_EQ(m.refused, 3) << said;
    EXPECT_EQ(m.moved, 3) << said;
    for (const char* name : {"m", "m2", "via"}) {
        EXPECT_NE(said.find(std::string("Link not restored: ") + name + " "), std::string::npos) << said;
        EXPECT_EQ(said.find(std::string("Linked: ") + name + "\n"), std::string::npos) << said;
    }
    EXPECT_NE(said.find("Linked: same\n"), std::string::npos) << said;
}

// A member made on Windows with a UTF-8 name flagged by bit 11 (as .NET, PowerShell and
// Python write it) comes back under its name; unzip reads such a name as OEM text.
TEST_F(RestoreCompleteness, WindowsUtf8NamesAreRestored) {
    Member win{"M\xc3\x9cLLER.TXT", "windows"};
    win.madeBy = 0x0014;
    win.flags = 0x0800;
    Member dir{"D\xc3\xa9j\xc3\xa0/\xc2\xa3.txt", "pound"};
    dir.madeBy = 0x000A;
    dir.flags = 0x0800;
    writeZip("win.zip", {win, dir});
    DosRun r = runDos("pkunzip", "-d c:\\bk\\win.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(entriesBelow(c / "out"),
              (std::set<std::string>{"M\xc3\x9cLLER.TXT", "D\xc3\xa9j\xc3\xa0", "D\xc3\xa9j\xc3\xa0/\xc2\xa3.txt"}));
    EXPECT_EQ(readFile(c / "out" / "M\xc3\x9cLLER.TXT"), "windows");
}

// Members in methods unzip cannot read beside good ones: the good ones are restored, each other
// one is named with its method, and the code is 3. Nothing readable at all: nothing written, 3.
TEST_F(RestoreCompleteness, UnreadableMethodsLeaveTheOtherMembersRestored) {
    Member lzma{"L.TXT", "not really lzma"}, odd{"ODD.TXT", "method 200"};
    lzma.method = 14;
    odd.method = 200;
    writeZip("mixed.zip", {{"FIRST.TXT", "f"}, lzma, {"LAST.TXT", "l"}, odd});
    DosRun r = runDos("pkunzip", "c:\\bk\\mixed.zip c:\\out\\");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_EQ(entriesBelow(c / "out"), (std::set<std::string>{"FIRST.TXT", "LAST.TXT"}));
    EXPECT_NE(r.output.find("Not restored: L.TXT (compressed with method 14, which PKUNZIP cannot read)"),
              std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Not restored: ODD.TXT (compressed with method 200, which PKUNZIP cannot read)"),
              std::string::npos) << r.output;

    writeZip("none.zip", {lzma});
    r = runDos("pkunzip", "c:\\bk\\none.zip c:\\out\\none\\");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_TRUE(entriesBelow(c / "out" / "none").empty());
}

// A self-extractor holding a Zip64 archive: the program in front shifts everything, the Zip64
// locator's offset counts from the archive's start. Its members are restored.
TEST_F(RestoreCompleteness, AZip64SelfExtractorIsRestored) {
    const std::string stub = "#!/bin/sh\necho 'a self-extracting archive'\nexit 0\n" + std::string(200, '#') + "\n";
    writeFile(c / "bk" / "sfx.exe", stub + zipBytes({{"ONE.TXT", "1"}, {"D/TWO.TXT", "2"}}, true));
    dosprogs::ZipFacts f = dosprogs::readZipFacts(c / "bk" / "sfx.exe");
    EXPECT_TRUE(f.zip64);
    ASSERT_TRUE(f.centralRead);
    EXPECT_EQ(f.entries.size(), 2u);
    DosRun r = runDos("pkunzip", "-d c:\\bk\\sfx.exe c:\\out\\");
    EXPECT_LE(r.code, 1) << r.output;
    EXPECT_EQ(r.output.find("cannot be read"), std::string::npos) << r.output;
    EXPECT_EQ(entriesBelow(c / "out"), (std::set<std::string>{"ONE.TXT", "D", "D/TWO.TXT"}));
    EXPECT_EQ(readFile(c / "out" / "D" / "TWO.TXT"), "2");
}

// Members that cannot all be restored: a directory "x/" beside a file "x", a name twice,
// absolute and ".." names, an empty name marked as a directory. Each one not restored is named
// with its reason, the code is the warning, nothing lands outside, and with -o the closing
// line does not offer -o.
TEST_F(RestoreCompleteness, EveryMemberNotRestoredIsNamed) {
    writeZip("dirfile.zip", {{"x/", ""}, {"x", "file"}, {"x/in.txt", "in"}});
    DosRun r = runDos("pkunzip", "-d c:\\bk\\dirfile.zip c:\\out\\df\\");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_TRUE(fs::is_directory(c / "out" / "df" / "x"));
    EXPECT_EQ(readFile(c / "out" / "df" / "x" / "in.txt"), "in");
    EXPECT_NE(r.output.find("Not restored: x (a directory of that name is in the archive)"), std::string::npos)
        << r.output;

    writeZip("dup.zip", {{"A.TXT", "first"}, {"B.TXT", "b"}, {"A.TXT", "second"}});
    for (const char* opts : {"", "-d ", "-o "}) {
        SCOPED_TRACE(opts);
        const std::string dir = std::string("dup") + (opts[0] ? opts[1] : '0');
        const fs::path out = c / "out" / dir;
        DosRun d = runDos("pkunzip", std::string(opts) + "c:\\bk\\dup.zip c:\\out\\" + dir + "\\");
        EXPECT_EQ(d.code, 1) << d.output;
        EXPECT_EQ(readFile(out / "A.TXT"), opts[1] == 'o' ? "second" : "first");
        EXPECT_EQ(readFile(out / "B.TXT"), "b");
        EXPECT_EQ(countOf(d.output, "Not restored: A.TXT (the archive holds another member of that name)"), 1u)
            << d.output;
    }

    Member emptyDir{"", ""};
    emptyDir.external = 0x10;
    writeZip("unsafe.zip", {{"x", "normal"}, {"../x", "climb"}, {"/abs/y", "absolute"}, emptyDir});
    for (const char* opts : {"-d ", "-d -o "}) {
        SCOPED_TRACE(opts);
        fs::create_directories(c / "out" / "u" / "in");
        writeFile(c / "out" / "u" / "in" / "x", "mine");
        DosRun u = runDos("pkunzip", std::string(opts) + "c:\\bk\\unsafe.zip c:\\out\\u\\in\\");
        EXPECT_EQ(u.code, 1) << u.output;
        EXPECT_NE(u.output.find("Not restored: ../x (an unsafe name)"), std::string::npos) << u.output;
        EXPECT_NE(u.output.find("Not restored: /abs/y (an unsafe name)"), std::string::npos) << u.output;
        EXPECT_EQ(entriesBelow(c / "out" / "u"), (std::set<std::string>{"in", "in/x"}));
        const bool overwrite = std::string(opts).find("-o") != std::string::npos;
        EXPECT_EQ(readFile(c / "out" / "u" / "in" / "x"), overwrite ? "normal" : "mine");
        EXPECT_EQ(u.output.find("-o overwrites them") != std::string::npos, !overwrite) << u.output;
        fs::remove_all(c / "out" / "u");
    }
}

// Without -o a file that is there stays, and with -n one that is not older: a member that would
// not replace it is not even read (its damaged data go unnoticed, as with unzip -n), and the
// others are restored.
TEST_F(RestoreCompleteness, MembersThatWouldNotReplaceAFileAreNotRead) {
    std::string zip = zipBytes({{"KEPT.TXT", "BAD DATA"}, {"NEW.TXT", "new"}, {"OLD.TXT", "old member"},
                                {"SUB/BROKEN.TXT", "BROKEN DATA"}});
    zip.replace(zip.find("BAD DATA"), 8, "BAD DATX");
    zip.replace(zip.find("BROKEN DATA"), 11, "BROKEN DATX");
    writeFile(c / "bk" / "keep.zip", zip);
    for (const char* opts : {"", "-n "}) {
        SCOPED_TRACE(opts);
        const fs::path out = c / "out" / (opts[0] ? "newer" : "keep");
        writeFile(out / "KEPT.TXT", "mine");
        writeFile(out / "OLD.TXT", "mine too");
        struct timeval old[2] = {{946684800, 0}, {946684800, 0}};   // 2000-01-01, before the member
        ASSERT_EQ(::utimes((out / "OLD.TXT").c_str(), old), 0);
        DosRun r = runDos("pkunzip", std::string("-d ") + opts + "c:\\bk\\keep.zip c:\\out\\" + (opts[0] ? "newer" : "keep") + "\\");
        EXPECT_EQ(r.output.find("KEPT.TXT (CRC"), std::string::npos) << r.output;
        // A damaged member in a new directory is named, and leaves no directory behind.
        EXPECT_NE(r.output.find("Not restored: SUB/BROKEN.TXT (CRC error)"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(out / "SUB"));
        EXPECT_EQ(readFile(out / "KEPT.TXT"), "mine");
        EXPECT_EQ(readFile(out / "NEW.TXT"), "new");
        if (opts[0]) {
            EXPECT_EQ(readFile(out / "OLD.TXT"), "old member");
        } else {
            EXPECT_EQ(readFile(out / "OLD.TXT"), "mine too");
            EXPECT_NE(r.output.find("Kept existing KEPT.TXT"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("Kept existing OLD.TXT"), std::string::npos) << r.output;
        }
    }
}

// Sizes off by exactly 4 GiB (a Zip64 size of 2^32 more than the data) with the data's CRC:
// the member is restored, as other readers take it.
TEST_F(RestoreCompleteness, SizesOffByFourGibWithTheRightCrcAreRestored) {
    Member off{"A.TXT", "hello world\n"};
    off.statedSize = off.data.size() + (std::uint64_t(1) << 32);
    off.madeBy = 0x0314;
    off.external = 0100644u << 16;
    writeZip("off4g.zip", {off, {"B.TXT", "b"}});
    DosRun r = runDos("pkunzip", "c:\\bk\\off4g.zip c:\\out\\");
    EXPECT_LE(r.code, 1) << r.output;
    EXPECT_EQ(r.output.find("incomplete"), std::string::npos) << r.output;
    EXPECT_EQ(readFile(c / "out" / "A.TXT"), "hello world\n");
    EXPECT_EQ(readFile(c / "out" / "B.TXT"), "b");
}

// A PKUNZIP killed with SIGKILL leaves its staging directory; the next restore into that
// destination takes it away (and lists nothing of it), and any other restorer's left there,
// but never one whose restore still runs.
TEST_F(RestoreCompleteness, AKilledRestoresStagingGoesWithTheNextRestore) {
    std::vector<Member> members;
    for (int i = 0; i < 6; ++i) members.push_back({"PART" + std::to_string(i) + ".BIN", randomBytes(24u << 20, unsigned(60 + i))});
    writeZip("large.zip", members);
    writeZip("small.zip", {{"S.TXT", "s"}});
    const fs::path dest = c / "out";
    dosprogs::ToolCall call;
    call.setEnv = plat::DosWorld::instance().exportEnvironment();
    call.setEnv.push_back("TOLVANE_CMDLINE=c:\\bk\\large.zip c:\\out\\");
    std::vector<std::string> env = dosprogs::toolEnvironment(call);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = (plat::binDir() / "pkunzip").string();
    char* argv[] = {prog.data(), nullptr};
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execve(prog.c_str(), argv, envp.data());
        ::_exit(127);
    }
    auto staging = [&] {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(dest))
            if (e.path().filename().string().rfind(".pkunzip-", 0) == 0) v.push_back(e.path());
        return v;
    };
    bool writing = false;
    for (int k = 0; k < 10000 && !writing; ++k) {
        for (const auto& p : staging())
            if (!fs::is_empty(p)) writing = true;
        if (!writing) ::usleep(2000);
    }
    ASSERT_TRUE(writing);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_EQ(staging().size(), 1u) << "nothing left to clean up";
    // Its unzip ends with it (it is told when its parent dies).
    for (int k = 0; k < 1000; ++k) {
        dosprogs::ToolCall ps;
        ps.program = "pgrep";
        ps.args = {"-f", (c / "bk" / "large.zip").string()};
        ps.output = dosprogs::ToolCall::Output::Capture;
        if (dosprogs::runTool(ps).output.empty()) break;
        ::usleep(10000);
    }

    // A staging directory whose restore runs (its lock held) stays, and so does a directory
    // that only looks like one.
    fs::path live = dest / ".pkunzip-Live01";
    fs::create_directory(live);
    fs::permissions(live, fs::perms::owner_all, fs::perm_options::replace);
    writeFile(live / "part.bin", "in use");
    int liveFd = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    writeFile(dest / ".pkunzip-mine" / "keep.txt", "mine");
    // One that LHA left when it was killed goes as well.
    writeFile(dest / ".lha-Dead01" / "sub" / "part.bin", "partial");
    fs::permissions(dest / ".lha-Dead01", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(dest / ".lha-Dead01" / "sub", fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);

    DosRun r = runDos("pkunzip", "c:\\bk\\small.zip c:\\out\\");
    ::close(liveFd);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find(".pkunzip-"), std::string::npos) << r.output;
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(dest)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{".pkunzip-Live01", ".pkunzip-mine", "S.TXT"}));
    for (const auto& name : entriesBelow(dest))
        if (name.rfind("PART", 0) == 0) {
            int i = name[4] - '0';
            ASSERT_TRUE(i >= 0 && i < 6) << name;
            EXPECT_TRUE(readFile(dest / name) == members[std::size_t(i)].data) << name << " is not complete";
        }
}

// A signal while a staged file is read (the handlers do not restart calls) is no read error;
// a list file that cannot be read to its end is no list.
TEST(RestoreReads, SignalsAndReadErrors) {
    struct sigaction sa {}, old {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no SA_RESTART
    ASSERT_EQ(::sigaction(SIGUSR2, &sa, &old), 0);
    auto oldPipe = std::signal(SIGPIPE, SIG_IGN);   // a reader that gave up early is no crash
    char dir[] = "/tmp/tvn-eintr-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    struct Remove {
        const char* dir;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } remove{dir};
    const fs::path fifo = fs::path(dir) / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pthread_t reader = ::pthread_self();
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        for (int k = 0; k < 5; ++k) {
            ::usleep(20000);
            ::pthread_kill(reader, SIGUSR2);
        }
        ::usleep(20000);
        (void)!::write(fd, "hello", 5);
        ::close(fd);
    });
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    const bool read = dosprogs::fileCrc32(fifo, &crc, &size);
    writer.join();
    ::sigaction(SIGUSR2, &old, nullptr);
    std::signal(SIGPIPE, oldPipe);
    EXPECT_TRUE(read);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(crc, dosprogs::crc32Update(0, "hello", 5));

    std::vector<std::string> lines;
    EXPECT_FALSE(dosprogs::readLines(dir, &lines));
    dosprogs::writeLinesCrLf(fs::path(dir) / "list.txt", {"A.TXT", "B.TXT"});
    EXPECT_TRUE(dosprogs::readLines(fs::path(dir) / "list.txt", &lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"A.TXT", "B.TXT"}));
}
