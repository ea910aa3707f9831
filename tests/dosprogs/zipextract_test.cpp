// PKUNZIP's own extraction engine on archives made by Info-ZIP's zip: what it writes into the
// staging directory is exactly each member's bytes, with its time and mode, and a member it
// cannot vouch for (damaged, cut short, a wrong password) leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dosprogs/spawn.h"
#include "dosprogs/zipdirectory.h"
#include "dosprogs/zipextract.h"
#include "dosprogs/zipwriter.h"
#include "e2e_support.h"

using namespace dosprogs;
using dosprogs_test::randomBytes;
using dosprogs_test::readFile;
using dosprogs_test::writeFile;
namespace fs = std::filesystem;

namespace {

class ZipExtract : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tvn-zipextract-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::create_directories(root / "src/sub");
        fs::create_directories(root / "stage");
    }
    void TearDown() override { fs::remove_all(root); }

    // zip run in src/ on the given arguments; the archive is root/a.zip.
    void zip(std::vector<std::string> args) {
        ToolCall c;
        c.program = "zip";
        c.args = {"-q", "-X"};
        c.args.insert(c.args.end(), args.begin(), args.end());
        c.cwd = (root / "src").string();
        c.output = ToolCall::Output::Capture;
        c.stderrToOutput = true;
        ToolResult r = runTool(c);
        ASSERT_TRUE(r.ok()) << r.output;
    }

    // Runs the engine on every entry of root/a.zip; outcomes by member name.
    std::map<std::string, ExtractOutcome> extract(const std::string& password = {}, unsigned threads = 4) {
        OldArchive old;
        std::string why;
        EXPECT_TRUE(readOldArchive(root / "a.zip", &old, &why)) << why;
        std::vector<ExtractMember> members;
        for (std::size_t i = 0; i < old.entries.size(); ++i)
            members.push_back(extractMemberOf(old.entries[i], 0, stagedName(i)));
        names.clear();
        for (const auto& e : old.entries) names.push_back(e.name);
        int fd = ::open((root / "a.zip").c_str(), O_RDONLY | O_CLOEXEC);
        int stage = ::open((root / "stage").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::map<std::string, ExtractOutcome> out;
        std::size_t calls = 0;
        stagedAt.clear();
        extractMembers(fd, stage, members, password, threads, [&](std::size_t i, const ExtractOutcome& o) {
            EXPECT_EQ(i, calls) << "members are reported in their order";
            ++calls;
            out[old.entries[i].name] = o;
            if (o.status == Extracted::Good) stagedAt[old.entries[i].name] = root / "stage" / o.staged;
        });
        EXPECT_EQ(calls, members.size());
        ::close(fd);
        ::close(stage);
        return out;
    }
    fs::path staged(const std::string& name) const {
        auto it = stagedAt.find(name);
        return it == stagedAt.end() ? fs::path() : it->second;
    }
    // Whether the staging directory holds no file (the workers' own directories aside).
    bool stageHoldsNoFile() const {
        for (const auto& e : fs::recursive_directory_iterator(root / "stage"))
            if (!e.is_directory()) return false;
        return true;
    }
    // Flips one byte of the archive at `at`.
    void flip(std::uint64_t at) {
        std::string z = readFile(root / "a.zip");
        z[at] = char(z[at] ^ 0x55);
        writeFile(root / "a.zip", z);
    }

    fs::path root;
    std::vector<std::string> names;
    std::map<std::string, fs::path> stagedAt;
};

