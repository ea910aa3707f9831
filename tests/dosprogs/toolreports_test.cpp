// The stand-ins' readings of the real tools' reports, on transcripts captured from Debian's
// unzip 6.0 and zipinfo (LC_ALL=C.UTF-8, standard error joined to standard output, as the
// stand-ins run them; "../" dropped from the archive names). Each case gives what PKUNZIP or
// PKZIPFIX then concludes. arj's report is shown as it is and lhasa's is not shown: the ARJ
// and LHA stand-ins read exit codes and their staging directories only.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dosprogs/pkunzip.h"
#include "dosprogs/toolreports.h"

using namespace dosprogs;

namespace {

const std::string kLong(300, 'L');   // a name longer than the file system allows

// unzip -n plain.zip: files, a directory, a UTF-8 name, an empty file and a link.
const std::string kPlain =
    "Archive:  plain.zip\n"
    " extracting: a.txt                   \n"
    "  inflating: big.txt                 \n"
    "   creating: sub dir/\n"
    " extracting: sub dir/s.txt           \n"
    " extracting: gr\xc3\xbc" "n.txt               \n"
    " extracting: empty.txt               \n"
    "    linking: lnk                     -> a.txt \n"
    "finishing deferred symbolic links:\n"
    "  lnk                    -> a.txt\n";

// Both members encrypted, a wrong password (unzip: 82).
const std::string kWrongPassword =
    "Archive:  enc.zip\n"
    "   skipping: a.txt                   incorrect password\n"
    "   skipping: big.txt                 incorrect password\n";

// Both members encrypted, no password (UNZIP empty, no terminal; unzip: 5).
const std::string kNoPassword =
    "Archive:  enc.zip\n"
    "   skipping: a.txt                   unable to get password\n"
    "   skipping: big.txt                 unable to get password\n";

// One plain member, one encrypted: a wrong password (unzip: 1) and none (unzip: 5).
const std::string kMixedWrong =
    "Archive:  mixed.zip\n"
    " extracting: empty.txt               \n"
    "   skipping: a.txt                   incorrect password\n";
const std::string kMixedNone =
    "Archive:  mixed.zip\n"
    " extracting: empty.txt               \n"
    "   skipping: a.txt                   unable to get password\n";

// A directory entry and an encrypted member, a wrong password (unzip: 1).
const std::string kDirectoryOnly =
    "Archive:  direnc.zip\n"
    "   creating: d/\n"
    "   skipping: a.txt                   incorrect password\n";

// A name of 304 bytes (unzip: 50).
const std::string kNameTooLong =
    "Archive:  long.zip\n"
    " extracting: ok.txt                  \n"
    "error:  cannot create " + kLong + ".txt\n"
    "        File name too long\n";

// A member cut short on a full 64 KB tmpfs (unzip: 50).
const std::string kCutShort =
    "Archive:  rnd.zip\n"
    " extracting: a.txt                   \n"
    "  inflating: rand.bin                \n"
    "rand.bin:  write error (disk full?).  Continue? (y/n/^C) \n"
    "warning:  rand.bin is probably truncated\n";

// A name too long and then a full disk in the same run (unzip: 50).
const std::string kTooLongAndFull =
    "Archive:  longfull.zip\n"
    "error:  cannot create " + kLong + ".txt\n"
    "        File name too long\n"
    " extracting: rand.bin                \n"
    "rand.bin:  write error (disk full?).  Continue? (y/n/^C) \n"
    "warning:  rand.bin is probably truncated\n";

// Files that cannot be created on a tmpfs without free inodes (unzip: 50).
const std::string kNoInodes =
    "Archive:  plain.zip\n"
    " extracting: a.txt                   \n"
    "  inflating: big.txt                 \n"
    "   creating: sub dir/\n"
    "error:  cannot create sub dir/s.txt\n"
    "        No space left on device\n"
    "error:  cannot create gr\xc3\xbc" "n.txt\n"
    "        No space left on device\n"
    "error:  cannot create empty.txt\n"
    "        No space left on device\n"
    "error:  cannot create lnk\n"
    "        No space left on device\n";

}  // namespace

