// PKZIPFIX's readings of unzip's test report and of where an archive begins, on captured output
// and on archives put together here byte by byte.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "dosprogs/toolreports.h"
#include "dosprogs/zipfix.h"

using namespace dosprogs;
namespace fs = std::filesystem;

TEST(ZipfixParse, AMemberCutShortIsNamedOnTheLineBeforeItsError) {
    // unzip -t on an archive whose second member ends early (captured).
    const std::string out =
        "Archive:  fixed.zip\n"
        "    testing: a.txt                    OK\n"
        "    testing: b.txt                   \n"
        "  error:  invalid compressed data to inflate\n"
        "error: invalid zip file with overlapped components (possible zip bomb)\n";
    EXPECT_EQ(damagedMembers(out), std::vector<std::string>{"b.txt"});
    // A member tested OK is never taken for damaged, nor is the last line of a good report.
    EXPECT_TRUE(damagedMembers("    testing: a.txt                    OK\n"
                               "No errors detected in compressed data of x.zip.\n")
                    .empty());
}

namespace {

std::string u16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string u32(unsigned v) { return u16(v & 0xFFFF) + u16(v >> 16); }
std::string u64(std::uint64_t v) { return u32(unsigned(v & 0xFFFFFFFFu)) + u32(unsigned(v >> 32)); }

// One stored member "a" of one byte, its offsets counted from `base`, behind `prefix`; with
// `zip64`, the end record's fields left to a Zip64 end record and its locator.
std::string archive(const std::string& prefix, unsigned base, bool zip64 = false) {
    const std::string local = std::string("PK\x03\x04", 4) + std::string(22, '\0') + u16(1) +
                              u16(0) + "a" + "x";
    const std::string central = std::string("PK\x01\x02", 4) + std::string(24, '\0') + u16(1) +
                                u16(0) + u16(0) + std::string(8, '\0') + u32(base) + "a";
    const unsigned cdAt = base + unsigned(local.size()), cdSize = unsigned(central.size());
    if (!zip64) {
        const std::string end = std::string("PK\x05\x06", 4) + std::string(4, '\0') + u16(1) + u16(1) +
                                u32(cdSize) + u32(cdAt) + u16(0);
        return prefix + local + central + end;
    }
    const std::string end64 = std::string("PK\x06\x06", 4) + u64(44) + u16(0x031E) + u16(45) + u32(0) +
                              u32(0) + u64(1) + u64(1) + u64(cdSize) + u64(cdAt);
    const std::string locator = std::string("PK\x06\x07", 4) + u32(0) + u64(cdAt + cdSize) + u32(1);
    const std::string end = std::string("PK\x05\x06", 4) + std::string(4, '\0') + u16(0xFFFF) +
                            u16(0xFFFF) + u32(0xFFFFFFFFu) + u32(0xFFFFFFFFu) + u16(0);
    return prefix + local + central + end64 + locator + end;
}

std::optional<std::uint64_t> startOf(const std::string& bytes) {
    const fs::path p = fs::temp_directory_path() / ("tvn-zipfix-" + std::to_string(::getpid()) + ".zip");
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    const std::optional<std::uint64_t> start = archiveStart(p);
    fs::remove(p);
    return start;
}

}  // namespace

TEST(ZipfixParse, TheArchiveStartsBehindTheProgramOffsetsFixedOrNot) {
    const std::string stub(1000, 'S');
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "Zip64 end record" : "end record");
        EXPECT_EQ(startOf(archive("", 0, zip64)), std::optional<std::uint64_t>(0));
        EXPECT_EQ(startOf(archive(stub, 1000, zip64)), std::optional<std::uint64_t>(1000));   // zip -A
        EXPECT_EQ(startOf(archive(stub, 0, zip64)), std::optional<std::uint64_t>(1000));      // just put in front
    }
    EXPECT_FALSE(startOf("no archive at all, not even an end record"));
    EXPECT_FALSE(startOf(""));
}
