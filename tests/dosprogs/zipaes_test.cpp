// AES-256 ZIP encryption (WinZip AE-2): the primitives pinned against an archive 7-Zip made, and
// PKZIP's archives read by 7-Zip, libarchive and every restore path of PKUNZIP, with wrong
// passwords, tampered data, mixed archives, updates and the old ZIP 2.0 encryption on request.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "dosprogs/infozip.h"
#include "dosprogs/zipaes.h"
#include "dosprogs/zipdirectory.h"
#include "e2e_support.h"
#include "platform/dospath.h"
#include "support/temp_prefix.h"

using namespace dosprogs_test;
namespace fs = std::filesystem;
using dosprogs::zipaes::ReadOutcome;

namespace {

// Takes two hex digits at a time, so "504b" becomes the bytes 'P' and 'K'. An odd digit at the end
// is dropped by the loop condition, and a pair that does not start with a hex digit makes
// std::stoi throw.
std::string fromHex(const std::string& h) {
    std::string s;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

// "7zz a -tzip -mem=AES256 -pkat-pass kat.zip kat.txt": one stored AE-2 member.
const std::string kKatZip = fromHex(
    "504b030433000100630083182250000000004e0000003200000007000b006b61742e747874019907000200414503"
    "000090f55becee21eb8db85819b79f9b2832272a810bf72977d2076b2f8cb7a50ef29e476831cb79dd3e8a05e53e"
    "78dff38935b4ebd3bea1e32b27aee2b19a96546a888c6124b7c4b155abae9c746607504b01023f03330001006300"
    "83182250000000004e0000003200000007002f000000000000002080a481000000006b61742e7478740a00200000"
    "0000000100180000975c4b19c1d501000000000000000000000000000000000199070002004145030000504b0506"
    "0000000001000100640000007e0000000000");
// 50 bytes (0x32). The member's compressed size is 78 (0x4e) for it: 16 bytes of salt, 2 of
// password verifier, the 50 encrypted bytes and a 10-byte authentication code.
const std::string kKatText = "Tolvane known answer: AES-256, HMAC-SHA1, PBKDF2.\n";
// Offset 48, where the salt starts. From there the verifier is at 64, the encrypted text at 66 and
// the authentication code at 116 to 125; the tests below count from this constant.
constexpr std::size_t kKatData = 30 + 7 + 11;   // local header, name, 0x9901 block

// Runs a tool and returns its standard output and standard error as one string, so an exact
// comparison of the result also fails on a stray warning. *code is -1 when the tool did not start
// or did not exit by itself, which no check for 0 can mistake for success.
std::string runCapture(const std::string& program, std::vector<std::string> args, int* code = nullptr,
                       const std::string& cwd = {}) {
    dosprogs::ToolCall c;
    c.program = program;
    c.args = std::move(args);
    c.cwd = cwd;
    c.output = dosprogs::ToolCall::Output::Capture;
    c.stderrToOutput = true;
    c.timeoutSeconds = 120;
    dosprogs::ToolResult r = dosprogs::runTool(c);
    if (code) *code = r.started && r.exited ? r.code : -1;
    return r.output;
}

// Reads the member `name` of `zip` with the own reader into a string.
ReadOutcome readWithOwnReader(const fs::path& zip, const std::string& name, const std::string& password,
                              std::string* out) {
    // The central directory supplies the entry that readMember needs. If it cannot be read, or
    // holds no such name, the result is Unreadable and *out is left as it was; of two entries with
    // one name the first is read.
    dosprogs::OldArchive dir;
    std::string why;
    if (!dosprogs::readOldArchive(zip, &dir, &why)) return ReadOutcome::Unreadable;
    for (const auto& ce : dir.entries) {
        if (ce.name != name) continue;
        int fd = ::open(zip.c_str(), O_RDONLY | O_CLOEXEC);
        // The output goes through a scratch file with a fixed name beside the archive, so two
        // calls on the same directory must not overlap.
        const fs::path tmp = zip.parent_path() / ".own-read";
        int outFd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The descriptors belong to this function, which closes both afterwards; readMember must
        // leave them open. *out is then filled whatever the outcome, so callers have to look at
        // the result before they use it.
        ReadOutcome r = dosprogs::zipaes::readMember(fd, ce, password, outFd);
        ::close(fd);
        ::close(outFd);
        *out = readFile(tmp);
        fs::remove(tmp);
        return r;
    }
    return ReadOutcome::Unreadable;
}

// Works on the primitives directly, without an archive reader: the keys come from the salt inside
// kKatZip, and the bytes they produce are compared with the ones in the same archive.
TEST(ZipAesKnownAnswer, KeysCounterModeAndAuthenticationCodeAreThoseOf7Zip) {
    using namespace dosprogs::zipaes;
    const auto* salt = reinterpret_cast<const unsigned char*>(kKatZip.data() + kKatData);
    AesKeys keys;
    // 16 is the length of the salt and 32 that of the AES-256 key, both in bytes.
    ASSERT_TRUE(deriveKeys("kat-pass", salt, 16, 32, &keys));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(keys.verifier), 2), kKatZip.substr(kKatData + 16, 2));
    AesKeys other;
    ASSERT_TRUE(deriveKeys("kat-pasS", salt, 16, 32, &other));
    // One letter in another case must give another verifier. Two bytes can agree by chance for
    // about one wrong password in 65,536, so a matching verifier alone does not prove the
    // password; the authentication code has to settle it.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(other.verifier), 2), kKatZip.substr(kKatData + 16, 2));

