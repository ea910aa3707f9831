// The file manager's pure rules: which viewer shows a file or a member, the trailing dot, the
// selection totals' text, the viewing jobs' command lines byte for byte, what "Run file" makes
// of a file, and which files the viewer stand-ins never hand to the desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/jobs.h"
#include "core/state.h"
#include "dosprogs/winprogs.h"
#include "filemgr/file_manager.h"
#include "filemgr/run_file.h"
#include "core/zipjobs.h"
#include "filemgr/viewers.h"

using namespace filemgr;
namespace fs = std::filesystem;

namespace {

core::Settings viewersWith(const QString& selfViewer, const QString& selfExt) {
    core::Settings s;
    s.viewers[4] = "other.exe";
    s.viewers[0] = "txtview.exe";
    s.viewers[7] = selfViewer;
    s.viewers[8] = selfExt;
    return s;
}

}  // namespace

TEST(ChooseViewer, TheTableByTheLastThreeCharacters) {
    const core::Settings initial;
    struct Case { const char* file; const char* viewer; };
    for (const Case c : {Case{.file = "c:\\pic.bmp", .viewer = "PBrush.exe"},
                         Case{.file = "c:\\song.mid", .viewer = "Mplayer.exe"},
                         Case{.file = "c:\\help.hlp", .viewer = "Winhelp.exe"},
                         Case{.file = "c:\\main.c", .viewer = "Notepad.exe"},
                         Case{.file = "c:\\letter.dok", .viewer = "Notepad.exe"}})
        EXPECT_EQ(ChooseViewer(c.file, initial), c.viewer) << c.file;

    struct SelfCase { const char* ext; const char* file; const char* viewer; };
    // The rows pin the precedence: an own extension TXT beats the TXT slot (edit.exe, not
    // txtview.exe), but an own WAV loses to Mplayer.exe. With C as the own extension "c:\main.c"
    // matches, while "c:\abc" does not although it ends in c, since no dot stands before that
    // letter; it falls through to slot 4.
    for (const SelfCase c : {
             SelfCase{.ext = "LST", .file = "c:\\out.lst", .viewer = "edit.exe"},
             SelfCase{.ext = "TXT", .file = "c:\\a.txt", .viewer = "edit.exe"},       // overrides TXT
             SelfCase{.ext = "WAV", .file = "c:\\a.wav", .viewer = "Mplayer.exe"},    // AVI row wins
             SelfCase{.ext = "C", .file = "c:\\main.c", .viewer = "edit.exe"},        // one letter
             SelfCase{.ext = "PL", .file = "c:\\x.pl", .viewer = "edit.exe"},         // two letters
             SelfCase{.ext = "C", .file = "c:\\abc", .viewer = "other.exe"},          // no extension
         })
        EXPECT_EQ(ChooseViewer(c.file, viewersWith("edit.exe", c.ext)), c.viewer) << c.file;
}

TEST(ChooseViewer, MembersInUpperCaseAndProgramsRun) {
    const core::Settings s = viewersWith("edit.exe", "PL");
    struct Case { const char* member; const char* caption; };
    // Case and the directory part make no difference: "DOCS/README.TXT" gets slot 0. Programs give
    // the caption "Run file" in place of a viewer's name.
    for (const Case c : {Case{.member = "DOCS/README.TXT", .caption = "txtview.exe"},
                         Case{.member = "SETUP.EXE", .caption = "Run file"},
                         Case{.member = "tool.com", .caption = "Run file"},
                         Case{.member = "x.pl", .caption = "edit.exe"},
                         Case{.member = "image.gif", .caption = "Notepad.exe"},
                         Case{.member = "a.zz", .caption = "other.exe"}})
        EXPECT_EQ(ChooseMemberViewer(c.member, s), c.caption) << c.member;
}

TEST(TrailingDot, OnlyNamesWithoutAnExtension) {
    struct Case { const char* name; const char* passed; };
    // What counts is the dot's distance from the end: in "a.txt" it is the fourth character from
    // the end and the name stays as it is, in "a.html" it is the fifth and a dot is added. The dot
    // in "dir.x" belongs to the directory and does not count for "readme".
    for (const Case c : {Case{.name = "readme", .passed = "readme."},
                         Case{.name = "a.c", .passed = "a.c"},
                         Case{.name = "a.cc", .passed = "a.cc"},
                         Case{.name = "a.txt", .passed = "a.txt"},
                         Case{.name = "a.html", .passed = "a.html."},
                         Case{.name = "c:\\dir.x\\readme", .passed = "c:\\dir.x\\readme."}})
        EXPECT_EQ(WithTrailingDot(c.name), c.passed) << c.name;
}

TEST(SelectedSize, BytesKilobytesMegabytesAndSixtyFourBits) {
    // The locale is passed in, so the expected separators do not depend on the machine. Units step
    // by 1000, not 1024: 999 is still in bytes, 1000 is already 1.00 kb.
    const QLocale c = QLocale::c();
    QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(SelectedSizeText(999, c), "999 bytes selected");
    EXPECT_EQ(SelectedSizeText(1000, c), "1.00 kb selected");
    EXPECT_EQ(SelectedSizeText(1100, c), "1.10 kb selected");
    EXPECT_EQ(SelectedSizeText(1000000, c), "1.00 Mb selected");
    EXPECT_EQ(SelectedSizeText(5000000000LL, en), "5,000.00 Mb selected");
    EXPECT_EQ(SelectedSizeText(0, c), "0 bytes selected");
}