TEST(UnzipReport, WhatPkunzipConcludesFromARun) {
    struct Case {
        const char* what;
        const std::string& transcript;
        int unzipCode;
        bool encryptedWithoutPassword;
        bool extracted, passwordSkips, nameTooLong, diskFull;
        int errorlevel;
    } cases[] = {
        {"everything restored", kPlain, 0, false, true, false, false, false, 0},
        {"wrong password, nothing restored", kWrongPassword, 82, false, false, true, false, false, 11},
        {"no password, nothing restored", kNoPassword, 5, true, false, true, false, false, 11},
        {"wrong password, the plain member restored", kMixedWrong, 1, false, true, true, false, false, 1},
        {"no password, the plain member restored", kMixedNone, 5, true, true, true, false, false, 1},
        {"only a directory made", kDirectoryOnly, 1, false, false, true, false, false, 11},
        {"a name too long is a warning", kNameTooLong, 50, false, true, false, true, false, 1},
        {"a member cut short", kCutShort, 50, false, true, false, false, true, 50},
        {"a name too long beside a full disk", kTooLongAndFull, 50, false, true, false, true, true, 50},
        {"no room to create files", kNoInodes, 50, false, true, false, false, true, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnzipReport r = readUnzipReport(c.transcript);
        EXPECT_EQ(r.extracted, c.extracted);
        EXPECT_EQ(r.passwordSkips, c.passwordSkips);
        EXPECT_EQ(r.nameTooLong, c.nameTooLong);
        EXPECT_EQ(r.diskFull, c.diskFull);
        EXPECT_EQ(pkunzipCodeForRun(c.unzipCode, c.encryptedWithoutPassword, r), c.errorlevel);
    }
}

// The lines on which PKUNZIP places a file while unzip goes on: the names unzip has closed.
TEST(UnzipReport, FinishedMembersAreTheFilesUnzipClosed) {
    struct Case {
        const char* what;
        std::string transcript;
        std::vector<std::string> finished;
    } cases[] = {
        {"files, not the directory nor the link", kPlain,
         {"a.txt", "big.txt", "sub dir/s.txt", "gr\xc3\xbcn.txt", "empty.txt"}},
        {"skipped members are not finished", kMixedWrong, {"empty.txt"}},
        {"a file cut short is finished (its CRC decides)", kCutShort, {"a.txt", "rand.bin"}},
        {"files that could not be created are not", kNoInodes, {"a.txt", "big.txt"}},
        {"line ends of CR LF", "  inflating: my file.txt   \r\n extracting: x  \r\n", {"my file.txt", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> got;
        std::size_t i = 0;
        while (i < c.transcript.size()) {
            std::size_t nl = c.transcript.find('\n', i);
            if (auto name = finishedMember(std::string_view(c.transcript).substr(i, nl - i))) got.push_back(*name);
            i = nl + 1;
        }
        EXPECT_EQ(got, c.finished);
    }
    EXPECT_FALSE(finishedMember("Archive:  plain.zip").has_value());
    EXPECT_FALSE(finishedMember("   creating: sub dir/").has_value());
}

// unzip -t on archives with damaged members: PKZIPFIX leaves out exactly these.
TEST(UnzipTestReport, DamagedMembersAreTheOnesPkzipfixLeavesOut) {
    // A stored member with one byte changed.
    const std::string badCrc =
        "Archive:  bad.zip\n"
        "    testing: good.txt                 OK\n"
        "    testing: bad.txt                  bad CRC 94328c7f  (should be 5956f4a7)\n"
        "    testing: my file.txt              OK\n"
        "At least one error was detected in bad.zip.\n";
    EXPECT_EQ(damagedMembers(badCrc), (std::vector<std::string>{"bad.txt"}));
    // A name with a blank and a bad CRC; deflated data that cannot be inflated, whose error
    // unzip gives on the line after the name.
    const std::string inflate =
        "Archive:  bad2.zip\n"
        "    testing: my file.txt              bad CRC 0c17d87f  (should be 22b4ea85)\n"
        "    testing: deflated.txt            \n"
        "  error:  invalid compressed data to inflate\n"
        "    testing: ok.txt                   OK\n"
        "At least one error was detected in bad2.zip.\n";
    EXPECT_EQ(damagedMembers(inflate), (std::vector<std::string>{"my file.txt", "deflated.txt"}));
    EXPECT_TRUE(damagedMembers("No errors detected in compressed data of ok.zip.\n").empty());
}

TEST(ZipinfoReport, NamesOneALine) {
    const std::string out =
        "a.txt\n"
        "big.txt\n"
        "sub dir/\n"
        "sub dir/s.txt\n"
        "gr\xc3\xbc" "n.txt\n"
        "empty.txt\n"
        "lnk\n";
    EXPECT_EQ(zipinfoNames(out), (std::vector<std::string>{"a.txt", "big.txt", "sub dir/", "sub dir/s.txt",
                                                           "gr\xc3\xbcn.txt", "empty.txt", "lnk"}));
    EXPECT_EQ(zipinfoNames("a b.txt\r\n\r\nc.txt"), (std::vector<std::string>{"a b.txt", "c.txt"}));
    EXPECT_TRUE(zipinfoNames("").empty());
}