    // Encrypting the text again with the same keys gives 7-Zip's bytes and code exactly.
    const std::string cipher = kKatZip.substr(kKatData + 18, kKatText.size());
    // The code in the archive is 10 bytes long, a shortened HMAC-SHA1, whose full length is 20.
    const std::string mac = kKatZip.substr(kKatData + 18 + kKatText.size(), 10);
    std::string data = kKatText;
    AesStream enc(keys);
    // AES blocks have 16 bytes, so a first step of 7 stops inside block one. The second step must
    // use the 9 key stream bytes left over before it raises the counter; starting a new block
    // there would spoil everything from byte 7 on.
    enc.encrypt(data.data(), 7);   // in two steps: the counter goes on within a block
    enc.encrypt(data.data() + 7, data.size() - 7);
    EXPECT_EQ(data, cipher);
    EXPECT_EQ(enc.mac(), mac);
    // A fresh stream, because the counter and the running code of enc stand at the end of the
    // data. The code is computed over the encrypted bytes, so both directions must arrive at the
    // same one.
    AesStream dec(keys);
    dec.decrypt(data.data(), data.size());
    EXPECT_EQ(data, kKatText);
    EXPECT_EQ(dec.mac(), mac);

    // 37 is 30 bytes of local header plus the 7 of "kat.txt"; the 0x9901 block fills the next 11.
    // Its method field holds the real compression method, here 0 for stored.
    ASSERT_EQ(aesFieldOf(std::string_view(kKatZip).substr(37, 11))->method, 0);
    // 4 bytes of block id and length, then 7 of content: version (2), vendor (2), strength (1) and
    // the real method (2). The 8 passed in is Deflate; version 2 means AE-2 and strength 3 means a
    // 256-bit key.
    EXPECT_EQ(aesExtraBlock(8).size(), 11u);
    EXPECT_EQ(aesFieldOf(aesExtraBlock(8))->version, 2);
    EXPECT_EQ(aesFieldOf(aesExtraBlock(8))->strength, 3);
}