TEST(ViewJobs, CommandLinesByteForByte) {
    // The command lines are built from global state, so it is reset before the directories are set
    // and again at the end. The checks between are non-fatal, so the last reset runs even after a
    // mismatch.
    core::ResetProgramState();
    core::G().programDir = "c:\\tolvane\\";
    core::G().settings.pkunzipDir = "c:\\pk\\";
    // "c:\data" comes without its closing backslash and one is put in before the archive name; the
    // next case passes a directory that already has one and gets no second.
    EXPECT_EQ(core::TvndexinCommandLine(core::viewListingJob("c:\\data", "a.zip", core::ListedBy::MainWindow)),
              "c:\\tolvane\\tvndexin c:\\pk\\pkunzip \"c:\\data\\a.zip -@c:\\tvn.tmp\" c:\\tolvane.res");
    // The whole PKUNZIP tail is one quoted argument, so the quotes a blank makes necessary inside
    // it are escaped. The two callers also differ in the case of the list file's name.
    EXPECT_EQ(core::TvndexinCommandLine(core::viewListingJob("c:\\my dir\\", "b c.zip", core::ListedBy::FileManager)),
              "c:\\tolvane\\tvndexin c:\\pk\\pkunzip \"\\\"c:\\my dir\\b c.zip\\\" -@c:\\TvN.tmp\" "
              "c:\\tolvane.res");
    // An empty password leaves out the -s switch and its leading blank. No blank stands between
    // the closing quote and the result file here, unlike in the listing command.
    EXPECT_EQ(core::TvndexinCommandLine(core::viewExtractJob("c:\\data\\", "a.zip", "docs/readme", "")),
              "c:\\tolvane\\tvndexin c:\\pk\\pkunzip \"c:\\data\\a.zip docs/readme "
              "c:\\tvntmp\xC2\xA3#\"c:\\tolvane.res");
    EXPECT_EQ(core::TvndexinCommandLine(core::viewExtractJob("c:\\data", "a.zip", "with blank.txt", "se same")),
              "c:\\tolvane\\tvndexin c:\\pk\\pkunzip \" -s\\\"se same\\\" c:\\data\\a.zip "
              "\\\"with blank.txt\\\" c:\\tvntmp\xC2\xA3#\"c:\\tolvane.res");
    core::ResetProgramState();
}

TEST(ViewerCommand, PathsWithBlanksAreQuotedForForeignPrograms) {
    EXPECT_EQ(ViewerCommandLine("Notepad.exe", "c:\\a.txt"), "Notepad.exe c:\\a.txt");
    // The blank brings the quotes, and the closing dot of the name stays inside them.
    EXPECT_EQ(ViewerCommandLine("Notepad.exe", "c:\\my dir\\a b."), "Notepad.exe \"c:\\my dir\\a b.\"");
    EXPECT_EQ(ProgramCommandLine("c:\\my progs\\run.exe"), "\"c:\\my progs\\run.exe\"");
    EXPECT_EQ(DosBoxCommandLine("c:\\x\\setup", false), "c:\\x\\setup");
    EXPECT_EQ(DosBoxCommandLine("c:\\x y\\setup", true), "xterm -T \"MS-DOS Prompt\" -e \"c:\\x y\\setup\"");
}

class FileKinds : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("filemgr-kinds-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path make(const char* name, const std::string& content, bool exec = false) {
        fs::path p = dir / name;
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // file before the permissions change or a caller reads it.
        std::ofstream(p, std::ios::binary) << content;
        if (exec) fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
        return p;
    }
    fs::path dir;
};

TEST_F(FileKinds, RunFileKnowsDosProgramsFromOursAndFromData) {
    EXPECT_EQ(ClassifyProgram(make("a.exe", "MZ\x90\x00rest").string()), ProgramKind::DosOrWindows);
    // The literal is split because E is a hex digit: unsplit, the escape would run on into the
    // letters of ELF.
    EXPECT_EQ(ClassifyProgram(make("b", "\x7F" "ELF\x02\x01").string()), ProgramKind::Native);
    EXPECT_EQ(ClassifyProgram(make("c.sh", "#!/bin/sh\necho\n").string()), ProgramKind::Native);
    EXPECT_EQ(ClassifyProgram(make("d.txt", "plain").string()), ProgramKind::NotAProgram);
    // A path that cannot be read is an ordinary answer here, not an error to catch.
    EXPECT_EQ(ClassifyProgram((dir / "missing").string()), ProgramKind::NotAProgram);
}

TEST_F(FileKinds, ViewersNeverHandProgramsOrDesktopEntriesToTheDesktop) {
    // One sign is enough: the .desktop name, the first bytes whatever the extension ("s.txt"
    // starts with #!), or the execute bit on plain text ("x.txt").
    EXPECT_TRUE(dosprogs::mustShowAsText(make("app.desktop", "[Desktop Entry]\nExec=touch x\n")));
    EXPECT_TRUE(dosprogs::mustShowAsText(make("s.txt", "#!/bin/sh\n")));
    EXPECT_TRUE(dosprogs::mustShowAsText(make("e", "\x7F" "ELF")));
    EXPECT_TRUE(dosprogs::mustShowAsText(make("w.exe", "MZ")));
    EXPECT_TRUE(dosprogs::mustShowAsText(make("x.txt", "text", true)));
    EXPECT_FALSE(dosprogs::mustShowAsText(make("plain.txt", "just text\n")));
    EXPECT_FALSE(dosprogs::mustShowAsText(make("pic.bmp", "BM....")));
}

TEST_F(FileKinds, BinaryHelpFilesAreKnown) {
    // The length is given because the bytes include a zero, at which a string made from the bare
    // literal would end, after three bytes instead of 8.
    EXPECT_TRUE(dosprogs::isBinaryHelpFile(make("old.hlp", std::string("\x3F\x5F\x03\x00rest", 8))));
    EXPECT_FALSE(dosprogs::isBinaryHelpFile(make("new.hlp", "<html><body>Help</body></html>")));
}
