// Restores that never write outside the destination, never replace a good file by a broken
// one and never leave unchecked data behind; archives made by DOS and by other tools.
// The ZIP fixtures are written byte by byte here (stored members), the rest by Info-ZIP zip.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "dosprogs/utf8flag.h"
#include "dosprogs/zipfile.h"
#include "dosprogs/zipnames.h"
#include "e2e_support.h"
#include "lzh_writer.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;

namespace {

struct ZipMember {
    ZipMember(std::string n, std::string d) : name(std::move(n)), data(std::move(d)) {}
    std::string name;
    std::string data;
    std::uint16_t madeBy = 0x0014;   // MS-DOS, PKZIP 2.0
    std::uint32_t external = 0x20;   // the archive attribute
    std::uint16_t flags = 0;
    std::uint16_t method = 0;        // stored; another number only marks the method
    std::string extra;
};

void put16(std::string* s, std::uint32_t v) {
    *s += char(v & 0xFF);
    *s += char((v >> 8) & 0xFF);
}
void put32(std::string* s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
void put64(std::string* s, std::uint64_t v) {
    put32(s, std::uint32_t(v));
    put32(s, std::uint32_t(v >> 32));
}

// A ZIP of stored members. `zip64`: with a Zip64 end record and locator, and the old end
// record saying 0xFFFF everywhere (disk numbers included), as some tools write it.
std::string zipBytes(const std::vector<ZipMember>& members, bool zip64 = false) {
    std::string out, cd;
    for (const auto& m : members) {
        std::uint32_t crc = dosprogs::crc32Update(0, m.data.data(), m.data.size());
        std::uint32_t offset = std::uint32_t(out.size());
        put32(&out, 0x04034b50);
        put16(&out, 20);
        put16(&out, m.flags);
        put16(&out, m.method);
        put32(&out, 0x5A2C6000);   // 2025-01-12 12:00
        put32(&out, crc);
        put32(&out, std::uint32_t(m.data.size()));
        put32(&out, std::uint32_t(m.data.size()));
        put16(&out, std::uint32_t(m.name.size()));
        put16(&out, std::uint32_t(m.extra.size()));
        out += m.name + m.extra + m.data;
        put32(&cd, 0x02014b50);
        put16(&cd, m.madeBy);
        put16(&cd, 20);
        put16(&cd, m.flags);
        put16(&cd, m.method);
        put32(&cd, 0x5A2C6000);
        put32(&cd, crc);
        put32(&cd, std::uint32_t(m.data.size()));
        put32(&cd, std::uint32_t(m.data.size()));
        put16(&cd, std::uint32_t(m.name.size()));
        put16(&cd, std::uint32_t(m.extra.size()));
        put16(&cd, 0);
        put16(&cd, 0);
        put16(&cd, 0);
        put32(&cd, m.external);
        put32(&cd, offset);
        cd += m.name + m.extra;
    }
    std::uint32_t cdOffset = std::uint32_t(out.size());
    out += cd;
    if (zip64) {
        std::uint64_t z64 = out.size();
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
        for (int k = 0; k < 4; ++k) put16(&out, 0xFFFF);
        put32(&out, 0xFFFFFFFF);
        put32(&out, 0xFFFFFFFF);
        put16(&out, 0);
    } else {
        put32(&out, 0x06054b50);
        put16(&out, 0);
        put16(&out, 0);
        put16(&out, std::uint32_t(members.size()));
        put16(&out, std::uint32_t(members.size()));
        put32(&out, std::uint32_t(cd.size()));
        put32(&out, cdOffset);
        put16(&out, 0);
    }
    return out;
}

// A member made on Unix with the given mode (the file type bits included).
ZipMember unixMember(const std::string& name, const std::string& data, std::uint32_t mode) {
    ZipMember m{name, data};
    m.madeBy = 0x0314;
    m.external = mode << 16;
    return m;
}

std::set<std::string> entriesBelow(const fs::path& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
        s.insert(it->path().lexically_relative(dir).generic_string());
    return s;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Info-ZIP zip run in `dir` with `args` (links stored as links with "-y").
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

class RestoreIntegrity : public ::testing::Test {
protected:
    void SetUp() override {
        c = prefix.driveC();
        fs::create_directories(c / "bk");
        fs::create_directories(c / "out");
        oldMask = ::umask(022);
    }
    void TearDown() override { ::umask(oldMask); }
    void writeZip(const std::string& name, const std::vector<ZipMember>& m, bool zip64 = false) {
        writeFile(c / "bk" / name, zipBytes(m, zip64));
    }
    testsupport::TempPrefix prefix;
    fs::path c;
    mode_t oldMask = 022;
};

}  // namespace

// The link escape in two steps: a link member leading outside is not restored; a second
// archive's "lnk/evil.txt" does not go through a link of that name already in the destination.
// A link that stays inside the destination is restored as a link.
TEST_F(RestoreIntegrity, NoLinkLeadsOutsideTheDestination) {
    fs::path outside = c / "outside";
    fs::create_directories(outside);
    fs::path a = c / "mk" / "a", b = c / "mk" / "b";
    fs::create_directories(a);
    fs::create_symlink(outside, a / "lnk");
    fs::create_symlink("../up", a / "climb");
    writeFile(a / "sub" / "x.txt", "x");
    fs::create_symlink("sub/x.txt", a / "inside");
    ASSERT_TRUE(runZip(a, {"-ry", (c / "bk" / "links.zip").string(), "."}));
    writeFile(b / "lnk" / "evil.txt", "evil");
    ASSERT_TRUE(runZip(b, {"-r", (c / "bk" / "evil.zip").string(), "lnk"}));

    DosRun r = runDos("pkunzip", "-d c:\\bk\\links.zip c:\\out\\");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("lnk"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "out" / "lnk")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "out" / "climb")));
    ASSERT_TRUE(fs::is_symlink(c / "out" / "inside"));
    EXPECT_EQ(fs::read_symlink(c / "out" / "inside"), "sub/x.txt");

    // The same name, made a link by someone else in the destination.
    fs::create_symlink(outside, c / "out" / "lnk");
    r = runDos("pkunzip", "-d c:\\bk\\evil.zip c:\\out\\");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_TRUE(entriesBelow(outside).empty());
    r = runDos("pkunzip", "-d -o c:\\bk\\evil.zip c:\\out\\");
    EXPECT_TRUE(entriesBelow(outside).empty()) << r.output;
    // Without -d the name alone lands in the destination itself.
    r = runDos("pkunzip", "c:\\bk\\evil.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(c / "out" / "evil.txt"), "evil");
    EXPECT_TRUE(entriesBelow(outside).empty());

    // LHA places its files the same way.
    ASSERT_TRUE(testsupport::writeLzh(c / "bk" / "evil.lzh", {{"lnk\\evil2.txt", "evil"}}));
    r = runDos("lha", "x c:\\bk\\evil.lzh c:\\out\\");
    EXPECT_NE(r.output.find("lnk/evil2.txt"), std::string::npos) << r.output;
    EXPECT_TRUE(entriesBelow(outside).empty());
}