// Each case writes the archive anew with at most one byte changed and reads it back. The changes
// lie behind the verifier, so the right password is still accepted and the result has to be
// Tampered, not WrongPassword.
TEST(ZipAesKnownAnswer, TheReaderChecksPasswordAndDataBeforeItSaysGood) {
    testsupport::TempPrefix prefix;
    const fs::path zip = prefix.driveC() / "kat.zip";
    struct Case {
        const char* what;
        // 0 can serve as the mark for no change because no case needs to alter the first byte of
        // the archive. The two changed offsets work out as 48 + 18 + 20 = 86, in the encrypted
        // text, and 48 + 18 + 50 + 3 = 119, the fourth byte of the code.
        std::size_t flipAt;   // 0: nothing changed
        const char* password;
        ReadOutcome expected;
    } cases[] = {
        {"as 7-Zip wrote it", 0, "kat-pass", ReadOutcome::Good},
        {"wrong password", 0, "kat-Pass", ReadOutcome::WrongPassword},
        {"no password", 0, "", ReadOutcome::WrongPassword},
        {"a byte of the data changed", kKatData + 18 + 20, "kat-pass", ReadOutcome::Tampered},
        {"a byte of the code changed", kKatData + 18 + kKatText.size() + 3, "kat-pass", ReadOutcome::Tampered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = kKatZip;
        if (c.flipAt) bytes[c.flipAt] = char(bytes[c.flipAt] ^ 0x20);
        writeFile(zip, bytes);
        std::string out;
        EXPECT_EQ(readWithOwnReader(zip, "kat.txt", c.password, &out), c.expected);
        // The text is compared for Good alone; what a refused read leaves in the output is not
        // laid down here.
        if (c.expected == ReadOutcome::Good) { EXPECT_EQ(out, kKatText); }
    }
}

std::string noise(std::size_t n, unsigned seed) { return randomBytes(n, seed); }

// Compressible text that is the same in every run for the same seed. Unsigned arithmetic wraps by
// definition, so the sequence does not depend on the platform's overflow behaviour.
std::string text(std::size_t n, unsigned seed) {
    static const char* words[] = {"backup ", "archive ", "secret ", "letter\r\n", "report ", "data "};
    std::string s;
    unsigned x = seed * 2654435761u + 1;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        // The word is picked from the upper bits, since the low bits of such a generator repeat
        // after very few steps.
        s += words[(x >> 16) % 6];
    }
    // The loop stops at or past n, so the last word may be cut to give exactly n bytes.
    s.resize(n);
    return s;
}

// Gives each test a new C: drive with a source tree, an empty c:\bk and c:\src as the current
// directory. Paths such as c:*.* and c:a.txt in the tests have no leading backslash and so depend
// on that directory.
class ZipAesE2e : public ::testing::Test {
protected:
    void SetUp() override {
        src = prefix.driveC() / "src";
        bk = prefix.driveC() / "bk";
        fs::create_directories(bk);
        // The keys are the member names as the archives hold them, relative and with forward
        // slashes. The same map is the expected content after a restore, so a file added here also
        // changes the member counts and the trees that are checked.
        files = {
            {"a.txt", "alpha"},
            {"empty.txt", ""},
            {"gr\xc3\xbcn.txt", "green"},
            {"sub/deep.txt", text(40000, 1)},
            {"sub/noise.bin", noise(70000, 2)},        // stored
            {"sub/big.dat", text(3u << 20, 3)},        // several pieces: the writer thread encrypts
        };
        for (const auto& [name, content] : files) writeFile(src / name, content);
        // The DOS world is one shared instance and a test may leave it in another directory, so it
        // is set every time. A failure here is fatal and keeps the test body from running.
        ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\src"), plat::DosError::None);
    }
    // Checks that the wanted files are there with the right content; extra files go unnoticed,
    // which is why some tests also call filesIn. A mismatch prints the name instead of up to 3 MB
    // of content.
    void expectTree(const fs::path& dir, const std::map<std::string, std::string>& want) {
        for (const auto& [name, content] : want) EXPECT_TRUE(fs::exists(dir / name) && readFile(dir / name) == content) << name;
    }
    // Relative names of the regular files below dir, or an empty set when dir does not exist.
    // Directories are left out, and so is a link whose target is missing, because is_regular_file
    // follows links.
    std::set<std::string> filesIn(const fs::path& dir) {
        std::set<std::string> s;
        std::error_code ec;
        if (!fs::exists(dir)) return s;
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.is_regular_file()) s.insert(fs::relative(e.path(), dir).generic_string());
        return s;
    }
    // 7-Zip's "Method" of every member.
    std::map<std::string, std::string> methods(const fs::path& zip) {
        std::map<std::string, std::string> m;
        // Names and methods in a ZIP directory are not encrypted, so the listing works with a
        // password that does not fit.
        std::string out = runCapture("7zz", {"l", "-slt", "-pnone", zip.string()});
        std::string path;
        std::size_t at = 0;
        while (at < out.size()) {
            std::size_t nl = out.find('\n', at);
            std::string line = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
            at = nl == std::string::npos ? out.size() : nl + 1;
            // Comparing rfind at position 0 with 0 means "starts with". 7-Zip gives a member's
            // Path before its Method, so the latest Path seen is the one the Method belongs to.
            if (line.rfind("Path = ", 0) == 0) path = line.substr(7);
            if (line.rfind("Method = ", 0) == 0) m[path] = line.substr(9);
        }
        return m;
    }

    testsupport::TempPrefix prefix;
    fs::path src, bk;
    std::map<std::string, std::string> files;
};

