// Backups under faults: files that cannot be read, vanish, shrink, grow or change while the own
// writer reads them (with many threads, so that a big file reaches past the workers' window on
// any machine); "u" with "m" and an older local file; a crafted Zip64 archive; names that could
// not come back; empty directories.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "../platform/fs_conditions.h"
#include "dosprogs/infozip.h"
#include "dosprogs/zipfile.h"
#include "dosprogs/zipwriter.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "support/file_size_limit.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

// --- the own writer, called directly -------------------------------------------------------

constexpr int kManyThreads = 16;
// Larger than the window of 16 threads (16 x 4 pieces of 1 MiB): a writer that waited for all
// pieces of a dropped file would wait for ever.
constexpr std::int64_t kBeyondWindow = std::int64_t(72) << 20;

dosprogs::ZipSource sourceOf(const fs::path& p, const std::string& stored) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    dosprogs::ZipSource s;
    s.host = p.string();
    s.stored = stored;
    s.size = st.st_size;
    s.mtime = st.st_mtime;
    s.atime = st.st_atime;
    s.mode = st.st_mode & 07777;
    return s;
}

// A sparse file of `size` bytes with a little text at its start and its end.
void makeBig(const fs::path& p, std::int64_t size) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "start", 5, 0), 5);
    ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
    ::close(fd);
}

// writeZip on another thread, given two minutes: a writer that hangs fails the test (and ends
// the test program, as its thread cannot be stopped).
dosprogs::ZipWriteResult writeWithin(const dosprogs::ZipWriteRequest& req) {
    auto done = std::make_shared<std::promise<dosprogs::ZipWriteResult>>();
    std::future<dosprogs::ZipWriteResult> f = done->get_future();
    std::thread([req, done] { done->set_value(dosprogs::writeZip(req, [](const std::string&) {})); }).detach();
    if (f.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        ADD_FAILURE() << "the writer hangs";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return f.get();
}

std::set<std::string> memberNames(const fs::path& zip) {
    auto ml = dosprogs::listMembers(zip.string());
    return {ml.names.begin(), ml.names.end()};
}

bool unzipTests(const fs::path& zip) { return dosprogs::testArchive(zip.string(), "", false) == 0; }

class WriterFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir = prefix.driveC() / "faults";
        fs::create_directories(dir);
        writeFile(dir / "small.txt", "small and steady");
    }
    testsupport::TempPrefix prefix;
    fs::path dir;
};

}  // namespace

