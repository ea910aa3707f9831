// The one reader of ZIP end records and central directories, on archives made here byte by
// byte: what PKZIP's update path takes from an old archive (self-extractor shift, volumes,
// Zip64, damage) and what the other stand-ins read from the same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dosprogs/zipdirectory.h"
#include "dosprogs/zipfile.h"

using namespace dosprogs;
using namespace dosprogs::zipfmt;
namespace fs = std::filesystem;

namespace {

// How the archive is written.
struct Shape {
    std::string stub{};          // bytes in front of the archive (a self-extractor)
    std::uint16_t disk = 0;      // the end record's disk number
    bool zip64 = false;          // sizes and offset in a Zip64 extra field, a Zip64 end record
    bool lostZip64 = false;      // the locator points where no Zip64 end record is
    std::string comment{};
    std::string after{};         // bytes behind the end record's comment
};

// One stored member "a.txt" holding "hello", and the members' extra field `extra`.
std::string makeArchive(const Shape& s, const std::string& extra = {}) {
    const std::string name = "a.txt", data = "hello";
    std::string z = s.stub;
    const std::uint64_t local = z.size() - s.stub.size();
    put32(z, kLocalSig);
    put16(z, 20);
    put16(z, 0);
    put16(z, 0);
    put32(z, 0);
    put32(z, 0x3610a686);
    put32(z, std::uint32_t(data.size()));
    put32(z, std::uint32_t(data.size()));
    put16(z, std::uint32_t(name.size()));
    put16(z, 0);
    z += name + data;
    const std::uint64_t cdOffset = z.size() - s.stub.size();
    std::string x = extra;
    if (s.zip64) {
        put16(x, 0x0001);
        put16(x, 24);
        put64(x, data.size());
        put64(x, data.size());
        put64(x, local);
    }
    put32(z, kCentralSig);
    put16(z, kMadeByUnix);
    put16(z, s.zip64 ? 45 : 20);
    put16(z, 0);
    put16(z, 0);
    put32(z, 0);
    put32(z, 0x3610a686);
    put32(z, s.zip64 ? std::uint32_t(k32) : std::uint32_t(data.size()));
    put32(z, s.zip64 ? std::uint32_t(k32) : std::uint32_t(data.size()));
    put16(z, std::uint32_t(name.size()));
    put16(z, std::uint32_t(x.size()));
    put16(z, 0);
    put16(z, 0);
    put16(z, 0);
    put32(z, 0100644u << 16);
    put32(z, s.zip64 ? std::uint32_t(k32) : std::uint32_t(local));
    z += name + x;
    const std::uint64_t cdSize = z.size() - s.stub.size() - cdOffset;
    if (s.zip64) {
        const std::uint64_t end64 = z.size() - s.stub.size();
        put32(z, kEnd64Sig);
        put64(z, 44);
        put16(z, kMadeByUnix);
        put16(z, 45);
        put32(z, s.disk);
        put32(z, 0);
        put64(z, 1);
        put64(z, 1);
        put64(z, cdSize);
        put64(z, cdOffset);
        put32(z, kLocator64Sig);
        put32(z, 0);
        put64(z, s.lostZip64 ? end64 + 4 : end64);
        put32(z, 1);
    }
    put32(z, kEndSig);
    put16(z, s.disk);
    put16(z, 0);
    put16(z, s.zip64 ? 0xFFFF : 1);
    put16(z, s.zip64 ? 0xFFFF : 1);
    put32(z, s.zip64 ? std::uint32_t(k32) : std::uint32_t(cdSize));
    put32(z, s.zip64 ? std::uint32_t(k32) : std::uint32_t(cdOffset));
    put16(z, std::uint32_t(s.comment.size()));
    return z + s.comment + s.after;
}

class ZipReader : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("tvn-zipreader-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& bytes) {
        fs::path p = dir / "old.zip";
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p;
    }
};