// An overwrite onto a full disk keeps the old file byte for byte: a 1 MB tmpfs where it can be
// mounted, else a file size limit the stand-in inherits.
TEST_F(RestoreIntegrity, OverwriteOnAFullDiskKeepsTheOldFile) {
    std::string oldData = randomBytes(600u << 10, 7), newData = randomBytes(700u << 10, 8);
    writeZip("big.zip", {{"BIG.BIN", newData}});
    fs::path small = c / "small";
    SmallDisk disk(small, "size=1m");
    if (disk.ok()) {
        writeFile(small / "BIG.BIN", oldData);
        DosRun r = runDos("pkunzip", "-o c:\\bk\\big.zip c:\\small\\");
        EXPECT_EQ(r.code, 50) << r.output;
        EXPECT_TRUE(readFile(small / "BIG.BIN") == oldData) << "the old file was changed";
        EXPECT_EQ(entriesBelow(small), (std::set<std::string>{"BIG.BIN"}));
        return;
    }
    // RLIMIT_FSIZE: a write past the limit fails (EFBIG) once SIGXFSZ is ignored.
    writeFile(c / "out" / "BIG.BIN", oldData);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit lim = old;
    lim.rlim_cur = 650u << 10;
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) GTEST_SKIP() << "neither a tmpfs nor RLIMIT_FSIZE: " << disk.error();
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    DosRun r = runDos("pkunzip", "-o c:\\bk\\big.zip c:\\out\\");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(r.code, 0) << r.output;
    EXPECT_TRUE(readFile(c / "out" / "BIG.BIN") == oldData) << "the old file was changed";
    EXPECT_EQ(entriesBelow(c / "out"), (std::set<std::string>{"BIG.BIN"}));
}

