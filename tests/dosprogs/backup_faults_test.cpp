// Backups under faults: files that cannot be read, vanish, shrink, grow or change while the own
// writer reads them (with many threads, so that a big file reaches past the workers' window on
// any machine); "u" with "m" and an older local file; a crafted Zip64 archive; names that could
// not come back; empty directories; a stored member of exactly 0xFFFFFFFF bytes.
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
#include "dosprogs/zipwriter.h"
#include "e2e_support.h"
#include "platform/dospath.h"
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
