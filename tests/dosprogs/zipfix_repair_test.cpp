// PKZIPFIX and ZIP2EXE on real archives in a temporary prefix: password-protected archives cut
// short, damaged members beside an intact directory, self-extractors with Zip64 end records.
// Every repaired archive is read by three other readers: unzip -t, Python's zipfile.testzip()
// and bsdtar -t.
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <gtest/gtest.h>

#include "dosprogs/infozip.h"
#include "dosprogs/zipdirectory.h"
#include "dosprogs/zipfile.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
using namespace dosprogs::zipfmt;
namespace fs = std::filesystem;

namespace {

const std::string kUmlaut = "Gr\xC3\xBC\xC3\x9F" "e.txt";   // Grüße.txt
const std::string kDated = "dated.txt";
constexpr std::time_t kDatedTime = 981173106;                // 2001-02-03 04:05:06 UTC
constexpr const char* kPassword = "fix pw 7";

class ZipfixRepair : public ::testing::Test {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        for (int i = 0; i < 240; ++i) {
            std::string text;
            for (int k = 0; k < 40 + i % 17; ++k) text += "line " + std::to_string(i * k) + " of file\n";
            writeFile(src / ("f" + std::to_string(i) + ".txt"), text);
        }
        writeFile(src / kUmlaut, "umlaut content");
        writeFile(src / kDated, "dated content");
        ::chmod((src / kDated).c_str(), 0640);
        const struct utimbuf t{kDatedTime, kDatedTime};
        ::utime((src / kDated).c_str(), &t);
        fs::create_directories(prefix.driveC() / "bk");
        fs::create_directories(prefix.driveC() / "fix");
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    }

    fs::path bk(const std::string& name) const { return prefix.driveC() / "bk" / name; }
    fs::path fixed() const { return prefix.driveC() / "fix" / "pkfixed.zip"; }

    // PKZIPFIX on c:\bk\<name>, run in c:\fix; its output.
    DosRun repair(const std::string& name) {
        fs::remove(fixed());
        EXPECT_EQ(plat::DosWorld::instance().changeDirectory("c:\\fix"), plat::DosError::None);
        DosRun r = runDos("pkzipfix", "c:\\bk\\" + name, {}, 120);
        EXPECT_EQ(r.code, 0) << r.output;
        return r;
    }

    // The directory of an archive, in file order.
    static std::vector<dosprogs::CentralEntry> entries(const fs::path& zip) {
        dosprogs::OldArchive old;
        std::string why;
        EXPECT_TRUE(dosprogs::readOldArchive(zip, &old, &why)) << why;
        std::sort(old.entries.begin(), old.entries.end(),
                  [](const auto& a, const auto& b) { return a.offset < b.offset; });
        return old.entries;
    }

    // A program run on its own, its output (and errors) captured, `input` its standard input.
    static dosprogs::ToolResult tool(const std::string& program, std::vector<std::string> args,
                                     const std::string& input = {}) {
        dosprogs::ToolCall c;
        c.program = program;
        c.args = std::move(args);
        c.input = dosprogs::ToolCall::Input::Text;
        c.inputText = input;
        c.output = dosprogs::ToolCall::Output::Capture;
        c.stderrToOutput = true;
        c.timeoutSeconds = 120;
        return dosprogs::runTool(c);
    }

    // unzip -t, Python's zipfile and bsdtar all read the archive without a complaint (Python's
    // zipfile knows no AES: `aes` leaves it out).
    static void otherReadersAccept(const fs::path& zip, const std::string& password, bool aes = false) {
        SCOPED_TRACE(zip.string());
        EXPECT_EQ(dosprogs::testArchive(zip.string(), password, false), 0);
        const dosprogs::ToolResult tar = tool("bsdtar", {"-tf", zip.string()});
        EXPECT_TRUE(tar.ok()) << tar.output;
        if (aes) return;
        const dosprogs::ToolResult py = tool("python3",
                                             {"-c",
                                              "import sys, zipfile\n"
                                              "z = zipfile.ZipFile(sys.argv[1])\n"
                                              "z.setpassword(sys.stdin.read().encode())\n"
                                              "bad = z.testzip()\n"
                                              "print('bad member:', bad) if bad else None\n"
                                              "sys.exit(1 if bad else 0)\n",
                                              zip.string()},
                                             password);
        EXPECT_TRUE(py.ok()) << py.output;
    }