// One backup of the whole tree, read by two foreign programs first and then by PKUNZIP in its
// different ways, each into a directory of its own so that no restore can pass on another's files.
TEST_F(ZipAesE2e, APasswordBackupIsAes256ReadBy7ZipLibarchiveAndEveryRestorePath) {
    DosRun r = runDos("pkzip", "-rP-ssecret words c:\\bk\\s.zip c:*.*");
    ASSERT_EQ(r.code, 0) << r.output;
    // The password contains a blank, and PKZIP must not repeat it in what it prints.
    EXPECT_EQ(r.output.find("secret words"), std::string::npos);
    const fs::path zip = bk / "s.zip";
    const std::string bytes = readFile(zip);
    EXPECT_EQ(bytes.find("backup archive"), std::string::npos) << "the text is encrypted";

    const auto m = methods(zip);
    ASSERT_EQ(m.size(), files.size());
    // This catches a member of any size that slipped through unencrypted or with the old method,
    // the empty file included.
    for (const auto& [name, method] : m) EXPECT_EQ(method.rfind("AES-256 ", 0), 0u) << name << ": " << method;
    EXPECT_EQ(m.at("sub/deep.txt"), "AES-256 Deflate");
    EXPECT_EQ(m.at("sub/noise.bin"), "AES-256 Store");

    int code = -1;
    // The arguments go over as a list, so the blank in the password needs no quoting. 7-Zip wants
    // -p and -o joined to their values.
    runCapture("7zz", {"x", "-y", "-psecret words", "-o" + (prefix.driveC() / "7z").string(), zip.string()}, &code);
    EXPECT_EQ(code, 0);
    expectTree(prefix.driveC() / "7z", files);
    fs::create_directories(prefix.driveC() / "bsd");
    // bsdtar extracts into its working directory, which therefore has to exist before the call.
    std::string out = runCapture("bsdtar", {"-x", "-f", zip.string(), "--passphrase", "secret words"}, &code,
                                 (prefix.driveC() / "bsd").string());
    EXPECT_EQ(code, 0) << out;
    expectTree(prefix.driveC() / "bsd", files);

    // PKUNZIP: the whole archive, the test, the list, some members, one member as "View" asks.
    r = runDos("pkunzip", " -d -ssecret words c:\\bk\\s.zip c:\\out\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    expectTree(prefix.driveC() / "out", files);
    // expectTree has shown that the six files are right; the equal count shows that nothing else,
    // such as a leftover work file, was placed.
    EXPECT_EQ(filesIn(prefix.driveC() / "out").size(), files.size());
    r = runDos("pkunzip", " -t -ssecret words c:\\bk\\s.zip");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("sub/big.dat   OK"), std::string::npos) << r.output;
    EXPECT_EQ(dosprogs::testArchive(zip.string(), "secret words", false), 0);
    // Writing the list of names needs no password, as the names are not encrypted.
    r = runDos("pkunzip", "c:\\bk\\s.zip -@c:\\names.txt");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(readFile(prefix.driveC() / "names.txt").find("sub/big.dat\r\n"), std::string::npos);
    writeFile(prefix.driveC() / "pick.txt", "sub/deep.txt\r\na.txt\r\n");
    r = runDos("pkunzip", " -d -ssecret words c:\\bk\\s.zip c:\\part\\ @c:\\pick.txt ");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(filesIn(prefix.driveC() / "part"), (std::set<std::string>{"a.txt", "sub/deep.txt"}));
    expectTree(prefix.driveC() / "part", {{"a.txt", "alpha"}, {"sub/deep.txt", files["sub/deep.txt"]}});
    fs::create_directories(prefix.driveC() / "view");
    // Without -d the member's own path is dropped: sub/deep.txt arrives as c:\view\deep.txt.
    r = runDos("pkunzip", "-ssecret words c:\\bk\\s.zip sub/deep.txt c:\\view");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(readFile(prefix.driveC() / "view" / "deep.txt") == files["sub/deep.txt"]);
}

