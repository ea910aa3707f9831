// The backup job: switch word, command lines, archive-name rule, list file, status table,
// clean-up questions, and a real job through TVNDEXIN against a stand-in that exits with a
// chosen code.
#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/backupjob.h"
#include "core/runlock.h"
#include "core/state.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "platform/prefix.h"
#include "support/scripted_msgbox.h"
#include "support/temp_prefix.h"

namespace fs = std::filesystem;
using core::BackupInputs;

namespace {

// The inputs of a fresh backup panel: everything clear, "Use default drive", normal compression.
BackupInputs plain() {
    // Only the archive name and directory are set here; the rest are the defaults of BackupInputs,
    // and the tables below lean on them. The untouched row expects c:*.* as the specification and
    // no compression letters, and storePathsChecked has to start out true, because recurse alone
    // gives -rP.
    BackupInputs in;
    in.archiveName = QStringLiteral("BACKUP.ZIP");
    in.archiveDir = QStringLiteral("c:\\");
    return in;
}

// --- switch word -------------------------------------------------------------------------------

struct SwitchCase {
    const char* what;
    // The lambdas in the table capture nothing, so they convert to plain function pointers. Each
    // one names only what differs from plain().
    void (*set)(BackupInputs&);
    // The whole switch word with its leading dash, so a bare "-" means that no option applied.
    const char* word;
};

// The letters come in a fixed order: u, &, f, v, r, P, m, the compression and last the 2. For &
// the drive letter decides, not multiDiskEnabled: the rows with format or verify leave that flag
// alone and still get & on A:, while a tick with the archive on C: gives nothing. f and v appear
// only behind &, and P only with recursion or a list file.
const SwitchCase kSwitchCases[] = {
    {"nothing", [](BackupInputs&) {}, "-"},
    {"update", [](BackupInputs& i) { i.updateChecked = true; }, "-u"},
    {"update checked but disabled", [](BackupInputs& i) { i.updateChecked = true; i.updateEnabled = false; }, "-"},
    {"multi-disk on A:", [](BackupInputs& i) { i.archiveDrive = "a:"; i.multiDiskChecked = true; i.multiDiskEnabled = true; }, "-&"},
    {"multi-disk on B:", [](BackupInputs& i) { i.archiveDrive = "b: [floppy]"; i.multiDiskChecked = true; i.multiDiskEnabled = true; }, "-&"},
    {"multi-disk checked, archive on C:", [](BackupInputs& i) { i.multiDiskChecked = true; i.formatChecked = true; }, "-"},
    {"multi-disk with format", [](BackupInputs& i) { i.archiveDrive = "a:"; i.multiDiskChecked = true; i.formatChecked = true; }, "-&f"},
    {"multi-disk with verify", [](BackupInputs& i) { i.archiveDrive = "A:"; i.multiDiskChecked = true; i.verifyChecked = true; }, "-&v"},
    {"multi-disk with format and verify", [](BackupInputs& i) { i.archiveDrive = "a:"; i.multiDiskChecked = true; i.formatChecked = true; i.verifyChecked = true; }, "-&fv"},
    {"format without multi-disk", [](BackupInputs& i) { i.archiveDrive = "a:"; i.formatChecked = true; i.verifyChecked = true; }, "-"},
    {"recurse, store pathnames", [](BackupInputs& i) { i.recurseChecked = true; }, "-rP"},
    {"recurse without store pathnames", [](BackupInputs& i) { i.recurseChecked = true; i.storePathsChecked = false; }, "-r"},
    {"store pathnames alone, one spec", [](BackupInputs&) {}, "-"},
    {"store pathnames, list file", [](BackupInputs& i) { i.multipleFiles = true; }, "-P"},
    {"list file without store pathnames", [](BackupInputs& i) { i.multipleFiles = true; i.storePathsChecked = false; i.recurseChecked = true; }, "-r"},
    {"delete after backup", [](BackupInputs& i) { i.deleteAfterChecked = true; }, "-m"},
    {"no compression", [](BackupInputs& i) { i.compression = 0; }, "-e0"},
    {"super fast", [](BackupInputs& i) { i.compression = 1; }, "-es"},
    {"fast", [](BackupInputs& i) { i.compression = 2; }, "-ef"},
    {"normal", [](BackupInputs& i) { i.compression = 3; }, "-"},
    {"extra", [](BackupInputs& i) { i.compression = 4; }, "-ex"},
    {"no compression option chosen", [](BackupInputs& i) { i.compression = -1; }, "-"},
    {"all in order", [](BackupInputs& i) {
         // Traced through: update gives u, the ticked multi-disk on A: gives & and lets f and v
         // in, recursion gives r with P behind it (path storing is on by default), delete gives m,
         // and compression 4 gives ex.
         i.updateChecked = true; i.archiveDrive = "a:"; i.multiDiskChecked = true; i.formatChecked = true;
         i.verifyChecked = true; i.recurseChecked = true; i.deleteAfterChecked = true; i.compression = 4; },
     "-u&fvrPmex"},
    {"old ZIP 2.0 encryption without a password", [](BackupInputs& i) { i.zip20Encryption = true; }, "-"},
    {"old ZIP 2.0 encryption with a password", [](BackupInputs& i) { i.zip20Encryption = true; i.password = "pw"; i.recurseChecked = true; }, "-rP2"},
    {"a password alone: AES, no switch", [](BackupInputs& i) { i.password = "pw"; }, "-"},
};

TEST(BackupSwitchWord, EveryRowOfTheTable) {
    for (const auto& c : kSwitchCases) {
        // Fresh inputs for each row, so that no tick of one row reaches the next.
        BackupInputs in = plain();
        c.set(in);
        EXPECT_EQ(core::backupSwitchWord(in).toStdString(), c.word) << c.what;
    }
}

// --- command lines -----------------------------------------------------------------------------

struct LineCase {
    const char* what;
    void (*set)(BackupInputs&);
    // The expected line in full. The two double quotes are separators, not quoting: the archiver's
    // path stands before the first, its argument string between them, and after the second come
    // the comment file, if there is one, and the result file.
    const char* line;
};

// A wanted comment shows in two places that must agree: -z among the arguments and the comment
// file in front of the result file. -b names the temporary drive and is left out for a list file
// and for a multi-disk backup. Unlike the switch word, these choices follow multiDiskEnabled and
// not just the tick.
const LineCase kLineCases[] = {
    {"plain specification on C:", [](BackupInputs&) {},
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- c:\\BACKUP.ZIP c:*.*\"c:\\tolvane.res"},
    {"list file, no comment", [](BackupInputs& i) { i.multipleFiles = true; i.fileSpec.clear(); },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-P c:\\BACKUP.ZIP @c:\\tvn.tmp\"c:\\tolvane.res"},
    {"list file, comment", [](BackupInputs& i) { i.multipleFiles = true; i.commentChecked = true; i.commentFile = "c:\\note.txt"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-P -z c:\\BACKUP.ZIP @c:\\tvn.tmp\"c:\\note.txt c:\\tolvane.res"},
    {"one specification, comment", [](BackupInputs& i) { i.commentChecked = true; i.commentFile = "c:\\note.txt"; i.tempDefaultDrive = false; i.tempDrive = "d:"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- -z c:\\BACKUP.ZIP c:*.*\"c:\\note.txt c:\\tolvane.res"},
    {"temporary drive", [](BackupInputs& i) { i.tempDefaultDrive = false; i.tempDrive = "d: [home]"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- -bd:\\ c:\\BACKUP.ZIP c:*.*\"c:\\tolvane.res"},
    // A tick left on the disabled box (the archive moved off the floppy) is no multi-disk backup:
    // the temporary drive stays.
    {"temporary drive with multi-disk checked but disabled", [](BackupInputs& i) { i.tempDefaultDrive = false; i.tempDrive = "d:"; i.multiDiskChecked = true; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- -bd:\\ c:\\BACKUP.ZIP c:*.*\"c:\\tolvane.res"},
    {"temporary drive with multi-disk checked and enabled", [](BackupInputs& i) { i.archiveDrive = "a:"; i.archiveDir = "a:\\"; i.tempDefaultDrive = false; i.tempDrive = "d:"; i.multiDiskChecked = true; i.multiDiskEnabled = true; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-& a:\\BACKUP.ZIP c:*.*\"c:\\tolvane.res"},
    {"temporary drive is not used with a list file", [](BackupInputs& i) { i.multipleFiles = true; i.tempDefaultDrive = false; i.tempDrive = "d:"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-P c:\\BACKUP.ZIP @c:\\tvn.tmp\"c:\\tolvane.res"},
    {"password, no options", [](BackupInputs& i) { i.password = "secret"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"--ssecret c:\\BACKUP.ZIP c:*.*\"c:\\tolvane.res"},
    {"password behind switches", [](BackupInputs& i) { i.password = "Se3"; i.recurseChecked = true; i.tempDefaultDrive = false; i.tempDrive = "e:"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-rP-sSe3 -be:\\ c:\\BACKUP.ZIP c:*.*\"c:\\tolvane.res"},
    {"comment not wanted while multi-disk is checked and enabled", [](BackupInputs& i) {
         // Both traces of the comment have to vanish here, -z as well as the file name after the
         // second quote. One without the other would put the arguments and TVNDEXIN's input out of
         // step.
         i.archiveDrive = "a:"; i.archiveDir = "a:\\"; i.multiDiskChecked = true; i.multiDiskEnabled = true;
         i.commentChecked = true; i.commentFile = "c:\\note.txt"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"-& a:\\BACKUP.ZIP c:*.*\"c:\\tolvane.res"},
    {"comment wanted while multi-disk is checked but disabled", [](BackupInputs& i) {
         // multiDiskEnabled stays false, so the tick does not count and the comment is used. The
         // archive is on C:, so the switch word has no & either.
         i.multiDiskChecked = true; i.commentChecked = true; i.commentFile = "c:\\note.txt"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- -z c:\\BACKUP.ZIP c:*.*\"c:\\note.txt c:\\tolvane.res"},
    {"archive directory without backslash", [](BackupInputs& i) { i.archiveDir = "c:\\save"; i.sourceDrive = "d: [home]"; i.fileSpec = "*.txt"; },
     "c:\\tolvane\\tvndexin c:\\pkzip.exe\"- c:\\save\\BACKUP.ZIP d:*.txt\"c:\\tolvane.res"},
};

TEST(BackupCommandLine, TheFourFormsByteExact) {
    for (const auto& c : kLineCases) {
        BackupInputs in = plain();
        c.set(in);
        EXPECT_EQ(core::backupCommandLine(in, "c:\\tolvane\\", "c:\\", "c:\\tvn.tmp").toStdString(), c.line)
            << c.what;
    }
}

// What the stand-in PKZIP finally sees: TVNDEXIN's split, then the C run-time split of the
// argument string.
struct Seen {
    // Three elements without a comment file and four with one, so the result file is the last
    // element and not at a fixed index.
    std::vector<std::string> tvndexin;   // after the program path: program, arguments, [input], result
    // Stays empty when the first split yields fewer than two parts.
    std::vector<std::string> pkzip;
};
// Takes a composed line the way it travels. The program path is cut off at crtFirstArgumentEnd,
// the tail goes through TVNDEXIN's split, and element 1 of that, the argument string, goes through
// the C run-time split. A name passes only if its quoting survives both.
Seen seenBy(const BackupInputs& in) {
    std::string line = core::backupCommandLine(in, "c:\\tolvane\\", "c:\\", "c:\\tvn.tmp").toStdString();
    std::string tail = line.substr(plat::crtFirstArgumentEnd(line));
    Seen s;
    s.tvndexin = plat::splitTvndexinLine(tail);
    // Without this guard a line that split badly would be indexed past its end; this way the
    // caller's comparison fails instead.
    if (s.tvndexin.size() >= 2) s.pkzip = plat::splitCrtLine(s.tvndexin[1]);
    return s;
}

TEST(BackupCommandLine, NamesWithBlanksAndPasswordsStayWhole) {
    BackupInputs in = plain();
    // The password, directory, specification and comment file each hold a blank, so a missing pair
    // of quotes in any of them shows up as an extra element or a cut name.
    in.password = "my pass";
    in.archiveDir = "c:\\My Backups";
    in.fileSpec = "two words.txt";
    in.commentChecked = true;
    in.commentFile = "c:\\my notes\\c\xC3\xA9.txt";
    Seen s = seenBy(in);
    // An ASSERT, because the lines below index up to element 3.
    ASSERT_EQ(s.tvndexin.size(), 4u);
    EXPECT_EQ(s.tvndexin[0], "c:\\pkzip.exe");
    EXPECT_EQ(s.tvndexin[2], "c:\\my notes\\c\xC3\xA9.txt");
    EXPECT_EQ(s.tvndexin[3], "c:\\tolvane.res");
    // "--smy pass" is one argument: the empty switch word "-" followed directly by -s and the
    // password.
    EXPECT_EQ(s.pkzip, (std::vector<std::string>{"--smy pass", "-z", "c:\\My Backups\\BACKUP.ZIP",
                                                  "c:two words.txt"}));
    // In the composed line a quote inside the arguments is written as backslash and quote, here
    // -s\"my pass\". A bare quote would be read by TVNDEXIN as the end of the argument string.
    EXPECT_NE(core::backupPasswordPart(in).indexOf("-s\\\"my pass\\\""), -1);

    // A directory that looks like a switch stays a name.
    BackupInputs sw = plain();
    // Unquoted, this directory would break at the blank and hand PKZIP a separate argument
    // starting with -m, the switch that deletes the files after the backup.
    sw.archiveDir = "c:\\x -m";
    // A quote within the password must neither end the argument string in the first split nor be
    // dropped as quoting in the second; PKZIP still has to see a"b.
    sw.password = "a\"b";
    Seen t = seenBy(sw);
    EXPECT_EQ(t.pkzip, (std::vector<std::string>{"--sa\"b", "c:\\x -m\\BACKUP.ZIP", "c:*.*"}));
}

// --- archive-name rule and proposal ------------------------------------------------------------

TEST(BackupArchiveName, Rule) {
    // Usable means one to eight characters before the dot, no blank or asterisk, and the extension
    // zip in any mix of case. The limit is tested from both sides: abcdefgh.zip has eight
    // characters and passes, abcdefghi.zip has nine and fails.
    const struct { const char* name; bool usable; } cases[] = {
        {"BACKUP.ZIP", true},   {"a.zip", true},         {"12345678.Zip", true},
        {"my file.zip", false}, {"*.ZIP", false},        {"VERYLONGNAME.zip", false},
        {"backup.arj", false},  {".zip", false},         {"", false},
        {" a.zip", false},      {"ab*.zip", false},      {"abcdefgh.zip", true},
        {"abcdefghi.zip", false}, {"zip", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::archiveNameUsable(QString::fromUtf8(c.name)), c.usable) << c.name;
}

// The last part of the path becomes the name; a root directory has none and gets "unnamed".
// Proposals are not held to the rule above: "My Files.zip" contains a blank, which that rule
// refuses.
TEST(BackupArchiveName, Proposal) {
    EXPECT_EQ(core::proposeArchiveName("C:\\"), "unnamed.zip");
    EXPECT_EQ(core::proposeArchiveName("d:\\"), "unnamed.zip");
    EXPECT_EQ(core::proposeArchiveName("C:\\DATA\\LETTERS"), "LETTERS.zip");
    EXPECT_EQ(core::proposeArchiveName("c:\\My Files"), "My Files.zip");
}

// Several complaints are set up at once and then cured one at a time, so each step shows which
// check comes first: file specification, then comment file, then archive name.
TEST(BackupChecks, OrderAndConditions) {
    BackupInputs in = plain();
    EXPECT_EQ(core::checkBackupInputs(in), core::BackupCheck::Ok);
    in.fileSpec.clear();
    // Stays wrong to the end of the sequence, yet is reported only once the two earlier complaints
    // are gone.
    in.archiveName = "*.ZIP";
    EXPECT_EQ(core::checkBackupInputs(in), core::BackupCheck::NoFileSpec);
    in.multipleFiles = true;   // an empty specification is fine with a list file
    in.commentChecked = true;
    EXPECT_EQ(core::checkBackupInputs(in), core::BackupCheck::NoCommentFile);
    in.commentFile = "c:\\c.txt";
    EXPECT_EQ(core::checkBackupInputs(in), core::BackupCheck::BadArchiveName);

    // The comment file is asked for even when multi-disk keeps the comment out.
    BackupInputs md = plain();
    md.archiveDrive = "a:"; md.multiDiskChecked = true; md.multiDiskEnabled = true;
    md.commentChecked = true;
    EXPECT_EQ(core::checkBackupInputs(md), core::BackupCheck::NoCommentFile);
}

// --- list file ---------------------------------------------------------------------------------

TEST(BackupListFile, NamesOnlyAndFullPath) {
    BackupInputs in = plain();
    in.multipleFiles = true;
    in.fileSpec.clear();
    // The listed directory is also the source directory and there are no further files, so bare
    // names are enough for the archiver to find them.
    in.fileListDir = "d:\\DOCS";
    in.sourceDir = "d:\\DOCS";
    in.fileEntries = {"a.txt", "b.txt", "-m.txt", "c d.txt"};
    // Runs parallel to fileEntries by index: the false in second place keeps b.txt out of the
    // list.
    in.fileSelected = {true, false, true, true};
    EXPECT_EQ(core::backupListFileMode(in), core::ListFileMode::NamesOnly);
    EXPECT_EQ(core::backupListLines(in), (QStringList{"a.txt", "-m.txt", "c d.txt"}));

    // One name from elsewhere switches the whole list to full paths, the panel's own entries
    // included. Entries of moreFiles are taken as they stand, wildcards too.
    in.moreFiles = {"c:\\x\\*.doc"};
    EXPECT_EQ(core::backupListFileMode(in), core::ListFileMode::FullPath);
    EXPECT_EQ(core::backupListLines(in),
              (QStringList{"d:\\DOCS\\a.txt", "d:\\DOCS\\-m.txt", "d:\\DOCS\\c d.txt", "c:\\x\\*.doc"}));

    // A specification in the field goes after the entries; an empty "More files" entry gives an
    // empty line.
    in.fileSpec = "*.ini";
    // Moving the source directory away from fileListDir shows which is used where: the selected
    // entries keep d:\DOCS, while the specification goes under the source directory as d:\*.ini,
    // with no second backslash after the root.
    in.sourceDir = "d:\\";
    in.moreFiles = {"", "c:\\y.txt"};
    EXPECT_EQ(core::backupListLines(in),
              (QStringList{"d:\\DOCS\\a.txt", "d:\\DOCS\\-m.txt", "d:\\DOCS\\c d.txt", "d:\\*.ini", "",
                           "c:\\y.txt"}));
    // Each line is closed by CR LF, the last one too, an empty entry becomes a bare CR LF, and the
    // text is written as UTF-8.
    EXPECT_EQ(core::backupListFileContents({"a", "", "\xC3\xA9"}), QByteArray("a\r\n\r\n\xC3\xA9\r\n"));
}

TEST(BackupListFile, WrittenToDriveC) {
    testsupport::TempPrefix prefix;
    core::ResetProgramState();
    // The old text is longer than the ten bytes written next, so a file that was overwritten
    // without being truncated would keep a tail and fail the comparison.
    prefix.writeFile("drive_c/tvn.tmp", "old contents that are longer\r\n");
    ASSERT_TRUE(core::writeBackupListFile({"one", "two"}));
    std::ifstream f(prefix.driveC() / "tvn.tmp", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(all, "one\r\ntwo\r\n");
    // Writing the file also records its DOS name in the program state.
    EXPECT_EQ(core::G().listFileName, "c:\\tvn.tmp");
}

// --- status table ------------------------------------------------------------------------------

TEST(BackupStatus, EveryRowAndOneOutside) {
    // Codes 2 and 3, 4 and 11, and 21 and 22 share a text. 13 and 256 have no entry of their own
    // and get the general message. The texts are compared character for character, so a change of
    // wording in the program has to be made here as well.
    const struct { int code; const char* text; int style; } rows[] = {
        {1, "Can not create B.ZIP\rThe disk might be write protected.", 0},
        {2, "Error in ZIP file. Use Zelkora!", 48},
        {3, "Error in ZIP file. Use Zelkora!", 48},
        {4, "Insufficient memory!", 64},
        {11, "Insufficient memory!", 64},
        {12, "Nothing to do!", 64},
        {14, "Disk full!", 48},
        {15, "ZIP file is read-only!", 48},
        {17, "To many files in ZIP file!", 64},
        {18, "Could not open ZIP file!", 48},
        {21, "Not enough memory, or too many files in ZIP-archive.\rFurther information: TOLVANE.HLP -Limitations of Tolvane", 48},
        {22, "Not enough memory, or too many files in ZIP-archive.\rFurther information: TOLVANE.HLP -Limitations of Tolvane", 48},
        {255, "Interrupted by user!", 64},
        {345, "Could not find PKZIP.EXE. Configure program.", 64},
        {13, "An error occured!", 48},
        {256, "An error occured!", 48},
    };
    core::ResetProgramState();
    for (const auto& r : rows) {
        // A new script for each row: one OK is queued and exactly one box must have appeared.
        testsupport::ScriptedMessageBoxes boxes;
        boxes.expect(plat::IDOK);
        // The presentation is built with the archive's name, which turns up in the text for code
        // 1.
        core::PresentOutcome({core::JobOutcome::Kind::Done, r.code}, core::backupPresentation("B.ZIP"));
        ASSERT_EQ(boxes.boxes().size(), 1u) << r.code;
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), r.text) << r.code;
        EXPECT_EQ(boxes.boxes()[0].style, r.style) << r.code;
        EXPECT_EQ(boxes.boxes()[0].title, "Tolvane") << r.code;
    }
    // Code 0 is success and shows nothing, so no answer is queued.
    testsupport::ScriptedMessageBoxes none;
    core::PresentOutcome({core::JobOutcome::Kind::Done, 0}, core::backupPresentation("B.ZIP"));
    EXPECT_TRUE(none.boxes().empty());
}

// --- clean-up questions ------------------------------------------------------------------------

TEST(BackupCleanup, AskedOnlyWhereTheyApply) {
    BackupInputs in = plain();
    {
        testsupport::ScriptedMessageBoxes boxes;   // nothing to ask
        core::BackupCleanup c = core::askBackupCleanup(in);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_FALSE(c.clearMoreFiles || c.clearPassword || c.clearDeleteAfter);
    }
    in.moreFiles = {"c:\\a"};
    in.password = "x";             // only the second field counts
    in.passwordRepeat = "x";
    in.deleteAfterChecked = true;
    testsupport::ScriptedMessageBoxes boxes;
    // The answers are used up in the order the questions appear: more files, password, delete
    // option. The No in the middle proves that each answer reaches its own flag.
    boxes.expect(plat::IDYES);
    boxes.expect(plat::IDNO);
    boxes.expect(plat::IDYES);
    core::BackupCleanup c = core::askBackupCleanup(in);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text, "Clear \"More files\" filelist?");
    EXPECT_EQ(boxes.boxes()[1].text, "Clear password?");
    // The literal is split after \xA8 because a hex escape takes in as many hex digits as follow,
    // and the D and e of "Delete" are hex digits.
    EXPECT_EQ(boxes.boxes()[2].text, QString::fromUtf8("Reset option: \xC2\xA8" "Delete files after backup\xC2\xA8 "));
    for (const auto& b : boxes.boxes()) EXPECT_EQ(b.style, 36);
    EXPECT_TRUE(c.clearMoreFiles);
    EXPECT_FALSE(c.clearPassword);
    EXPECT_TRUE(c.clearDeleteAfter);

    BackupInputs p = plain();
    p.password = "x";              // first field only: no question
    testsupport::ScriptedMessageBoxes quiet;
    core::askBackupCleanup(p);
    EXPECT_TRUE(quiet.boxes().empty());
}

// --- a real job through TVNDEXIN ---------------------------------------------------------------

class BackupJobRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path stub = plat::binDir() / "tvn_fake_archiver";
        if (!fs::exists(plat::binDir() / "tvndexin") || !fs::exists(stub))
            GTEST_SKIP() << "tvndexin or the stub is not built";
        prefix_ = std::make_unique<testsupport::TempPrefix>();
        core::ResetProgramState();
        core::InitStartupState();
        prefix_->writeFile("drive_c/windows/tvndexin.pif", "window=none\n");
        core::G().settings.pkzipDir = QString::fromStdString(prefix_->useFakeArchiver({"pkzip.exe"}));
        fs::create_directories(prefix_->driveC() / "src");
        prefix_->writeFile("drive_c/src/a.txt", "a");
    }
    void TearDown() override { prefix_.reset(); }   // the prefix clears TVN_FAKE_*
    std::string logText() const { return prefix_->fakeLog(); }
    BackupInputs inputs() const {
        BackupInputs in = plain();
        // Both directories are the same, so a list file written from these inputs holds bare
        // names.
        in.sourceDir = in.fileListDir = "c:\\src";
        return in;
    }
    std::unique_ptr<testsupport::TempPrefix> prefix_;
};

TEST_F(BackupJobRun, StatusComesBackAndIsReported) {
    for (int code : {0, 1, 14, 18}) {
        setenv("TVN_FAKE_EXIT", std::to_string(code).c_str(), 1);
        testsupport::ScriptedMessageBoxes boxes;
        if (code != 0) boxes.expect(plat::IDOK);
        // Starts at a value that no row expects, so a status that was never filled in is noticed,
        // even for code 0.
        int status = -1;
        EXPECT_EQ(core::runBackupJob(inputs(), &status), core::BackupRunResult::Ran);
        EXPECT_EQ(status, code);
        EXPECT_EQ(boxes.boxes().size(), code == 0 ? 0u : 1u);
        // Only a failed run has a box to index; with code 0 the list is empty.
        if (code == 14) {
            EXPECT_EQ(boxes.boxes()[0].text, "Disk full!");
        }
        // The result file has to be gone after each run, or the next one could find an old status
        // there.
        EXPECT_FALSE(fs::exists(prefix_->driveC() / "tolvane.res"));
        EXPECT_EQ(core::G().jobBusy, 0);
    }
    // The stand-in ran in the source directory with the composed argument string.
    EXPECT_EQ(logText(), " - c:\\BACKUP.ZIP c:*.*");
    // The specification c:*.* names no directory, so it refers to the current directory of C:. The
    // job must have changed to the source directory for PKZIP to find the files.
    EXPECT_EQ(plat::DosWorld::instance().currentDirectory(), "c:\\src");
}

TEST_F(BackupJobRun, CommentReachesStandardInput) {
    setenv("TVN_FAKE_STDIN", "1", 1);
    prefix_->writeFile("drive_c/src/my note.txt", "hello\r\nworld\r\n");
    BackupInputs in = inputs();
    in.commentChecked = true;
    in.commentFile = "c:\\src\\my note.txt";
    in.password = "p w";
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_EQ(core::runBackupJob(in), core::BackupRunResult::Ran);
    // The quotes around the password have lost their backslashes: TVNDEXIN's split has used them
    // up, and what is left is ordinary quoting for the C run-time. The comment follows byte for
    // byte, CR LF included.
    EXPECT_EQ(logText(), " --s\"p w\" -z c:\\BACKUP.ZIP c:*.*\nhello\r\nworld\r\n");
}

TEST_F(BackupJobRun, ListFileModeWritesTheListAndStopsWhenNothingIsSelected) {
    BackupInputs in = inputs();
    in.multipleFiles = true;
    in.fileSpec.clear();
    {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.expect(plat::IDOK);
        EXPECT_EQ(core::runBackupJob(in), core::BackupRunResult::NothingSelected);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "No files selected for backup.");
        EXPECT_EQ(boxes.boxes()[0].style, 64);
        // The refusal has to come before the launch, so the archiver must not have run at all.
        EXPECT_FALSE(prefix_->fakeRan());
    }
    // The entry, its flag and the counter text are set together so that they describe the same
    // selection.
    in.fileEntries = {"a.txt"};
    in.fileSelected = {true};
    in.selectionCounter = "1 files selected.";
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_EQ(core::runBackupJob(in), core::BackupRunResult::Ran);
    EXPECT_EQ(logText(), " -P c:\\BACKUP.ZIP @c:\\tvn.tmp");
    std::ifstream f(prefix_->driveC() / "tvn.tmp", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), {}), "a.txt\r\n");
}

// An unattended run holds the archive: the window's backup says so and starts nothing; once
// the run has ended, the same backup runs.
TEST_F(BackupJobRun, AnArchiveAnUnattendedRunHoldsIsRefusedInPlainWords) {
    {
        // Lower case on purpose: the job composes c:\BACKUP.ZIP, and both spellings must count as
        // the same archive. The lock ends with this block, which is what lets the second backup
        // run.
        core::ArchiveLock batch(QStringLiteral("c:\\backup.zip"));
        ASSERT_EQ(batch.state(), core::ArchiveLock::State::Held);
        testsupport::ScriptedMessageBoxes boxes;
        boxes.expect(plat::IDOK);
        EXPECT_EQ(core::runBackupJob(inputs()), core::BackupRunResult::ArchiveInUse);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text,
                  "c:\\BACKUP.ZIP is in use by another backup or restore (a Tolvane window or "
                  "tolvane --backup/--restore).\rNothing was done; try again when it has finished.");
        EXPECT_EQ(boxes.boxes()[0].style, 48);
        EXPECT_EQ(logText(), "");   // PKZIP never ran
    }
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_EQ(core::runBackupJob(inputs()), core::BackupRunResult::Ran);
    EXPECT_EQ(logText(), " - c:\\BACKUP.ZIP c:*.*");
}

TEST_F(BackupJobRun, MissingTvndexinIsTheStartFailure) {
    // With the helper gone the launch itself fails, so there is no status to look up and a message
    // of its own appears.
    fs::remove(prefix_->driveC() / "tolvane" / "tvndexin.exe");
    testsupport::ScriptedMessageBoxes boxes;
    boxes.expect(plat::IDOK);
    EXPECT_EQ(core::runBackupJob(inputs()), core::BackupRunResult::StartFailed);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Not enough memory, or TVNDEXIN.EXE is missing!");
    // The busy count must return to 0 on the failure path too, as it does after a completed run.
    EXPECT_EQ(core::G().jobBusy, 0);
}

}  // namespace