    testsupport::TempPrefix prefix;
    fs::path src;
};

// The same member: name, flags, method, time, CRC and sizes.
void expectSameMember(const dosprogs::CentralEntry& got, const dosprogs::CentralEntry& want) {
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.method, want.method);
    EXPECT_EQ(got.dosTime, want.dosTime);
    EXPECT_EQ(got.crc, want.crc);
    EXPECT_EQ(got.csize, want.csize);
    EXPECT_EQ(got.usize, want.usize);
}

std::size_t indexOf(const std::vector<dosprogs::CentralEntry>& es, const std::string& name) {
    for (std::size_t i = 0; i < es.size(); ++i)
        if (es[i].name == name) return i;
    return es.size();
}

}  // namespace

TEST_F(ZipfixRepair, APasswordProtectedArchiveCutShortKeepsEveryIntactMember) {
    for (const bool aes : {false, true}) {
        SCOPED_TRACE(aes ? "AES-256" : "ZIP 2.0");
        fs::remove_all(prefix.driveC() / "bk");
        fs::create_directories(prefix.driveC() / "bk");
        fs::remove(fixed());
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
        ASSERT_EQ(runDos("pkzip", std::string(aes ? "-rP-s" : "-rP2-s") + kPassword + " c:\\bk\\full.zip c:*.*").code, 0);
        const std::vector<dosprogs::CentralEntry> all = entries(bk("full.zip"));
        ASSERT_EQ(all.size(), 242u);
        ASSERT_TRUE(all[0].flags & kFlagEncrypted);
        // Cut inside a member's header, behind both special files and at least half of the members.
        const std::size_t keep = std::max({all.size() / 2, indexOf(all, kUmlaut) + 1, indexOf(all, kDated) + 1});
        ASSERT_LT(keep, all.size());
        const std::string whole = readFile(bk("full.zip"));
        writeFile(bk("cut.zip"), whole.substr(0, all[keep].offset + 20));
        ::chmod(bk("cut.zip").c_str(), 0640);

        const DosRun r = repair("cut.zip");
        ASSERT_TRUE(fs::exists(fixed())) << r.output;
        EXPECT_NE(r.output.find("Written: pkfixed.zip"), std::string::npos) << r.output;
        const std::vector<dosprogs::CentralEntry> got = entries(fixed());
        ASSERT_EQ(got.size(), keep);
        for (std::size_t i = 0; i < keep; ++i) expectSameMember(got[i], all[i]);
        EXPECT_TRUE(got[indexOf(got, kUmlaut)].flags & kFlagUtf8);
        EXPECT_EQ(fs::status(fixed()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        otherReadersAccept(fixed(), kPassword, aes);

        // Restored, the names, contents and times are the ones that were backed up.
        fs::create_directories(prefix.driveC() / "bk" / "back");
        const std::string tail = std::string(" -d -s") + kPassword + " c:\\fix\\pkfixed.zip c:\\bk\\back\\ ";
        const DosRun u = runDos("pkunzip", tail);
        ASSERT_EQ(u.code, 0) << u.output;
        EXPECT_EQ(readFile(prefix.driveC() / "bk" / "back" / kUmlaut), "umlaut content");
        EXPECT_EQ(readFile(prefix.driveC() / "bk" / "back" / kDated), "dated content");
        struct stat st {};
        ASSERT_EQ(::stat((prefix.driveC() / "bk" / "back" / kDated).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, kDatedTime);
    }
}

TEST_F(ZipfixRepair, BesideAnIntactDirectoryADamagedMemberIsLeftOutAndTheRestKeepItsAttributes) {
    ASSERT_EQ(runDos("pkzip", "-rP c:\\bk\\plain.zip c:*.*").code, 0);
    const std::vector<dosprogs::CentralEntry> all = entries(bk("plain.zip"));
    ASSERT_GT(all.size(), 10u);
    std::string bytes = readFile(bk("plain.zip"));
    const dosprogs::CentralEntry& victim = all[5];
    const std::size_t data = victim.offset + 30 + victim.name.size() +
                             std::uint8_t(bytes[victim.offset + 28]) + 256 * std::uint8_t(bytes[victim.offset + 29]);
    for (std::size_t i = data + 2; i < data + 12; ++i) bytes[i] = char(bytes[i] ^ 0x5A);
    writeFile(bk("damaged.zip"), bytes);

    const DosRun r = repair("damaged.zip");
    EXPECT_NE(r.output.find("Damaged, left out: " + victim.name), std::string::npos) << r.output;
    const std::vector<dosprogs::CentralEntry> got = entries(fixed());
    ASSERT_EQ(got.size(), all.size() - 1);
    for (std::size_t i = 0, j = 0; i < all.size(); ++i) {
        if (i == 5) continue;
        const dosprogs::CentralEntry& g = got[j++];
        expectSameMember(g, all[i]);
        EXPECT_EQ(g.madeBy, all[i].madeBy);
        EXPECT_EQ(g.externalAttr, all[i].externalAttr);   // the Unix mode, 0640 for dated.txt
        EXPECT_EQ(g.extra, all[i].extra);
    }
    EXPECT_EQ((got[indexOf(got, kDated)].externalAttr >> 16) & 0777, 0640u);
    otherReadersAccept(fixed(), "");
}

namespace {

// The archive with Zip64 end records, the plain one's fields left to them (as tools write that
// always write Zip64). The archive has no comment.
std::string withZip64End(const std::string& zip) {
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    const auto* e = reinterpret_cast<const unsigned char*>(zip.data()) + end;
    const std::uint16_t n = dosprogs::le16(e + 10);
    std::string z = zip.substr(0, end);
    put32(z, kEnd64Sig);
    put64(z, 44);
    put16(z, kMadeByUnix);
    put16(z, 45);
    put32(z, 0);
    put32(z, 0);
    put64(z, n);
    put64(z, n);
    put64(z, dosprogs::le32(e + 12));
    put64(z, dosprogs::le32(e + 16));
    put32(z, kLocator64Sig);
    put32(z, 0);
    put64(z, end);
    put32(z, 1);
    put32(z, kEndSig);
    put16(z, 0);
    put16(z, 0);
    put16(z, 0xFFFF);
    put16(z, 0xFFFF);
    put32(z, 0xFFFFFFFFu);
    put32(z, 0xFFFFFFFFu);
    put16(z, 0);
    return z;
}

}  // namespace

// A program put in front of a Zip64 archive without fixing its offsets: the archive's start is
// found through the Zip64 locator as through a plain end record.
TEST_F(ZipfixRepair, AZip64SelfExtractorWithOffsetsUnfixedTurnsBackAndIsRepaired) {
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\small.zip c:f1*.txt").code, 0);
    const std::size_t members = entries(bk("small.zip")).size();
    const std::string z64 = withZip64End(readFile(bk("small.zip")));
    writeFile(bk("z64.zip"), z64);
    ASSERT_EQ(dosprogs::testArchive(bk("z64.zip").string(), "", false), 0);
    std::string program = "MZ" + randomBytes(6000, 3);
    writeFile(bk("z64.exe"), program + z64);

    fs::create_directories(prefix.driveC() / "back");
    const DosRun r = runDos("zip2exe", " -e c:\\bk\\z64.exe c:\\back");
    ASSERT_EQ(r.code, 0) << r.output;
    const fs::path back = prefix.driveC() / "back" / "z64.zip";
    EXPECT_EQ(dosprogs::testArchive(back.string(), "", false), 0);
    EXPECT_EQ(entries(back).size(), members);

    // PKUNZIP finds the archive in it the same way (unzip's warning about the bytes in front
    // of the archive gives code 1).
    const DosRun u = runDos("pkunzip", " -d c:\\bk\\z64.exe c:\\rest\\ ");
    EXPECT_LE(u.code, 1) << u.output;
    EXPECT_EQ(readFile(prefix.driveC() / "rest" / "f1.txt"), readFile(src / "f1.txt"));

    // Repaired, the program stays in front and the offsets count from the start of the file.
    repair("z64.exe");
    ASSERT_TRUE(fs::exists(fixed()));
    const std::string out = readFile(fixed());
    EXPECT_EQ(out.substr(0, program.size()), program);
    const std::vector<dosprogs::CentralEntry> got = entries(fixed());
    ASSERT_EQ(got.size(), members);
    EXPECT_EQ(got[0].offset, program.size());
    EXPECT_EQ(dosprogs::testArchive(fixed().string(), "", false), 0);
}

// Archives written to a pipe (sizes and CRC only in the data descriptor behind each member:
// deflated, stored, encrypted), cut short: every member that is whole before the cut comes back.
TEST_F(ZipfixRepair, StreamedArchivesWithDataDescriptorsCutShort) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string password;
    } cases[] = {
        {"deflated", {}, ""},
        {"stored", {"-0"}, ""},
        {"encrypted", {"-P", kPassword}, kPassword},
        {"stored-encrypted", {"-0", "-P", kPassword}, kPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dosprogs::ToolCall z;
        z.program = "zip";
        z.args = c.options;
        z.args.insert(z.args.end(), {"-q", "-", kUmlaut, kDated, "f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt", "f6.txt"});
        z.cwd = src.string();
        z.output = dosprogs::ToolCall::Output::Capture;
        z.timeoutSeconds = 60;
        const dosprogs::ToolResult made = dosprogs::runTool(z);
        ASSERT_TRUE(made.ok());
        writeFile(bk("streamed.zip"), made.output);
        const std::vector<dosprogs::CentralEntry> all = entries(bk("streamed.zip"));
        ASSERT_EQ(all.size(), 8u);
        ASSERT_TRUE(all[0].flags & kFlagDescriptor);
        const std::size_t cut = all[6].offset + 10;   // inside the seventh member's header
        writeFile(bk("streamed-cut.zip"), made.output.substr(0, cut));

        const DosRun r = repair("streamed-cut.zip");
        ASSERT_TRUE(fs::exists(fixed())) << r.output;
        const std::vector<dosprogs::CentralEntry> got = entries(fixed());
        ASSERT_EQ(got.size(), 6u) << r.output;
        for (std::size_t i = 0; i < got.size(); ++i) expectSameMember(got[i], all[i]);
        otherReadersAccept(fixed(), c.password);
    }
}

// A disk that fills up during the repair: code 7, and nothing is left there (no pkfixed.zip,
// no half-written file).
TEST_F(ZipfixRepair, AFullDiskLeavesNothingBehind) {
    writeFile(src / "big.bin", randomBytes(400000, 11));
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\big.zip c:big.bin").code, 0);
    const fs::path small = prefix.driveC() / "small";
    fs::create_directories(small);
    const SmallDisk disk(small, "size=128k");
    if (!disk.ok()) GTEST_SKIP() << disk.error();
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\small"), plat::DosError::None);
    const DosRun r = runDos("pkzipfix", "c:\\bk\\big.zip", {}, 120);
    EXPECT_EQ(r.code, 7) << r.output;
    EXPECT_TRUE(fs::is_empty(small));
}