// Each fault on a file far beyond the read-ahead window: the backup ends at once, the file is
// named as not archived with its reason, the archive holds the other file and is sound, and no
// member ever holds bytes the file did not have at one moment (a shrunk file stored short).
TEST_F(WriterFaults, AFileThatCannotBeReadOrChangesIsLeftOutAndTheBackupEnds) {
    struct Case {
        const char* what;
        std::set<std::string> why;   // (a file removed while open also changed: its link count)
        std::function<void(const fs::path&)> change;   // done once, as piece 2 is about to be read
        bool unreadable = false;
    } cases[] = {
        {"unreadable", {"it cannot be read"}, nullptr, true},
        {"vanishing", {"it cannot be read", "it changed while it was read"}, [](const fs::path& p) { fs::remove(p); }},
        {"shrinking", {"it changed while it was read"},
         [](const fs::path& p) { ASSERT_EQ(::truncate(p.c_str(), 5 << 20), 0); }},
        {"growing", {"it changed while it was read"},
         [](const fs::path& p) { ASSERT_EQ(::truncate(p.c_str(), kBeyondWindow + (1 << 20)), 0); }},
        {"replaced by a named pipe", {"it changed while it was read"}, [](const fs::path& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         }},
        {"overwritten in place", {"it changed while it was read"}, [](const fs::path& p) {
             int fd = ::open(p.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "changed", 7, 0), 7);
             ASSERT_EQ(::pwrite(fd, "changed", 7, kBeyondWindow - (8 << 20)), 7);
             ::close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path big = dir / "big.bin", zip = dir / (std::string(c.what) + ".zip");
        makeBig(big, kBeyondWindow);
        dosprogs::ZipWriteRequest req;
        req.archive = zip;
        req.workDir = dir;
        req.level = 1;
        req.threads = kManyThreads;
        req.sources = {sourceOf(big, "big.bin"), sourceOf(dir / "small.txt", "small.txt")};
        std::atomic<bool> changed{false};
        req.beforeRead = [&](std::size_t source, std::int64_t offset) {
            if (source == 0 && offset == (2 << 20) && c.change && !changed.exchange(true)) c.change(big);
        };
        dosprogs::ZipWriteResult r;
        if (c.unreadable) {
            ::chmod(big.c_str(), 0);
            testsupport::WithoutFileCapabilities asUser;   // root reads it all the same
            r = writeWithin(req);
        } else {
            r = writeWithin(req);
        }
        EXPECT_EQ(r.status, dosprogs::ZipWriteStatus::Done) << r.message;
        ASSERT_EQ(r.leftOut.size(), 1u);
        EXPECT_EQ(r.leftOut[0].host, big.string());
        EXPECT_TRUE(c.why.count(r.leftOut[0].why)) << r.leftOut[0].why;
        EXPECT_EQ(r.inArchive, (std::vector<char>{0, 1}));
        EXPECT_EQ(memberNames(zip), std::set<std::string>{"small.txt"});
        EXPECT_TRUE(unzipTests(zip));
        fs::remove(big);
    }
    // Unchanged, the same file goes in whole.
    makeBig(dir / "big.bin", kBeyondWindow);
    dosprogs::ZipWriteRequest req;
    req.archive = dir / "steady.zip";
    req.workDir = dir;
    req.level = 1;
    req.threads = kManyThreads;
    req.sources = {sourceOf(dir / "big.bin", "big.bin")};
    dosprogs::ZipWriteResult r = writeWithin(req);
    EXPECT_EQ(r.status, dosprogs::ZipWriteStatus::Done);
    EXPECT_TRUE(r.leftOut.empty());
    EXPECT_TRUE(unzipTests(req.archive));
}

// Files deflated while the walk still runs go in exactly as the writer would have deflated them:
// the archive is the same byte for byte with and without the early start, at each level that
// deflates (small files, several pieces, noise, an empty file). A file that changes after the
// early read and before its later pieces are read is left out as changed, not stored mixed.
TEST_F(WriterFaults, FilesDeflatedDuringTheWalkGoInAsTheWriterWouldDeflateThem) {
    for (int i = 0; i < 20; ++i) writeFile(dir / ("s" + std::to_string(i) + ".txt"), documentText(500 + i * 700, unsigned(i)));
    writeFile(dir / "text.dat", documentText((3u << 20) + 5, 30));
    writeFile(dir / "noise.bin", randomBytes((2u << 20) + 9, 31));
    writeFile(dir / "empty", "");
    std::vector<dosprogs::ZipSource> sources;
    for (const char* n : {"s3.txt", "text.dat", "empty", "noise.bin", "s0.txt", "s1.txt", "s2.txt"})
        sources.push_back(sourceOf(dir / n, n));
    for (int i = 4; i < 20; ++i) sources.push_back(sourceOf(dir / ("s" + std::to_string(i) + ".txt"), "s" + std::to_string(i) + ".txt"));
    for (int level : {1, 6, 9}) {
        SCOPED_TRACE(level);
        dosprogs::ZipWriteRequest req;
        req.workDir = dir;
        req.level = level;
        req.sources = sources;
        req.archive = dir / ("plain" + std::to_string(level) + ".zip");
        ASSERT_EQ(writeWithin(req).status, dosprogs::ZipWriteStatus::Done);
        dosprogs::EarlyDeflater early(level);
        for (const auto& src : sources) early.offer(src);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // let it get ahead
        req.early = &early;
        req.archive = dir / ("early" + std::to_string(level) + ".zip");
        ASSERT_EQ(writeWithin(req).status, dosprogs::ZipWriteStatus::Done);
        EXPECT_TRUE(readFile(dir / ("plain" + std::to_string(level) + ".zip")) == readFile(req.archive));
        EXPECT_TRUE(unzipTests(req.archive));
    }
    // One worker deflates the first 4 MB early; the file is changed before the writer reads the
    // rest. The member is never a mix of the two versions.
    writeFile(dir / "six.dat", documentText(6u << 20, 32));
    dosprogs::EarlyDeflater early(6, 1);
    early.offer(sourceOf(dir / "six.dat", "six.dat"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        int fd = ::open((dir / "six.dat").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "changed", 7, 5 << 20), 7);
        ::close(fd);
    }
    dosprogs::ZipWriteRequest req;
    req.workDir = dir;
    req.archive = dir / "changed.zip";
    req.threads = 1;
    req.sources = {sourceOf(dir / "six.dat", "six.dat"), sources[0]};
    req.early = &early;
    dosprogs::ZipWriteResult r = writeWithin(req);
    EXPECT_EQ(r.status, dosprogs::ZipWriteStatus::Done) << r.message;
    EXPECT_TRUE(unzipTests(req.archive));
    if (!r.leftOut.empty()) {
        EXPECT_EQ(r.leftOut[0].why, "it changed while it was read");
        EXPECT_EQ(memberNames(req.archive), std::set<std::string>{"s3.txt"});
    } else {
        // The early deflater had not reached the file: all of it was read after the change.
        dosprogs::ToolCall get = dosprogs::unzipCall({"-p", req.archive.string(), "six.dat"});
        get.output = dosprogs::ToolCall::Output::Capture;
        EXPECT_TRUE(dosprogs::runTool(get).output == readFile(dir / "six.dat"));
    }
}

TEST(DosTimes, YearsPastWhatZipKeepsStopAtItsLastDay) {
    struct tm t {};
    t.tm_year = 2150 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    const std::uint32_t d = dosprogs::dosDateTime(std::mktime(&t));
    EXPECT_EQ(d >> 25, 127u);   // 2107, not 2150 - 128 = 2022
    EXPECT_EQ((d >> 21) & 15, 12u);
    EXPECT_EQ((d >> 16) & 31, 31u);
}

// --- PKZIP, run as TVNDEXIN runs it, on both ways of writing --------------------------------

namespace {

enum class Engine { Own, InfoZip };

class EngineChoice {
public:
    explicit EngineChoice(Engine e) {
        if (e == Engine::InfoZip) ::setenv("TOLVANE_PKZIP_ENGINE", "infozip", 1);
        else ::unsetenv("TOLVANE_PKZIP_ENGINE");
    }
    ~EngineChoice() { ::unsetenv("TOLVANE_PKZIP_ENGINE"); }
};

class PkzipFaults : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        bk = prefix.driveC() / "bk";
        fs::create_directories(src);
        fs::create_directories(bk);
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    }
    std::string memberText(const fs::path& zip, const std::string& name) {
        dosprogs::ToolCall c = dosprogs::unzipCall({"-p", zip.string(), dosprogs::unzipLiteral(name)});
        c.output = dosprogs::ToolCall::Output::Capture;
        return dosprogs::runTool(c).output;
    }
    static void setMtime(const fs::path& p, std::time_t t) {
        struct utimbuf u {t, t};
        ASSERT_EQ(::utime(p.c_str(), &u), 0);
    }
    EngineChoice engine{GetParam()};
    testsupport::TempPrefix prefix;
    fs::path src, bk;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothWays, PkzipFaults, ::testing::Values(Engine::Own, Engine::InfoZip),
                         [](const auto& info) { return info.param == Engine::Own ? "Own" : "InfoZip"; });