TEST_F(ZipAesE2e, AWrongPasswordOrTamperedDataPlacesNothing) {
    ASSERT_EQ(runDos("pkzip", "-rP-sright c:\\bk\\s.zip c:*.*").code, 0);
    const fs::path zip = bk / "s.zip";
    // The empty string leaves the -s switch out altogether, which must end like a wrong password
    // and not wait for input.
    for (const char* pw : {" -swrong", ""}) {
        SCOPED_TRACE(pw);
        DosRun r = runDos("pkunzip", std::string(" -d") + pw + " c:\\bk\\s.zip c:\\out\\ ");
        EXPECT_EQ(r.code, 11) << r.output;   // as a wrong ZIP 2.0 password
        EXPECT_NE(r.output.find("(wrong password)"), std::string::npos) << r.output;
        EXPECT_TRUE(filesIn(prefix.driveC() / "out").empty());
        r = runDos("pkunzip", std::string(" -t") + pw + " c:\\bk\\s.zip");
        EXPECT_EQ(r.code, 11) << r.output;
    }
    // One byte of sub/deep.txt's data changed: that member fails its authentication code and is
    // never placed; the others are restored.
    std::string bytes = readFile(zip);
    // The first occurrence of the name is in the local header, as the members stand before the
    // central directory.
    const std::size_t at = bytes.find("sub/deep.txt");
    ASSERT_NE(at, std::string::npos);
    // The sum is 269 bytes past the start of the name: 12 for the name, 28 for PKZIP's other extra
    // blocks, 11 for the 0x9901 block, 18 for salt and verifier, then 200 into the data. The 28
    // must follow if PKZIP writes other extra blocks, here and in the test after this one.
    const std::size_t flip = at + 12 + 28 + 11 + 18 + 200;   // name, extra blocks, salt, into the data
    bytes[flip] = char(bytes[flip] ^ 1);
    writeFile(zip, bytes);
    DosRun r = runDos("pkunzip", " -d -sright c:\\bk\\s.zip c:\\t\\ ");
    // 2 and not 11: the password fits, and one member is damaged.
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("sub/deep.txt (authentication failed"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(prefix.driveC() / "t" / "sub" / "deep.txt"));
    auto rest = files;
    rest.erase("sub/deep.txt");
    expectTree(prefix.driveC() / "t", rest);
    EXPECT_EQ(runDos("pkunzip", " -t -sright c:\\bk\\s.zip").code, 2);
    EXPECT_NE(dosprogs::testArchive(zip.string(), "right", false), 0);
}

