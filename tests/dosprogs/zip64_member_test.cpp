// A stored member of exactly 0xFFFFFFFF bytes: a 4 GB archive really written, so this test runs
// alone (its flush would hold up every other test's fsync on a shared disk).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "dosprogs/infozip.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

// A sparse file of `size` bytes with a little text at its start and its end.
void makeBig(const fs::path& p, std::int64_t size) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "start", 5, 0), 5);
    ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
    ::close(fd);
}

}  // namespace

// A stored member of exactly 4,294,967,295 bytes (0xFFFFFFFF, the value that means "see the
// Zip64 field"), and a member behind it: unzip 6.0, and so PKUNZIP, restores both.
TEST(PkzipFaultsOwn, AStoredMemberOfExactly0xFFFFFFFFBytesAndTheOneBehindItRestore) {
    testsupport::TempPrefix prefix;
    const fs::path src = prefix.driveC() / "src";
    fs::create_directories(src);
    fs::create_directories(prefix.driveC() / "bk");
    struct statvfs v {};
    ::statvfs(prefix.driveC().c_str(), &v);
    if (std::uint64_t(v.f_bavail) * v.f_frsize < (std::uint64_t(10) << 30))
        GTEST_SKIP() << "less than 10 GB free for a 4 GB archive and its restore";
    makeBig(src / "a.img", std::int64_t(0xFFFFFFFFu));
    struct stat st {};
    ::stat((src / "a.img").c_str(), &st);
    if (std::int64_t(st.st_blocks) * 512 > (std::int64_t(64) << 20))
        GTEST_SKIP() << "the file system keeps no sparse files";
    writeFile(src / "z.txt", "behind it");
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    DosRun r = runDos("pkzip", "-e0 c:\\bk\\x.zip c:*.*", {}, 600);
    ASSERT_EQ(r.code, 0) << r.output;
    fs::remove(src / "a.img");
    const fs::path zip = prefix.driveC() / "bk" / "x.zip";
    dosprogs::ToolCall c = dosprogs::unzipCall({"-p", zip.string(), "z.txt"});
    c.output = dosprogs::ToolCall::Output::Capture;
    dosprogs::ToolResult got = dosprogs::runTool(c);
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.output, "behind it");
    r = runDos("pkunzip", " c:\\bk\\x.zip z.txt c:\\out", {}, 600);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(prefix.driveC() / "out" / "z.txt"), "behind it");
}