// "u" leaves out a local file older than its member; "m" must not delete it then: the archive
// holds another version, and the local edit would be gone.
TEST_P(PkzipFaults, UpdateWithMoveKeepsAnOlderLocalFileTheArchiveDoesNotHold) {
    writeFile(src / "a.txt", "the newer text in the archive");
    writeFile(src / "b.txt", "bee");
    setMtime(src / "a.txt", 1700000000);
    setMtime(src / "b.txt", 1700000000);
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\u.zip c:*.txt").code, 0);
    writeFile(src / "a.txt", "an older local edit");
    setMtime(src / "a.txt", 1600000000);
    writeFile(src / "c.txt", "a new file");
    DosRun r = runDos("pkzip", "-um c:\\bk\\u.zip c:*.txt");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(src / "a.txt"), "an older local edit") << r.output;
    EXPECT_NE(r.output.find("Not deleted (the archive holds another version of it): " + (src / "a.txt").string()),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(src / "b.txt")) << "b.txt is in the archive as it is: it goes";
    EXPECT_FALSE(fs::exists(src / "c.txt"));
    EXPECT_NE(r.output.find("2 file(s) deleted after backup."), std::string::npos) << r.output;
    EXPECT_EQ(memberText(bk / "u.zip", "a.txt"), "the newer text in the archive");
    EXPECT_EQ(memberText(bk / "u.zip", "b.txt"), "bee");
}

// A Zip64 end record that puts a central directory of 2^63 bytes at 2^63 + 1: a damaged
// archive (3), left as it was; no crash, no critical error.
TEST_P(PkzipFaults, ACraftedZip64ArchiveIsDamagedNotACrash) {
    std::string z;
    auto put = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) z += char((v >> (8 * i)) & 0xFF);
    };
    z.assign(200, 'x');
    const std::uint64_t end64At = z.size();
    put(0x06064b50, 4);
    put(44, 8);
    put(45, 2);
    put(45, 2);
    put(0, 4);
    put(0, 4);
    put(1, 8);
    put(1, 8);
    put(std::uint64_t(1) << 63, 8);
    put((std::uint64_t(1) << 63) + 1, 8);
    put(0x07064b50, 4);
    put(0, 4);
    put(end64At, 8);
    put(1, 4);
    put(0x06054b50, 4);
    put(0, 2);
    put(0, 2);
    put(0xFFFF, 2);
    put(0xFFFF, 2);
    put(0xFFFFFFFF, 4);
    put(0xFFFFFFFF, 4);
    put(0, 2);
    writeFile(bk / "crafted.zip", z);
    writeFile(src / "a.txt", "a");
    DosRun r = runDos("pkzip", "- c:\\bk\\crafted.zip c:a.txt");
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_EQ(readFile(bk / "crafted.zip"), z);
}