// Takes one archive through a series of changes, so the steps depend on their order: old
// encryption, AES members added, an update, a move and a deletion. After each, the members already
// there must have kept their encryption.
TEST_F(ZipAesE2e, ZipTwoOnRequestMixedArchivesAndUpdatesThatKeepAesMembers) {
    // "2": the old encryption, which Info-ZIP's unzip reads.
    ASSERT_EQ(runDos("pkzip", "-2-sk c:\\bk\\m.zip c:a.txt").code, 0);
    const fs::path zip = bk / "m.zip";
    EXPECT_EQ(methods(zip).at("a.txt"), "ZipCrypto Store");
    int code = -1;
    std::string out = runCapture("unzip", {"-p", "-P", "k", zip.string(), "a.txt"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "alpha");
    // Then AES members beside it, and an update that adds one more file.
    ASSERT_EQ(runDos("pkzip", "-P-sk c:\\bk\\m.zip c:sub\\deep.txt c:sub\\big.dat").code, 0);
    auto m = methods(zip);
    EXPECT_EQ(m.at("a.txt"), "ZipCrypto Store");
    EXPECT_EQ(m.at("sub/deep.txt"), "AES-256 Deflate");
    // Taken before the update rewrites the archive; the offsets read from the directory below are
    // valid for these bytes.
    const std::string before = readFile(zip);
    dosprogs::OldArchive dir;
    std::string why;
    ASSERT_TRUE(dosprogs::readOldArchive(zip, &dir, &why));
    std::string deepMember;
    // The whole member is cut out: 30 bytes of local header, 12 of name, 28 + 11 of extra blocks
    // and the data. csize already includes salt, verifier and authentication code.
    for (const auto& ce : dir.entries)
        if (ce.name == "sub/deep.txt") deepMember = before.substr(ce.offset, 30 + 12 + 28 + 11 + ce.csize);
    // An empty string is found in every archive, so without this check the comparison after the
    // update would pass even if the member had been missing.
    ASSERT_FALSE(deepMember.empty());
    // sub/deep.txt has not changed since it was added, so the update has to leave it alone and
    // take in just the new name. Encrypting it again under another salt would change its bytes.
    DosRun r = runDos("pkzip", "-uP-sk c:\\bk\\m.zip c:sub\\deep.txt c:gr\xc3\xbcn.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(readFile(zip).find(deepMember), std::string::npos) << "the old AES member is kept byte for byte";
    EXPECT_EQ(methods(zip).at("gr\xc3\xbcn.txt"), "AES-256 Store");

    // One password opens both kinds of member in a single run.
    r = runDos("pkunzip", " -d -sk c:\\bk\\m.zip c:\\out\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    expectTree(prefix.driveC() / "out", {{"a.txt", "alpha"},
                                         {"gr\xc3\xbcn.txt", "green"},
                                         {"sub/deep.txt", files["sub/deep.txt"]},
                                         {"sub/big.dat", files["sub/big.dat"]}});
    EXPECT_EQ(runDos("pkunzip", " -t -sk c:\\bk\\m.zip").code, 0);
    r = runDos("pkunzip", " -d -sq c:\\bk\\m.zip c:\\wrong\\ ");
    EXPECT_EQ(r.code, 11) << r.output;
    EXPECT_TRUE(filesIn(prefix.driveC() / "wrong").empty());

    // "m": the archive with AES members is tested (by the own reader) before a source goes.
    writeFile(src / "gone.txt", "gone");
    r = runDos("pkzip", "-m-sk c:\\bk\\m.zip c:gone.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Archive tested OK."), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(src / "gone.txt"));

    // Deleting a member (Info-ZIP's zip) keeps the AES members as they are.
    writeFile(prefix.driveC() / "del.txt", "a.txt\r\n");
    r = runDos("pkzip", "-sk -d c:\\bk\\m.zip @c:\\del.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    m = methods(zip);
    // count is used because at would throw for the name that must be gone; for the members that
    // must remain, that throw is a wanted failure.
    EXPECT_EQ(m.count("a.txt"), 0u);
    EXPECT_EQ(m.at("sub/deep.txt"), "AES-256 Deflate");
    r = runDos("pkunzip", " -d -sk c:\\bk\\m.zip c:\\after\\ ");
    EXPECT_EQ(r.code, 0) << r.output;
    expectTree(prefix.driveC() / "after", {{"sub/deep.txt", files["sub/deep.txt"]}});
}

TEST_F(ZipAesE2e, ArchivesOf7ZipAreRestoredAndTested) {
    int code = -1;
    // 7-Zip runs inside the source directory, so the members get relative names. empty.txt is not
    // among the arguments and is therefore missing from the expected tree.
    std::string out = runCapture("7zz", {"a", "-tzip", "-mem=AES256", "-p7z pass", (bk / "7.zip").string(), "a.txt",
                                         "sub", "gr\xc3\xbcn.txt"},
                                 &code, src.string());
    ASSERT_EQ(code, 0) << out;
    DosRun r = runDos("pkunzip", " -d -s7z pass c:\\bk\\7.zip c:\\out\\ ");
    ASSERT_EQ(r.code, 0) << r.output;
    expectTree(prefix.driveC() / "out", {{"a.txt", "alpha"},
                                         {"gr\xc3\xbcn.txt", "green"},
                                         {"sub/deep.txt", files["sub/deep.txt"]},
                                         {"sub/noise.bin", files["sub/noise.bin"]},
                                         {"sub/big.dat", files["sub/big.dat"]}});
    EXPECT_EQ(runDos("pkunzip", " -t -s7z pass c:\\bk\\7.zip").code, 0);
    EXPECT_EQ(runDos("pkunzip", " -t -s7z Pass c:\\bk\\7.zip").code, 11);
}

// The repaired archive is opened with the old password afterwards, which works only if salt,
// encrypted data and code were copied unchanged.
TEST_F(ZipAesE2e, RepairCopiesAesMembersAsTheyAre) {
    ASSERT_EQ(runDos("pkzip", "-P-sk c:\\bk\\r.zip c:sub\\deep.txt c:gr\xc3\xbcn.txt").code, 0);
    ASSERT_EQ(runDos("pkzip", "- c:\\bk\\r.zip c:a.txt").code, 0);   // and one without a password
    // The central directory lost: the repair finds the members by their local headers.
    std::string z = readFile(bk / "r.zip");
    const std::size_t cd = z.find(std::string("PK\x01\x02", 4)), end = z.find(std::string("PK\x05\x06", 4));
    ASSERT_NE(cd, std::string::npos);
    // The entries are overwritten with zeros and not cut out, so the end record stays where it was
    // and the file keeps its length.
    std::fill(z.begin() + long(cd), z.begin() + long(end), '\0');
    writeFile(bk / "broken.zip", z);
    fs::create_directories(prefix.driveC() / "fix");
    // The repaired archive appears as pkfixed.zip in the current directory, so that is moved to
    // c:\fix first.
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\fix"), plat::DosError::None);
    DosRun r = runDos("pkzipfix", "c:\\bk\\broken.zip", {}, 60);
    EXPECT_EQ(r.code, 0) << r.output;
    const fs::path fixed = prefix.driveC() / "fix" / "pkfixed.zip";
    ASSERT_TRUE(fs::exists(fixed)) << r.output;
    EXPECT_EQ(methods(fixed).at("sub/deep.txt"), "AES-256 Deflate");
    // a.txt was added without a password; giving one for the others must not hinder its restore.
    r = runDos("pkunzip", " -d -sk c:\\fix\\pkfixed.zip c:\\out\\ ");
    EXPECT_EQ(r.code, 0) << r.output;
    expectTree(prefix.driveC() / "out",
               {{"a.txt", "alpha"}, {"gr\xc3\xbcn.txt", "green"}, {"sub/deep.txt", files["sub/deep.txt"]}});
}

}  // namespace