// A wrong password on many encrypted members restores none of them (also those whose check
// byte matches by chance and whose data are garbage), and says 11; with some members not
// encrypted those come back and the code is 1.
TEST_F(RestoreIntegrity, AWrongPasswordRestoresNothingItFailsOn) {
    fs::path src = c / "src";
    for (int i = 0; i < 1500; ++i) writeFile(src / ("f" + std::to_string(i) + ".txt"), randomBytes(64, unsigned(i)));
    ASSERT_TRUE(runZip(src, {"-qr", "-P", "right", (c / "bk" / "enc.zip").string(), "."}));
    DosRun r = runDos("pkunzip", "-swrong c:\\bk\\enc.zip c:\\out\\");
    EXPECT_EQ(r.code, 11) << r.output.substr(0, 2000);
    EXPECT_TRUE(entriesBelow(c / "out").empty());

    writeFile(c / "plain" / "open.txt", "open");
    fs::copy_file(c / "bk" / "enc.zip", c / "bk" / "mixed.zip");
    ASSERT_TRUE(runZip(c / "plain", {"-q", (c / "bk" / "mixed.zip").string(), "open.txt"}));
    r = runDos("pkunzip", "-swrong c:\\bk\\mixed.zip c:\\out\\");
    EXPECT_EQ(r.code, 1) << r.output.substr(0, 2000);
    EXPECT_EQ(entriesBelow(c / "out"), (std::set<std::string>{"open.txt"}));

    r = runDos("pkunzip", "-sright c:\\bk\\enc.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output.substr(0, 2000);
    EXPECT_EQ(entriesBelow(c / "out").size(), 1501u);
}

// Names: a DOS archive's CP437 name comes out as UTF-8; a name flagged UTF-8 stays; a Unicode
// path field with the right CRC gives the name, one with a wrong CRC is ignored.
TEST_F(RestoreIntegrity, NamesFromDosAndFromTheUnicodePathField) {
    auto upath = [](const std::string& stored, const std::string& name, std::uint32_t crcDelta) {
        std::string x;
        put16(&x, 0x7075);
        put16(&x, std::uint32_t(5 + name.size()));
        x += char(1);
        put32(&x, dosprogs::crc32Update(0, stored.data(), stored.size()) + crcDelta);
        return x + name;
    };
    ZipMember dos{"M\x9aLLER.TXT", "dos"};
    ZipMember flagged = unixMember("gr\xc3\xbcn.txt", "flagged", 0100644);
    flagged.flags = 0x0800;
    ZipMember viaField{"STRASSE.TXT", "field"};
    viaField.extra = upath("STRASSE.TXT", "Stra\xc3\x9f" "e.txt", 0);
    ZipMember staleField{"OLD.TXT", "stale"};
    staleField.extra = upath("OLD.TXT", "neu.txt", 1);
    writeZip("names.zip", {dos, flagged, viaField, staleField});
    DosRun r = runDos("pkunzip", "c:\\bk\\names.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(entriesBelow(c / "out"), (std::set<std::string>{"M\xc3\x9cLLER.TXT", "gr\xc3\xbcn.txt",
                                                              "Stra\xc3\x9f" "e.txt", "OLD.TXT"}));
    EXPECT_EQ(readFile(c / "out" / "M\xc3\x9cLLER.TXT"), "dos");
}