// What the backup stores comes back byte for byte; a name that could not (a control character
// PKUNZIP cannot find again, bytes that are not UTF-8 and would come back as other letters) is
// named as not archived, with its reason, and the backup ends with 18.
TEST_P(PkzipFaults, NamesThatCouldNotComeBackAreNamedAndTheRestRoundTrips) {
    const std::vector<std::pair<std::string, const char*>> refused = {
        {"tab\there.txt", "a control character in its name"},
        {"ctrl\x01" "a.txt", "a control character in its name"},
        {"esc\x1b.txt", "a control character in its name"},
        {"del\x7f.txt", "a control character in its name"},
        {"latin\xe9.txt", "its name is not UTF-8; it would come back under another name"},
    };
    for (const auto& [name, why] : refused) writeFile(src / name, name);
    writeFile(src / "plain.txt", "plain");
    writeFile(src / "gr\xc3\xbcn.txt", "green");
    DosRun r = runDos("pkzip", "- c:\\bk\\n.zip c:*.txt");
    EXPECT_EQ(r.code, 18) << r.output;
    for (const auto& [name, why] : refused) {
        std::string shown;
        for (char c : (src / name).string()) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20) shown += '^', shown += char(u + 0x40);
            else if (u == 0x7F) shown += "^?";
            else shown += c;
        }
        EXPECT_NE(r.output.find(std::string("Not archived (") + why + "): " + shown), std::string::npos)
            << shown << "\n" << r.output;
    }
    EXPECT_EQ(memberNames(bk / "n.zip"), (std::set<std::string>{"plain.txt", "gr\xc3\xbcn.txt"}));
    DosRun back = runDos("pkunzip", " -d c:\\bk\\n.zip c:\\out\\ ");
    EXPECT_EQ(back.code, 0) << back.output;
    std::set<std::string> restored;
    for (const auto& e : fs::directory_iterator(prefix.driveC() / "out")) restored.insert(e.path().filename().string());
    EXPECT_EQ(restored, (std::set<std::string>{"plain.txt", "gr\xc3\xbcn.txt"}));
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "gr\xc3\xbcn.txt"), "green");
}

// Empty directories go in as directory entries when paths are stored, and come back.
TEST_P(PkzipFaults, EmptyDirectoriesAreStoredAndRestored) {
    writeFile(src / "tree" / "a.txt", "a");
    fs::create_directories(src / "tree" / "empty");
    fs::create_directories(src / "tree" / "deep" / "er" / "est");
    DosRun r = runDos("pkzip", "-rP c:\\bk\\t.zip c:tree\\*.*");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::set<std::string> want = {"tree/a.txt", "tree/empty/", "tree/deep/er/est/"};
    EXPECT_EQ(memberNames(bk / "t.zip"), want);
    EXPECT_TRUE(unzipTests(bk / "t.zip"));
    DosRun back = runDos("pkunzip", " -d c:\\bk\\t.zip c:\\out\\ ");
    EXPECT_EQ(back.code, 0) << back.output;
    EXPECT_TRUE(fs::is_directory(prefix.driveC() / "out" / "tree" / "empty"));
    EXPECT_TRUE(fs::is_directory(prefix.driveC() / "out" / "tree" / "deep" / "er" / "est"));
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "tree" / "a.txt"), "a");
    // "m" leaves the directories where they are.
    r = runDos("pkzip", "-rPm c:\\bk\\m.zip c:tree\\*.*");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(fs::exists(src / "tree" / "a.txt"));
    EXPECT_TRUE(fs::is_directory(src / "tree" / "empty"));
}

// A comment that fills the disk part way: the write comes up short without an errno of its
// own; it is reported as a full disk (not the stale errno of whatever failed before), and the
// archive stays readable with its old comment.
TEST_F(WriterFaults, ACommentCutShortByAFullDiskIsReportedAsAFullDisk) {
    dosprogs::ZipWriteRequest req;
    req.archive = dir / "c.zip";
    req.workDir = dir;
    req.sources = {sourceOf(dir / "small.txt", "small.txt")};
    ASSERT_EQ(writeWithin(req).status, dosprogs::ZipWriteStatus::Done);
    const rlim_t size = rlim_t(fs::file_size(req.archive));
    const bool written = testsupport::WithFileSizeLimit(size + 100, [&] {
        errno = ENOENT;   // what failed last, before
        return dosprogs::setZipComment(req.archive, std::string(4000, 'c'));
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(unzipTests(req.archive));
}