// A link to nothing in a password backup: its data are the target's name, stored as they are
// (like the member names), so the restore gives the link back with 0, and a wrong password
// still restores it beside the members it refuses.
TEST_F(ZipAesE2e, ALinkToNothingInAPasswordBackupComesBackAsTheLink) {
    fs::create_symlink("nowhere.txt", src / "dead.txt");
    for (const char* how : {"-rP-sk", "-rP2-sk"}) {
        SCOPED_TRACE(how);
        // Both the restored tree and the archive go before each pass; otherwise the second pass
        // would add to the first one's archive, and files left from the first restore could hide a
        // failure.
        fs::remove_all(prefix.driveC() / "out");
        fs::remove(bk / "l.zip");
        DosRun r = runDos("pkzip", std::string(how) + " c:\\bk\\l.zip c:*.*");
        ASSERT_EQ(r.code, 0) << r.output;
        r = runDos("pkunzip", " -d -sk c:\\bk\\l.zip c:\\out\\ ");
        EXPECT_EQ(r.code, 0) << r.output;
        // read_symlink throws if dead.txt came back as something other than a link. The link is
        // checked apart from the tree because fs::exists follows it and would report a missing
        // file.
        EXPECT_EQ(fs::read_symlink(prefix.driveC() / "out" / "dead.txt"), "nowhere.txt");
        expectTree(prefix.driveC() / "out", files);
    }
    fs::remove_all(prefix.driveC() / "out");
    // The archive is the one the last pass of the loop made, with "2" in its switches.
    DosRun r = runDos("pkunzip", " -d -swrong c:\\bk\\l.zip c:\\out\\ ");
    // 1 and not 11, since the link was restored: 11 is for a run in which the password kept
    // everything back.
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_TRUE(fs::is_symlink(prefix.driveC() / "out" / "dead.txt"));
    // The dangling link does not count as a regular file, so an empty set means that no member's
    // content was placed, not even the empty file.
    EXPECT_TRUE(filesIn(prefix.driveC() / "out").empty());
}