TEST_F(ZipExtract, EveryMemberComesOutWithItsBytesTimeAndMode) {
    const std::map<std::string, std::string> files = {
        {"random.bin", randomBytes(3 << 20, 7)},                     // stored by zip (no gain)
        {"text.txt", std::string(5 << 20, 'a') + "end"},              // deflated, several blocks
        {"empty.txt", ""},
        {"sub/small.txt", "hello\n"},
    };
    for (const auto& [n, d] : files) writeFile(root / "src" / n, d);
    ::chmod((root / "src/sub/small.txt").c_str(), 0640);
    struct timespec when[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (root / "src/text.txt").c_str(), when, 0);
    ASSERT_NO_FATAL_FAILURE(zip({"-r", "../a.zip", "."}));

    auto out = extract();
    for (const auto& [n, d] : files) {
        ASSERT_EQ(out[n].status, Extracted::Good) << n;
        EXPECT_EQ(readFile(staged(n)), d) << n;
    }
    struct stat st {};
    ASSERT_EQ(::stat(staged("sub/small.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(staged("text.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
}

TEST_F(ZipExtract, PasswordsRightAndWrong) {
    writeFile(root / "src/secret.txt", std::string(100000, 's') + "!");
    writeFile(root / "src/raw.bin", randomBytes(70000, 3));
    writeFile(root / "src/stored.txt", "kept as it is");
    ASSERT_NO_FATAL_FAILURE(zip({"-P", "my pass", "../a.zip", "secret.txt", "raw.bin"}));
    ASSERT_NO_FATAL_FAILURE(zip({"-0", "-P", "my pass", "../a.zip", "stored.txt"}));

    auto good = extract("my pass");
    EXPECT_EQ(good["secret.txt"].status, Extracted::Good);
    EXPECT_EQ(readFile(staged("secret.txt")), std::string(100000, 's') + "!");
    EXPECT_EQ(readFile(staged("raw.bin")), randomBytes(70000, 3));
    EXPECT_EQ(readFile(staged("stored.txt")), "kept as it is");
    fs::remove_all(root / "stage");
    fs::create_directory(root / "stage");

    auto bad = extract("other");
    for (const auto& n : {"secret.txt", "raw.bin", "stored.txt"}) {
        EXPECT_EQ(bad[n].status, Extracted::WrongPassword) << n;
    }
    EXPECT_TRUE(stageHoldsNoFile());
}

TEST_F(ZipExtract, DamagedOrCutMembersLeaveNothing) {
    writeFile(root / "src/a.txt", std::string(200000, 'x') + randomBytes(1000, 1));
    writeFile(root / "src/b.bin", randomBytes(50000, 2));
    ASSERT_NO_FATAL_FAILURE(zip({"-0", "../a.zip", "b.bin"}));
    ASSERT_NO_FATAL_FAILURE(zip({"../a.zip", "a.txt"}));
    // b.bin is stored first: a byte in its data is a CRC error; a byte in a.txt's deflated data
    // (among the random bytes at its end) is a broken stream or a CRC error.
    OldArchive old;
    std::string why;
    ASSERT_TRUE(readOldArchive(root / "a.zip", &old, &why)) << why;
    ASSERT_EQ(old.entries.size(), 2u);
    flip(30 + 5 + 100);
    flip(old.entries[1].offset + 30 + 5 + old.entries[1].csize - 50);
    auto out = extract();
    EXPECT_EQ(out["b.bin"].status, Extracted::BadCrc);
    EXPECT_TRUE(out["a.txt"].status == Extracted::BadCrc || out["a.txt"].status == Extracted::Incomplete);
    EXPECT_TRUE(stageHoldsNoFile());
}

// A big member that PKZIP's writer deflated in pieces of their own (text as people write it:
// this program's sources) is inflated in segments on several workers into one staged file.
// Restarts that lead into the middle of a block, or damaged data, end exactly as one worker
// reading the member as one stream would end them.
TEST_F(ZipExtract, ABigMemberIsInflatedInSegmentsSideBySide) {
    const std::string prose = dosprogs_test::programSources(TVN_SOURCE_DIR);
    std::string data;
    for (unsigned i = 0; data.size() < (40u << 20); ++i) data += prose + randomBytes(100, i);
    writeFile(root / "src/big.txt", data);
    auto makeArchive = [&] {
        fs::remove(root / "a.zip");
        ZipWriteRequest req;
        req.archive = root / "a.zip";
        req.workDir = root;
        ZipSource src;
        src.host = (root / "src/big.txt").string();
        src.stored = "big.txt";
        src.size = std::int64_t(data.size());
        src.mtime = 1700000000;
        req.sources = {src};
        ASSERT_EQ(writeZip(req, [](const std::string&) {}).status, ZipWriteStatus::Done);
    };
    ASSERT_NO_FATAL_FAILURE(makeArchive());
    OldArchive old;
    std::string why;
    ASSERT_TRUE(readOldArchive(root / "a.zip", &old, &why)) << why;
    ASSERT_EQ(old.entries.size(), 1u);
    const auto restarts = readRestarts(old.entries[0].extra, old.entries[0].csize, old.entries[0].usize);
    ASSERT_GT(restarts.size(), 20u) << "the writer lists where its pieces start afresh";

    auto out = extract();
    ASSERT_EQ(out["big.txt"].status, Extracted::Good);
    EXPECT_EQ(out["big.txt"].staged, stagedName(0)) << "made by segments, in the staging directory itself";
    EXPECT_TRUE(readFile(staged("big.txt")) == data);
    fs::remove_all(root / "stage");
    fs::create_directories(root / "stage");

    // Every restart one byte further on: still in order and inside the member, but wrong.
    std::string z = readFile(root / "a.zip");
    const std::string head = zipfmt::restartsBlock(restarts).substr(0, 5);
    const std::size_t at = z.rfind(head);
    ASSERT_NE(at, std::string::npos);
    for (std::size_t k = 0; k < restarts.size(); ++k) {
        std::string moved;
        zipfmt::put64(moved, restarts[k].data + 1);
        z.replace(at + 5 + 16 * k, 8, moved);
    }
    writeFile(root / "a.zip", z);
    OldArchive patched;
    ASSERT_TRUE(readOldArchive(root / "a.zip", &patched, &why)) << why;
    const auto moved = readRestarts(patched.entries[0].extra, patched.entries[0].csize, patched.entries[0].usize);
    ASSERT_EQ(moved.size(), restarts.size());
    EXPECT_EQ(moved[0].data, restarts[0].data + 1);
    out = extract();
    ASSERT_EQ(out["big.txt"].status, Extracted::Good);
    EXPECT_NE(out["big.txt"].staged, stagedName(0)) << "read again as one stream, by one worker";
    EXPECT_TRUE(readFile(staged("big.txt")) == data);
    fs::remove_all(root / "stage");
    fs::create_directories(root / "stage");

    ASSERT_NO_FATAL_FAILURE(makeArchive());
    flip(old.entries[0].offset + 30 + 7 + old.entries[0].csize / 2);
    out = extract();
    EXPECT_TRUE(out["big.txt"].status == Extracted::BadCrc || out["big.txt"].status == Extracted::Incomplete);
    EXPECT_TRUE(stageHoldsNoFile());
}

TEST_F(ZipExtract, ADirectoryPointingBeyondTheFileIsABadHeader) {
    writeFile(root / "src/a.txt", "some text");
    ASSERT_NO_FATAL_FAILURE(zip({"../a.zip", "a.txt"}));
    OldArchive old;
    std::string why;
    ASSERT_TRUE(readOldArchive(root / "a.zip", &old, &why)) << why;
    std::vector<ExtractMember> ms = {extractMemberOf(old.entries[0], 0, "m0"),
                                     extractMemberOf(old.entries[0], 0, "m1"),
                                     extractMemberOf(old.entries[0], 0, "m2")};
    ms[0].localOffset = ~std::uint64_t(0) - 5;   // overflows when added to
    ms[1].csize = ~std::uint64_t(0);             // more than the file holds
    ms[2].localOffset = 1;                       // no header there
    int fd = ::open((root / "a.zip").c_str(), O_RDONLY | O_CLOEXEC);
    int stage = ::open((root / "stage").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<Extracted> got(3);
    extractMembers(fd, stage, ms, "", 2, [&](std::size_t i, const ExtractOutcome& o) { got[i] = o.status; });
    ::close(fd);
    ::close(stage);
    EXPECT_EQ(got[0], Extracted::BadHeader);
    EXPECT_EQ(got[1], Extracted::BadHeader);
    EXPECT_EQ(got[2], Extracted::BadHeader);
    EXPECT_TRUE(stageHoldsNoFile());
}

TEST_F(ZipExtract, LinksAndManyMembersOnManyWorkers) {
    for (int i = 0; i < 500; ++i) writeFile(root / "src/sub" / ("f" + std::to_string(i)), std::to_string(i * i));
    fs::create_symlink("sub/f7", root / "src/link");
    ASSERT_NO_FATAL_FAILURE(zip({"-r", "-y", "../a.zip", "."}));
    auto out = extract({}, 16);
    for (int i = 0; i < 500; ++i) {
        const std::string n = "sub/f" + std::to_string(i);
        ASSERT_EQ(out[n].status, Extracted::Good) << n;
        EXPECT_EQ(readFile(staged(n)), std::to_string(i * i));
    }
    ASSERT_EQ(out["link"].status, Extracted::Good);
    EXPECT_EQ(fs::read_symlink(staged("link")), "sub/f7");
}

TEST(ZipExtractEngine, ReadsStoredAndDeflatedOnlyAndCountsItsWorkers) {
    EXPECT_TRUE(engineReads(0, 0, false));
    EXPECT_TRUE(engineReads(8, 0x0800, false));
    EXPECT_FALSE(engineReads(8, 1, false));   // encrypted, no password
    EXPECT_TRUE(engineReads(8, 1, true));
    EXPECT_FALSE(engineReads(8, 0x41, true)); // strong encryption
    for (std::uint16_t m : {1, 6, 9, 12, 14, 93, 99}) EXPECT_FALSE(engineReads(m, 0, true)) << m;
    EXPECT_GE(workerCount(), 1u);
    EXPECT_EQ(workerCount(1), 1u);
}

}  // namespace