// Modes: the stored mode without set-id bits, masked by the umask (022 here).
TEST_F(RestoreIntegrity, ModesAreMaskedByTheUmask) {
    writeZip("modes.zip", {unixMember("open/", "", 040777), unixMember("open/w.txt", "w", 0100666),
                           unixMember("suid", "s", 0104777), unixMember("ro.txt", "r", 0100444)});
    DosRun r = runDos("pkunzip", "-d c:\\bk\\modes.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(modeOf(c / "out" / "open"), 0755u);
    EXPECT_EQ(modeOf(c / "out" / "open" / "w.txt"), 0644u);
    EXPECT_EQ(modeOf(c / "out" / "suid"), 0755u);
    EXPECT_EQ(modeOf(c / "out" / "ro.txt"), 0444u);
}

// Existing files: without overwrite they are kept, named, and the code is the warning 1; with
// "only newer" an older member is simply not wanted (0); with overwrite they are replaced.
TEST_F(RestoreIntegrity, ExistingFilesAreNamedAndWarnedAbout) {
    writeZip("two.zip", {{"A.TXT", "new a"}, {"B.TXT", "new b"}});
    writeFile(c / "out" / "A.TXT", "mine");
    DosRun r = runDos("pkunzip", "c:\\bk\\two.zip c:\\out\\");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("A.TXT"), std::string::npos) << r.output;
    EXPECT_EQ(readFile(c / "out" / "A.TXT"), "mine");
    EXPECT_EQ(readFile(c / "out" / "B.TXT"), "new b");

    // The members are of 2025; the files on the disk are newer.
    r = runDos("pkunzip", "-n c:\\bk\\two.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(c / "out" / "A.TXT"), "mine");
    fs::last_write_time(c / "out" / "A.TXT", fs::file_time_type::clock::now() - std::chrono::hours(24 * 3000));
    r = runDos("pkunzip", "-n c:\\bk\\two.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(c / "out" / "A.TXT"), "new a");

    writeFile(c / "out" / "B.TXT", "mine");
    r = runDos("pkunzip", "-o c:\\bk\\two.zip c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(c / "out" / "B.TXT"), "new b");

    // Paths dropped: members of one name from two directories meet; the first one stays
    // (the last one with overwrite), each checked as itself.
    writeZip("same.zip", {{"A/README.TXT", "from a"}, {"B/README.TXT", "from b"}});
    r = runDos("pkunzip", "c:\\bk\\same.zip c:\\out\\same\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(c / "out" / "same" / "README.TXT"), "from a");
    r = runDos("pkunzip", "-o c:\\bk\\same.zip c:\\out\\same2\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(c / "out" / "same2" / "README.TXT"), "from b");
}

// Archives of other tools: a directory marked only by the MS-DOS attribute is a directory; a
// Zip64 end record saying disk 0xFFFF is no volume set; an LZMA member is named, not restored,
// and the members beside it come back.
TEST_F(RestoreIntegrity, ArchivesOfOtherTools) {
    ZipMember dir{"SUB", ""};
    dir.external = 0x10;
    writeZip("dosdir.zip", {dir, {"SUB/A.TXT", "a"}, {"TOP.TXT", "t"}});
    DosRun r = runDos("pkunzip", "-d c:\\bk\\dosdir.zip c:\\out\\dosdir\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::is_directory(c / "out" / "dosdir" / "SUB"));
    EXPECT_EQ(readFile(c / "out" / "dosdir" / "SUB" / "A.TXT"), "a");

    writeZip("z64.zip", {{"ONE.TXT", "1"}, {"D/TWO.TXT", "2"}}, true);
    r = runDos("pkunzip", "-d c:\\bk\\z64.zip c:\\out\\z64\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(entriesBelow(c / "out" / "z64"), (std::set<std::string>{"ONE.TXT", "D", "D/TWO.TXT"}));

    // "\" between directories, as some DOS tools wrote it (unzip warns about it: 1).
    writeZip("bslash.zip", {{"DIR\\A.TXT", "b"}});
    r = runDos("pkunzip", "-d c:\\bk\\bslash.zip c:\\out\\bslash\\");
    EXPECT_LE(r.code, 1) << r.output;
    EXPECT_EQ(readFile(c / "out" / "bslash" / "DIR" / "A.TXT"), "b");

    ZipMember lzma{"L.TXT", "not really lzma"};
    lzma.method = 14;
    writeZip("lzma.zip", {{"FIRST.TXT", "f"}, lzma});
    r = runDos("pkunzip", "c:\\bk\\lzma.zip c:\\out\\lzma\\");
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_NE(r.output.find("Not restored: L.TXT (compressed with method 14, which PKUNZIP cannot read)"),
              std::string::npos) << r.output;
    EXPECT_EQ(entriesBelow(c / "out" / "lzma"), (std::set<std::string>{"FIRST.TXT"}));
}

// The end record is read once for every use: the facts a restore goes by and the UTF-8 marks a
// backup sets find the same central directory, Zip64 (disk 0xFFFF) and a comment holding an
// end record's signature included.
TEST_F(RestoreIntegrity, OneEndRecordReaderServesFactsAndMarks) {
    const std::string name = "gr\xc3\xbcn.txt";
    std::string comment = "PK\x05\x06 looks like an end record";
    std::string plain = zipBytes({{name, "g"}, {"A.TXT", "a"}});
    plain.replace(plain.size() - 2, 2, std::string{char(comment.size()), 0} + comment);
    writeFile(c / "bk" / "comment.zip", plain);
    writeZip("z64.zip", {{name, "g"}, {"A.TXT", "a"}}, true);
    for (const char* file : {"comment.zip", "z64.zip"}) {
        SCOPED_TRACE(file);
        const fs::path zip = c / "bk" / file;
        EXPECT_EQ(dosprogs::setUtf8Marks(zip, true), 1);
        dosprogs::ZipFacts f = dosprogs::readZipFacts(zip);
        ASSERT_TRUE(f.centralRead);
        ASSERT_EQ(f.entries.size(), 2u);
        EXPECT_EQ(f.entries[0].flags & 0x0800, 0x0800);
        EXPECT_EQ(f.entries[1].flags & 0x0800, 0);
        EXPECT_EQ(dosprogs::setUtf8Marks(zip, false), 1);
        EXPECT_EQ(dosprogs::readZipFacts(zip).entries[0].flags & 0x0800, 0);
    }
    DosRun r = runDos("pkunzip", "c:\\bk\\z64.zip c:\\out\\z64\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(readFile(c / "out" / "z64" / name), "g");
}

// A name too long for the destination is a warning for that member; the others come back.
TEST_F(RestoreIntegrity, ANameTooLongIsAWarning) {
    writeZip("long.zip", {{std::string(300, 'N'), "long"}, {"SHORT.TXT", "short"}});
    DosRun r = runDos("pkunzip", "c:\\bk\\long.zip c:\\out\\");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_EQ(entriesBelow(c / "out"), (std::set<std::string>{"SHORT.TXT"}));
}

// A destination that cannot be written is a write-protected disk: the critical error (TVNDEXIN
// makes it 512), never "disk full".
TEST_F(RestoreIntegrity, AWriteProtectedDestinationIsACriticalError) {
    writeZip("s.zip", {{"S.TXT", "s"}});
    WriteProtectedDir ro(c / "ro");
    if (!ro.ok()) GTEST_SKIP() << ro.error();
    SCOPED_TRACE(ro.kind());
    for (const char* tail : {"c:\\bk\\s.zip c:\\ro\\", "-d c:\\bk\\s.zip c:\\ro\\new\\"}) {
        DosRun r = runDos("pkunzip", tail);
        EXPECT_EQ(r.signal, SIGUSR1) << tail << "\n" << r.output;
        EXPECT_EQ(r.output.find("full"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(entriesBelow(c / "ro").empty());
}

// LHA: members of the same name end as one file, and the code says what was restored.
TEST_F(RestoreIntegrity, LhaDuplicateNamesGiveTheCodeOfWhatWasRestored) {
    ASSERT_TRUE(testsupport::writeLzh(c / "bk" / "dup.lzh",
                                      {{"a.txt", "first"}, {"b.txt", "b"}, {"a.txt", "second"}}));
    DosRun r = runDos("lha", "x c:\\bk\\dup.lzh c:\\out\\");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("2 file(s) restored"), std::string::npos) << r.output;
    EXPECT_EQ(readFile(c / "out" / "a.txt"), "second");
    EXPECT_EQ(entriesBelow(c / "out"), (std::set<std::string>{"a.txt", "b.txt"}));
}

// Ctrl-C (SIGINT) or a kill (SIGTERM) in the middle of a restore: unzip ends, the staging
// directory goes with everything in it, and what is in the destination is complete.
TEST_F(RestoreIntegrity, AnInterruptedRestoreLeavesNoStaging) {
    std::vector<ZipMember> members;
    for (int i = 0; i < 6; ++i) members.push_back({"PART" + std::to_string(i) + ".BIN", randomBytes(24u << 20, unsigned(40 + i))});
    writeZip("large.zip", members);
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        fs::path dest = c / ("int" + std::to_string(sig));
        fs::create_directories(dest);
        dosprogs::ToolCall call;
        call.setEnv = plat::DosWorld::instance().exportEnvironment();
        call.setEnv.push_back("TOLVANE_CMDLINE=c:\\bk\\large.zip c:\\" + dest.filename().string() + "\\");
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
        // Wait until unzip writes into the staging directory.
        bool staging = false;
        for (int k = 0; k < 2000 && !staging; ++k) {
            for (const auto& e : fs::directory_iterator(dest))
                if (e.path().filename().string().rfind(".pkunzip-", 0) == 0 && !fs::is_empty(e.path()))
                    staging = true;
            if (!staging) ::usleep(2000);
        }
        EXPECT_TRUE(staging);
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        for (const auto& name : entriesBelow(dest)) {
            EXPECT_EQ(name.find(".pkunzip-"), std::string::npos) << name;
            int i = name.size() > 4 ? name[4] - '0' : -1;
            ASSERT_TRUE(i >= 0 && i < 6) << name;
            EXPECT_TRUE(readFile(dest / name) == members[std::size_t(i)].data) << name << " is not complete";
        }
    }
    // No unzip of ours is left running.
    std::string out;
    dosprogs::ToolCall ps;
    ps.program = "pgrep";
    ps.args = {"-f", (c / "bk" / "large.zip").string()};
    ps.output = dosprogs::ToolCall::Output::Capture;
    EXPECT_EQ(dosprogs::runTool(ps).output, "");
}
