// PKZIPFIX's readings of unzip's test report and of where an archive begins, on captured output
// and on archives put together here byte by byte.
#include <gtest/gtest.h>

#include "dosprogs/zipfix.h"

using namespace dosprogs;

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

// One stored member "a" of one byte, its offsets counted from `base`, behind `prefix`.
std::string archive(const std::string& prefix, unsigned base) {
    const std::string local = std::string("PK\x03\x04", 4) + std::string(22, '\0') + u16(1) +
                              u16(0) + "a" + "x";
    const std::string central = std::string("PK\x01\x02", 4) + std::string(24, '\0') + u16(1) +
                                u16(0) + u16(0) + std::string(8, '\0') + u32(base) + "a";
    const std::string end = std::string("PK\x05\x06", 4) + std::string(4, '\0') + u16(1) + u16(1) +
                            u32(unsigned(central.size())) + u32(base + unsigned(local.size())) + u16(0);
    return prefix + local + central + end;
}

}  // namespace

TEST(ZipfixParse, TheArchiveStartsBehindTheProgramOffsetsFixedOrNot) {
    const std::string stub(1000, 'S');
    EXPECT_EQ(archiveStart(archive("", 0)), std::optional<std::uint64_t>(0));
    EXPECT_EQ(archiveStart(archive(stub, 1000)), std::optional<std::uint64_t>(1000));   // zip -A
    EXPECT_EQ(archiveStart(archive(stub, 0)), std::optional<std::uint64_t>(1000));      // just put in front
    EXPECT_FALSE(archiveStart("no archive at all, not even an end record"));
    EXPECT_FALSE(archiveStart(""));
}