TEST_F(ZipReader, AnUpdateTakesEveryEntryWithItsPlaceInTheFile) {
    struct Case {
        const char* what;
        Shape shape;
    };
    const Case cases[] = {
        {"plain", {}},
        {"self-extractor in front", {.stub = std::string(1000, 'M'), .comment = "backup"}},
        {"Zip64", {.zip64 = true}},
        {"Zip64 with the longest comment", {.zip64 = true, .comment = std::string(65535, 'c')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path zip = write(makeArchive(c.shape, std::string("UT\x05\0\x01\0\0\0\0", 9)));
        OldArchive old;
        std::string why;
        ASSERT_TRUE(readOldArchive(zip, &old, &why)) << why;
        ASSERT_EQ(old.entries.size(), 1u);
        const CentralEntry& e = old.entries[0];
        EXPECT_EQ(e.name, "a.txt");
        EXPECT_EQ(e.offset, c.shape.stub.size());   // a position in the file
        EXPECT_EQ(e.usize, 5u);
        EXPECT_EQ(e.csize, 5u);
        EXPECT_EQ(e.extra, std::string("UT\x05\0\x01\0\0\0\0", 9));   // the Zip64 block taken out
        EXPECT_EQ(old.cdStart, c.shape.stub.size() + 30 + 5 + 5);
        EXPECT_EQ(old.comment, c.shape.comment);

        const ZipFacts f = readZipFacts(zip);
        EXPECT_TRUE(f.centralRead);
        EXPECT_EQ(f.zip64, c.shape.zip64);
        ASSERT_EQ(f.entries.size(), 1u);
        EXPECT_EQ(f.entries[0].size, 5u);
        EXPECT_EQ(f.entries[0].name, "a.txt");
    }
}

TEST_F(ZipReader, AVolumeOrADamagedArchiveIsNeverUpdated) {
    struct Case {
        const char* what;
        Shape shape;
        const char* why;
    };
    const Case cases[] = {
        {"last disk of a set", {.disk = 2}, "old.zip is one disk of a volume set; a volume set cannot be updated."},
        {"Zip64 last disk of a set", {.disk = 2, .zip64 = true},
         "old.zip is one disk of a volume set; a volume set cannot be updated."},
        {"bytes behind the comment", {.after = "junk"}, "zip file structure invalid (old.zip)"},
        {"Zip64 end record missing", {.zip64 = true, .lostZip64 = true}, "zip file structure invalid (old.zip)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path zip = write(makeArchive(c.shape));
        OldArchive old;
        std::string why;
        EXPECT_FALSE(readOldArchive(zip, &old, &why));
        EXPECT_EQ(why, c.why);
    }
    // What the other stand-ins read of the same files: the set's disk, the last end record.
    EXPECT_EQ(readZipFacts(write(makeArchive({.disk = 2}))).diskNumber, 2);
    EXPECT_TRUE(readZipFacts(write(makeArchive({.after = "junk"}))).centralRead);
    OldArchive old;
    std::string why;
    EXPECT_FALSE(readOldArchive(write("PK\x05\x06 not an archive at all"), &old, &why));
    EXPECT_EQ(why, "zip file structure invalid (old.zip)");
}

}  // namespace

// The restarts PKZIP's writer lists for a member come back as written; a block that is cut
// short, of another version, or whose offsets do not increase or lie outside the member gives
// none (the member is then inflated as one stream), and more than the block holds are thinned.
TEST(ZipRestarts, ReadBackAsWrittenAndIgnoredWhenDamaged) {
    const std::vector<Restart> three = {{100, 1 << 20}, {250, 2 << 20}, {400, 3 << 20}};
    const std::string other("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);   // a timestamp block in front
    EXPECT_EQ(readRestarts(other + restartsBlock(three), 500, 4 << 20), three);
    EXPECT_TRUE(restartsBlock({}).empty());
    EXPECT_TRUE(readRestarts(other, 500, 4 << 20).empty());
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::uint64_t csize = 500, usize = 4 << 20;
    } cases[] = {
        {"cut short", [](std::string& b) { b.resize(b.size() - 3); }},
        {"length not whole restarts", [](std::string& b) { b[2] = char(b[2] - 1); b.pop_back(); }},
        {"another version", [](std::string& b) { b[4] = 2; }},
        {"data offsets not increasing", [](std::string& b) { b[4 + 1 + 16] = char(100); }},
        {"file offset not increasing", [](std::string& b) { b[4 + 1 + 16 + 8 + 2] = 0x10; }},
        {"data offset beyond the member", [](std::string&) {}, 400, 4 << 20},
        {"file offset beyond the member", [](std::string&) {}, 500, 3 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string block = restartsBlock(three);
        c.damage(block);
        EXPECT_TRUE(readRestarts(other + block, c.csize, c.usize).empty());
    }
    std::vector<Restart> many;
    for (std::uint64_t i = 1; i <= 10000; ++i) many.push_back({i * 10, i << 20});
    const std::vector<Restart> back = readRestarts(restartsBlock(many), 200000, std::uint64_t(20000) << 20);
    ASSERT_FALSE(back.empty());
    EXPECT_LE(back.size(), kMaxRestarts);
    EXPECT_LE(restartsBlock(many).size(), 65535u - 100);
    for (const Restart& r : back) EXPECT_EQ(r.data * (1 << 20) / 10, r.file) << "a restart as written";
}
