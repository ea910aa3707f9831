/*
 * Runs file operations by DOS name against a temporary prefix and checks the outcome from the host
 * side with stat, extended attributes and std::filesystem. The fixture lays down the same few
 * files before each of its tests, so a test can act through plat and then look at what lies on
 * disk, down to the case of the names. Other tests cover directory listings, names that end in
 * dots and, without a prefix, wildcard matching. Where the file system keeps no user extended
 * attributes, the checks that need them are skipped or adjusted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/dospath.h"
#include "platform/fileops.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using plat::Attr;
using plat::DosError;

namespace {

// A file that is missing or cannot be opened gives an empty string, so compare the result with
// text that is not empty.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tries the real call on the file itself, since support depends on the file system that holds it.
// The probe attribute is taken off again so that later checks don't meet it.
bool userXattrsWork(const fs::path& file) {
    if (setxattr(file.c_str(), "user.tvnprobe", "1", 1, 0) != 0) return false;
    removexattr(file.c_str(), "user.tvnprobe");
    return true;
}

class FileOps : public ::testing::Test {
protected:
    testsupport::TempPrefix prefix;
    void SetUp() override {
        prefix.writeFile("drive_c/Data/File.TXT", "hello");
        prefix.writeFile("drive_c/Data/.profile", "p");
        prefix.writeFile("drive_c/full/a", "x");
    }
    // Takes the name exactly as stored, without the case folding of the DOS lookup. This lets a
    // test tell copy.txt from COPY.TXT.
    fs::path host(const char* rel) const { return prefix.driveC() / rel; }
};

TEST_F(FileOps, AttributesRoundTripThroughDosAttrib) {
    if (!userXattrsWork(host("Data/File.TXT")))
        GTEST_SKIP() << "the temporary directory's file system keeps no user extended attributes";
    const Attr cases[] = {Attr::Hidden, Attr::System | Attr::Archive,
                          Attr::Hidden | Attr::System | Attr::Archive | Attr::ReadOnly, Attr::None};
    // Each round replaces the attributes of the one before. The last, Attr::None, therefore proves
    // that bits are cleared as well as set, and that a file made read-only in the third round can
    // still be changed back.
    for (Attr a : cases) {
        ASSERT_EQ(plat::setAttributes("c:\\data\\file.txt", a), DosError::None) << int(a);
        Attr got = Attr::None;
        ASSERT_EQ(plat::getAttributes("c:\\data\\file.txt", &got), DosError::None);
        EXPECT_EQ(int(got), int(a));
    }
    // What we write is Samba's text form.
    ASSERT_EQ(plat::setAttributes("c:\\data\\file.txt", Attr::Hidden | Attr::Archive), DosError::None);
    char buf[64] = {};
    // getxattr returns a length and adds no terminator, so the text is built from n, and an error
    // (-1) becomes an empty string. The expected 0x22 is Hidden, 0x02, plus Archive, 0x20.
    ssize_t n = getxattr(host("Data/File.TXT").c_str(), "user.DOSATTRIB", buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? std::size_t(n) : 0), "0x22");

    // The newer Samba form: the same text, a NUL and a binary block.
    const char samba[] = "0x24\0\x03\x00\x03\x00\x24\x00\x00\x00";
    // The value holds NULs, so its length cannot come from strlen: 4 characters, a NUL and 8
    // binary bytes make 13, and the minus 1 drops the literal's own terminator. Its text, 0x24, is
    // System, 0x04, plus Archive, 0x20.
    ASSERT_EQ(setxattr(host("Data/File.TXT").c_str(), "user.DOSATTRIB", samba, sizeof samba - 1, 0), 0);
    Attr got = Attr::None;
    ASSERT_EQ(plat::getAttributes("c:\\data\\file.txt", &got), DosError::None);
    EXPECT_EQ(int(got), int(Attr::System | Attr::Archive));
}

TEST_F(FileOps, ReadOnlyIsTheOwnersWriteBit) {
    ASSERT_EQ(plat::setAttributes("c:\\data\\file.txt", Attr::ReadOnly), DosError::None);
    struct stat st;
    ASSERT_EQ(stat(host("Data/File.TXT").c_str(), &st), 0);
    EXPECT_FALSE(st.st_mode & S_IWUSR);
    Attr got = Attr::None;
    ASSERT_EQ(plat::getAttributes("c:\\data\\file.txt", &got), DosError::None);
    EXPECT_TRUE(plat::has(got, Attr::ReadOnly));
    // On the host, unlink asks for write permission on the directory, not on the file, so
    // deleteFile has to check the read-only state itself.
    EXPECT_EQ(plat::deleteFile("c:\\data\\file.txt"), DosError::AccessDenied);  // as DOS refuses

    ASSERT_EQ(plat::setAttributes("c:\\data\\file.txt", Attr::None), DosError::None);
    ASSERT_EQ(stat(host("Data/File.TXT").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);

    // The test sets no attribute on .profile; its leading dot alone makes it hidden.
    ASSERT_EQ(plat::getAttributes("c:\\data\\.profile", &got), DosError::None);
    EXPECT_TRUE(plat::has(got, Attr::Hidden));
    ASSERT_EQ(plat::getAttributes("c:\\data", &got), DosError::None);
    EXPECT_TRUE(plat::has(got, Attr::Directory));
    EXPECT_EQ(plat::getAttributes("c:\\data\\none", &got), DosError::FileNotFound);
}

// A missing file has length -1 because 0 is the length of an empty one. fileExists is false for a
// directory, although the name is there.
TEST_F(FileOps, FactsOfFiles) {
    EXPECT_TRUE(plat::fileExists("c:\\DATA\\file.txt"));
    EXPECT_FALSE(plat::fileExists("c:\\data"));
    EXPECT_TRUE(plat::directoryExists("c:\\data"));
    EXPECT_TRUE(plat::directoryExists("c:\\"));
    EXPECT_EQ(plat::fileLength("c:\\data\\file.txt"), 5);
    EXPECT_EQ(plat::fileLength("c:\\data\\nothing"), -1);
}

// The calls run from top to bottom while the table is built, before the first check. Each is
// expected to fail and leave the tree alone, and later rows count on that: c:\full still holds a
// because its rename was refused. A copy onto itself has to be refused before the target is
// truncated, or the contents would be lost.
TEST_F(FileOps, OperationsReturnDosErrors) {
    // For a missing last name the copy, rename and delete rows expect FileNotFound, but
    // removeDirectory answers PathNotFound.
    struct Case {
        const char* what;
        DosError got;
        DosError expected;
    } cases[] = {
        {"copy missing", plat::copyFile("c:\\data\\none", "c:\\x"), DosError::FileNotFound},
        {"copy into missing dir", plat::copyFile("c:\\data\\file.txt", "c:\\nodir\\x"), DosError::PathNotFound},
        {"copy onto itself", plat::copyFile("c:\\data\\file.txt", "c:\\DATA\\FILE.TXT"), DosError::AccessDenied},
        {"copy onto a directory", plat::copyFile("c:\\data\\file.txt", "c:\\full"), DosError::AccessDenied},
        {"rename onto existing", plat::renameFile("c:\\full\\a", "c:\\data\\file.txt"), DosError::FileExists},
        {"rename missing", plat::renameFile("c:\\full\\zz", "c:\\full\\b"), DosError::FileNotFound},
        {"delete missing", plat::deleteFile("c:\\data\\none"), DosError::FileNotFound},
        {"delete in missing dir", plat::deleteFile("c:\\nodir\\none"), DosError::PathNotFound},
        {"delete a directory", plat::deleteFile("c:\\full"), DosError::AccessDenied},
        {"mkdir existing", plat::makeDirectory("c:\\full"), DosError::FileExists},
        {"mkdir in missing dir", plat::makeDirectory("c:\\nodir\\sub"), DosError::PathNotFound},
        {"rmdir not empty", plat::removeDirectory("c:\\full"), DosError::DirectoryNotEmpty},
        {"rmdir missing", plat::removeDirectory("c:\\nodir"), DosError::PathNotFound},
        {"rmdir root", plat::removeDirectory("c:\\"), DosError::AccessDenied},
        {"not ready drive", plat::copyFile("c:\\data\\file.txt", "q:\\x"), DosError::InvalidDrive},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(FileOps, CopyRenameDeleteAndDirectories) {
    // A fixed time far from the present, so a copy that merely got the time of copying would fail
    // the comparison below.
    fs::last_write_time(host("Data/File.TXT"), fs::file_time_type(std::chrono::seconds(1000000000)));
    ASSERT_EQ(plat::copyFile("c:\\data\\file.txt", "c:\\full\\copy.txt"), DosError::None);
    EXPECT_EQ(readAll(host("full/copy.txt")), "hello");
    EXPECT_EQ(fs::last_write_time(host("full/copy.txt")), fs::last_write_time(host("Data/File.TXT")));
    // The old contents are longer on purpose: a copy that wrote its 5 bytes without truncating
    // would leave "hello and longer".
    prefix.writeFile("drive_c/full/copy.txt", "older and longer");
    ASSERT_EQ(plat::copyFile("c:\\data\\file.txt", "c:\\FULL\\COPY.TXT"), DosError::None);  // overwrites
    EXPECT_EQ(readAll(host("full/copy.txt")), "hello");
    // The upper-case target was matched to the stored copy.txt, so no second file may appear
    // beside it.
    EXPECT_FALSE(fs::exists(host("full/COPY.TXT")));

    ASSERT_EQ(plat::renameFile("c:\\full\\copy.txt", "c:\\data\\moved.txt"), DosError::None);
    EXPECT_TRUE(fs::exists(host("Data/moved.txt")));
    // The new name resolves to the very file being renamed, which must not be taken for an
    // existing target and end in FileExists.
    ASSERT_EQ(plat::renameFile("c:\\data\\moved.txt", "c:\\data\\MOVED.TXT"), DosError::None);  // case only
    EXPECT_TRUE(fs::exists(host("Data/MOVED.TXT")));
    ASSERT_EQ(plat::deleteFile("c:\\data\\moved.txt"), DosError::None);
    EXPECT_FALSE(fs::exists(host("Data/MOVED.TXT")));

    ASSERT_EQ(plat::makeDirectory("c:\\new dir"), DosError::None);
    EXPECT_TRUE(fs::is_directory(host("new dir")));
    ASSERT_EQ(plat::removeDirectory("c:\\NEW DIR"), DosError::None);
    EXPECT_FALSE(fs::exists(host("new dir")));
}

TEST_F(FileOps, FreeBytesOfADrive) {
    struct statvfs sv;
    ASSERT_EQ(statvfs(prefix.driveC().c_str(), &sv), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // first so that the product is formed in 64 bits.
    std::int64_t expected = std::int64_t(sv.f_bavail) * std::int64_t(sv.f_frsize);
    std::int64_t got = plat::freeBytes('C');
    EXPECT_GT(got, 0);
    EXPECT_NEAR(double(got), double(expected), 64.0 * 1024 * 1024);  // other writers meanwhile
    fs::create_directory_symlink(prefix.root() / "nowhere", prefix.root() / "dosdevices/e:");
    // Failure is negative so that 0 can still mean a full drive. The three cases are a link to
    // nowhere, a letter without a drive and a character that is no letter.
    EXPECT_LT(plat::freeBytes('e'), 0);
    EXPECT_LT(plat::freeBytes('q'), 0);
    EXPECT_LT(plat::freeBytes('1'), 0);
}

TEST_F(FileOps, ListingLeavesOutNamesDosCannotSay) {
    // On the host this is one file name, but in a DOS path it would mean slash inside a directory
    // back. The listing drops it and still succeeds.
    prefix.writeFile("drive_c/Data/back\\slash", "x");
    std::vector<plat::DirEntry> entries;
    ASSERT_EQ(plat::listDirectory("c:\\data", &entries), DosError::None);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // The entries for the directory itself and its parent must be absent too. The order checked
    // here is what lets the lines below use entries[0] and entries[1].
    EXPECT_EQ(names, (std::vector<std::string>{".profile", "File.TXT"}));
    EXPECT_EQ(entries[1].size, 5);
    EXPECT_TRUE(plat::has(entries[0].attrs, Attr::Hidden));
    EXPECT_EQ(plat::listDirectory("c:\\nodir", &entries), DosError::PathNotFound);
}

// The dots cannot simply be cut off before the lookup, because kept. is stored with its dot and
// has to be found that way. README.. has no such match and falls back to README.
TEST_F(FileOps, ALastNameEndingInDotsIsFoundWithoutThem) {
    prefix.writeFile("drive_c/Data/README", "plain");
    prefix.writeFile("drive_c/Data/kept.", "dot");
    struct Case { const char* dos; const char* host; };
    for (const Case c : {Case{.dos = "c:\\data\\readme.", .host = "README"},
                         Case{.dos = "c:\\data\\README..", .host = "README"},
                         Case{.dos = "c:\\data\\kept.", .host = "kept."},   // as it is, when there
                         Case{.dos = "c:\\data\\file.txt.", .host = "File.TXT"}}) {
        const plat::Resolved r = plat::DosWorld::instance().resolve(c.dos);
        ASSERT_TRUE(r.ok()) << c.dos;
        EXPECT_EQ(r.host.filename().string(), c.host) << c.dos;
    }
    EXPECT_TRUE(plat::fileExists("c:\\data\\readme."));
    EXPECT_FALSE(plat::DosWorld::instance().resolve("c:\\data\\none.").ok());
    EXPECT_FALSE(plat::DosWorld::instance().resolve("c:\\readme.\\x").ok());   // last names only
}

TEST_F(FileOps, LargeListingsKeepOrderFactsAndKinds) {
    // Enough entries to be read by several threads; mixed case so that the order is not the
    // order of creation.
    const fs::path big = host("big");
    fs::create_directories(big / "Sub B");
    fs::create_directories(big / "sub a");
    fs::create_directory_symlink(big / "sub a", big / "Link");
    std::vector<std::string> files;
    for (int i = 0; i < 6000; ++i) {
        // 7919 and 6000 share no factor, so the 6000 numbers all differ and no two names clash,
        // even when case is ignored. For example, i = 1 gives F1919.Txt and i = 2 gives f3838.Txt.
        const std::string name = (i % 2 ? "F" : "f") + std::to_string(7919 * i % 6000) + ".Txt";
        std::ofstream(big / name) << std::string(std::size_t(i % 7), 'x');
        files.push_back(name);
    }
    // A pipe is neither a file nor a directory. Opening one for reading normally waits for a
    // writer, so a listing that opened its entries could hang here.
    ASSERT_EQ(::mkfifo((big / "pipe").c_str(), 0600), 0);
    // Kept in a variable instead of skipping, since the rest of the test holds without extended
    // attributes; the Hidden check below then expects false.
    const bool xattrs = userXattrsWork(big / files[0]);
    if (xattrs) { ASSERT_EQ(plat::setAttributes("c:\\big\\" + files[0], Attr::Hidden), DosError::None); }

    std::vector<plat::DirEntry> all;
    ASSERT_EQ(plat::listDirectory("c:\\big", &all), DosError::None);
    // The 4 are Sub B, sub a, Link and pipe.
    ASSERT_EQ(all.size(), files.size() + 4);
    auto lower = [](std::string t) {
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(lower(all[i - 1].name), lower(all[i].name)) << i;
    for (const plat::DirEntry& e : all) {
        if (e.name == "pipe") {
            EXPECT_TRUE(e.special);
        } else {
            EXPECT_FALSE(e.special) << e.name;
        }
        if (e.name == files[0]) { EXPECT_EQ(plat::has(e.attrs, Attr::Hidden), xattrs); }
        // files[5] was written with 5 % 7 = 5 bytes, so this shows that a size stays with its name
        // through reading and sorting.
        if (e.name == files[5]) { EXPECT_EQ(e.size, 5); }
    }

    // The directory list's listing: the directories and the link to one, nothing else.
    std::vector<plat::DirEntry> dirs;
    ASSERT_EQ(plat::listDirectory("c:\\big", &dirs, plat::ListWhat::Subdirectories), DosError::None);
    std::vector<std::string> names;
    for (const auto& e : dirs) names.push_back(e.name);
    // Ignoring case puts sub a before Sub B; plain byte order would turn them round, as upper-case
    // letters come first.
    EXPECT_EQ(names, (std::vector<std::string>{"Link", "sub a", "Sub B"}));
}

TEST(DosWildcard, MatchesAsDosDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "readme.txt", true},  {"*.*", "README", true},     {"*.zip", "A.ZIP", true},
        {"*.zip", "a.zip.bak", false}, {"?.txt", "a.txt", true},    {"?.txt", "ab.txt", false},
        {"tvn*.tmp", "tvn2.tmp", true}, {"read*", "readme.txt", true}, {"*.", "noext", true},
        {"*.", "has.ext", false},      {"a*b*c", "axxbyyc", true},  {"a*b*c", "axxbyy", false},
        // Beyond ASCII: case folded, and "?" stands for one letter, not one byte.
        {"\xC3\x9C*.TXT", "\xC3\xBC" "ber.txt", true}, {"?ber.txt", "\xC3\xBC" "ber.txt", true},
        {"gr??e.*", "Gr\xC3\xBC\xC3\x9F" "e.doc", true}, {"gr????e.*", "Gr\xC3\xBC\xC3\x9F" "e.doc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::dosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
