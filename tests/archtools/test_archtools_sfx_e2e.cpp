// "ZIP => EXE" and "Zelkora" with the real stand-ins ZIP2EXE, PKZIPFIX and PKUNZIP through
// TVNDEXIN, on small archives made here by Info-ZIP's zip: the results checked on disk, by
// running the self-extractors and by the dialog's own test.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../dosprogs/e2e_support.h"
#include "core/state.h"
#include "platform/prefix.h"
#include "two_panel_fixture.h"

using namespace archtools;
using testsupport::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

// Checks both dialogs by driving their widgets, then looking at the message boxes and at the files
// left in c:\out and c:\arch. The fixture packs kTextA and kTextB into good.zip and enc.zip before
// each test, and kBoth holds the same texts for comparing with what comes out. A test registers
// its answers to message boxes first, opens a dialog, picks a file in File1, adjusts Text2 if
// needed and then clicks. The order matters, because a pick proposes a target name in Text2 and a
// click shows its boxes before it returns.
const std::string kTextA(3000, 'a');
// Distinct numbers keep this text from shrinking to almost nothing, so b.txt has enough compressed
// data to be damaged and cut at fixed offsets. i = 1 gives 7919, and i = 2 gives 15838 % 10007 =
// 5831. The largest product, 3999 * 7919, still fits a 32-bit int.
const std::string kTextB = [] {
    std::string s;
    for (int i = 0; i < 4000; ++i) s += std::to_string(i * 7919 % 10007) + " ";
    return s;
}();

// Reads in binary, so zero bytes and line ends arrive unchanged. A path that can't be opened gives
// an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the content is on disk when the function returns.
void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

class SfxEndToEnd : public archtest::TwoPanelTest {
protected:
    void SetUp() override {
        // A skip here leaves before the base set-up has run. TearDown still follows, and copes
        // because its pointers are then all null.
        for (const char* p : {"pkunzip", "pkzipfix", "zip2exe"})
            if (!fs::exists(plat::binDir() / p)) GTEST_SKIP() << "stand-in " << p << " not built";
        TwoPanelTest::SetUp();
        const QString bin = QStringLiteral("c:\\");   // where the prefix puts the stand-ins
        core::G().settings.zip2exeDir = bin;
        core::G().settings.pkzipfixDir = bin;
        core::G().settings.pkunzipDir = bin;
        prefix->mkdir("c:\\arch");
        prefix->mkdir("c:\\out");
        const fs::path work = prefix->root() / "work";
        fs::create_directories(work);
        spit(work / "a.txt", kTextA);
        spit(work / "b.txt", kTextB);
        // -X leaves out the extra attributes, so a member's data follows directly after its name
        // in the local header; the damage test counts its offsets from there. The order of the
        // names is also the order of the members, a.txt before b.txt.
        zip({"-q", "-X", host("c:\\arch\\good.zip"), "a.txt", "b.txt"});
        zip({"-q", "-X", "-P", "secret", host("c:\\arch\\enc.zip"), "a.txt", "b.txt"});
    }

    // Translates the directory through the prefix and appends the file name as it stands, since
    // the file may have yet to be made. In "c:\arch\good.zip" the last backslash is at index 7, so
    // "c:\arch" is translated and "good.zip" is added. The path must contain a backslash.
    QString host(const std::string& dos) {
        return QString::fromStdString((prefix->host(dos.substr(0, dos.rfind('\\'))) /
                                       dos.substr(dos.rfind('\\') + 1)).string());
    }
    // Runs in the work directory, so that the members are stored under bare names. A failed
    // assertion leaves just this helper, but being fatal during SetUp it also keeps the test body
    // from running.
    void zip(const QStringList& args) {
        int rc = -1;
        archtest::run("zip", args, &rc, QString::fromStdString((prefix->root() / "work").string()));
        ASSERT_EQ(rc, 0);
    }
    // The members a self-extractor writes when it is run in an empty directory.
    std::map<std::string, std::string> runSelfExtractor(const fs::path& program) {
        // Emptied before each run, so files of an earlier extractor can't stand in for missing
        // ones. Whatever lies here afterwards goes into the map, and a surplus file breaks the
        // comparison with kBoth just as a missing one does.
        const fs::path dir = prefix->root() / "unpacked";
        fs::remove_all(dir);
        fs::create_directories(dir);
        int rc = -1;
        archtest::run(QString::fromStdString(program.string()), {"-q"}, &rc,
                      QString::fromStdString(dir.string()));
        EXPECT_EQ(rc, 0) << program;
        std::map<std::string, std::string> files;   // name -> content
        for (const auto& e : fs::directory_iterator(dir))
            files[e.path().filename().string()] = slurp(e.path());
        return files;
    }
    // The dialog's "&Test file" on a file of c:\out; the one box it shows.
    QString testInZelkora(const QString& name, const QString& dir = "c:\\out") {
        // A recorder of its own separates the boxes of this click from those the calling test is
        // checking. Should more than one appear, the "|" between their texts makes the comparison
        // with okText fail.
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        Zipfix* f = openZipfix(dir, dir);
        EXPECT_TRUE(pick(f->File1, name)) << name.toStdString();
        f->testClicked();
        // Deleting the dialog also clears the fixture's QPointer to it, so TearDown doesn't delete
        // it a second time.
        delete f;
        return boxes.texts().join("|");
    }
    QString okText(const QString& dir, const QString& name) {
        return dir + "\\" + name + " is OK!";
    }

    const std::map<std::string, std::string> kBoth{{"a.txt", kTextA}, {"b.txt", kTextB}};
};

// ---- ZIP => EXE -----------------------------------------------------------------------------

TEST_F(SfxEndToEnd, ZipToExeWithTheDefaultName) {
    // No answer is registered, because a conversion that goes well shows no box at all.
    ScriptedMessageBoxes boxes;
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "good.zip"));
    EXPECT_EQ(f->Text2->text(), "good.exe");
    f->runClicked();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    const fs::path exe = prefix->host("c:\\out\\good.exe");
    ASSERT_TRUE(fs::exists(exe));
    EXPECT_TRUE(pick(f->File2, "good.exe"));   // the lists were re-read
    EXPECT_EQ(runSelfExtractor(exe), kBoth);
    EXPECT_EQ(testInZelkora("good.exe"), okText("c:\\out", "good.exe"));
}

TEST_F(SfxEndToEnd, ZipToExeWithAnotherName) {
    ScriptedMessageBoxes boxes;
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "good.zip"));
    // Has to follow the pick, which writes its own proposal, good.exe, into Text2.
    f->Text2->setText("mine.exe");
    f->runClicked();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    // The name derived from the archive must not be left beside the one that was asked for.
    EXPECT_FALSE(prefix->exists("c:\\out\\good.exe"));
    ASSERT_TRUE(prefix->exists("c:\\out\\mine.exe"));
    EXPECT_EQ(runSelfExtractor(prefix->host("c:\\out\\mine.exe")), kBoth);
}

// The question names good.exe, the base name of the archive, although Text2 asks for other.exe.
// Cancel must therefore leave good.exe with its old bytes and create no other.exe either.
TEST_F(SfxEndToEnd, AnExistingBaseNameIsProtectedByTheQuestion) {
    prefix->write("c:\\out\\good.exe", "my own program");
    ScriptedMessageBoxes boxes;
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "good.zip"));
    f->Text2->setText("other.exe");
    boxes.expect(plat::IDCANCEL);
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite good.exe"});
    EXPECT_EQ(prefix->read("c:\\out\\good.exe"), "my own program");
    EXPECT_FALSE(prefix->exists("c:\\out\\other.exe"));
}

TEST_F(SfxEndToEnd, AConfirmedOverwriteReplacesTheFile) {
    prefix->write("c:\\out\\other.exe", "old");
    ScriptedMessageBoxes boxes;
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "good.zip"));
    // Choosing an existing file in the destination list makes it the target without typing in
    // Text2. As good.exe doesn't exist here, the one question is about other.exe.
    ASSERT_TRUE(pick(f->File2, "other.exe"));
    boxes.expect(plat::IDOK);
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite other.exe"});
    EXPECT_FALSE(prefix->exists("c:\\out\\good.exe"));
    EXPECT_EQ(runSelfExtractor(prefix->host("c:\\out\\other.exe")), kBoth);
}

// ---- EXE => ZIP -----------------------------------------------------------------------------

TEST_F(SfxEndToEnd, ExeToZipOfOurOwnSelfExtractor) {
    ScriptedMessageBoxes boxes;
    // Source and destination are the same directory, so the new good.exe turns up in File1 and can
    // be converted back with the same dialog.
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\arch");
    ASSERT_TRUE(pick(f->File1, "good.zip"));
    f->runClicked();
    ASSERT_TRUE(prefix->exists("c:\\arch\\good.exe"));
    // Switches the direction before the pick, so that the proposed name ends in .zip and not in
    // .exe.
    f->Option3D2->setValue(true);
    ASSERT_TRUE(pick(f->File1, "good.exe"));
    EXPECT_EQ(f->Text2->text(), "good.zip");
    // In one directory: the original archive is asked about, and kept under another name.
    f->Text2->setText("back.zip");
    boxes.expect(plat::IDOK);
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite good.zip"});
    ASSERT_TRUE(prefix->exists("c:\\arch\\back.zip"));
    // These four bytes open a ZIP local file header. Finding them at offset 0 shows that the
    // extractor program in front of the archive is gone.
    EXPECT_EQ(prefix->read("c:\\arch\\back.zip").substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(testInZelkora("back.zip", "c:\\arch"), okText("c:\\arch", "back.zip"));
}

// An archive records its offsets from its own first byte. With a stub of N bytes in front, the
// first member recorded at 0 really lies at N, so both the conversion and the test have to allow
// for that shift.
TEST_F(SfxEndToEnd, ExeToZipOfAStubPrefixedSelfExtractor) {
    // The stub simply put in front of the archive, the offsets left as they were.
    spit(prefix->host("c:\\arch\\pre.exe"),
         slurp("/usr/bin/unzipsfx") + slurp(prefix->host("c:\\arch\\good.zip")));
    ScriptedMessageBoxes boxes;
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    f->Option3D2->setValue(true);
    ASSERT_TRUE(pick(f->File1, "pre.exe"));
    f->runClicked();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    ASSERT_TRUE(prefix->exists("c:\\out\\pre.zip"));
    EXPECT_EQ(testInZelkora("pre.zip"), okText("c:\\out", "pre.zip"));
    // Its members all test OK: the program in front of them is no error.
    EXPECT_EQ(testInZelkora("pre.exe", "c:\\arch"), okText("c:\\arch", "pre.exe"));
}

TEST_F(SfxEndToEnd, NotAZip) {
    // The .zip name is enough to get the file into the list; its content is looked at when the
    // conversion runs.
    prefix->write("c:\\arch\\junk.zip", "this is no archive at all\n");
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "junk.zip"));
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Error in .ZIP file, use Zelkora!\rMaybe not a ZIP file."});
    EXPECT_FALSE(prefix->exists("c:\\out\\junk.exe"));

}

TEST_F(SfxEndToEnd, ReadOnlyDestination) {
    const dosprogs_test::WriteProtectedDir locked(prefix->host("c:\\locked"));
    // Where the directory can't be write-protected the test would prove nothing, so it is skipped
    // with the reason.
    if (!locked.ok()) GTEST_SKIP() << locked.error();
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\locked");
    ASSERT_TRUE(pick(f->File1, "good.zip"));
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"ZIP file is read-only!"});
    // Nothing half-written may remain either.
    EXPECT_TRUE(fs::is_empty(prefix->host("c:\\locked")));
}

// ---- Zelkora --------------------------------------------------------------------------------

struct FixCase {
    std::string file;          // in c:\arch
    QString fixBox;            // the message of "&Fix file"
    QString testBox;           // the message of "&Test file" on the source
    std::vector<std::string> kept;   // members of the repaired file; none: no output
};

TEST_F(SfxEndToEnd, FixAndTestEachKindOfArchive) {
    const std::string good = slurp(prefix->host("c:\\arch\\good.zip"));
    // b.txt's data damaged in the middle; the archive cut short inside b.txt.
    const std::size_t bData = good.find("b.txt") + 5;
    std::string corrupted = good;
    // XOR with a value other than zero changes each of the 60 bytes, while lengths, headers and
    // directory stay as they were. Just b.txt is spoiled, which is why its row keeps a.txt.
    for (std::size_t i = bData + 200; i < bData + 260; ++i) corrupted[i] = char(corrupted[i] ^ 0x5A);
    spit(prefix->host("c:\\arch\\bad.zip"), corrupted);
    // Keeps 300 bytes of b.txt's data and loses the central directory with the rest. a.txt lies
    // wholly before the cut and can still be recovered.
    spit(prefix->host("c:\\arch\\cut.zip"), good.substr(0, bData + 300));
    prefix->write("c:\\arch\\junk.zip", "this is no archive at all\n");
    // Has to exist for the pick to find it in the list; the loop removes it between the pick and
    // the click.
    prefix->write("c:\\arch\\gone.zip", "x");
    spit(prefix->host("c:\\arch\\pad.zip"), std::string(100, '#') + good);   // bytes in front

    const QString error = QStringLiteral("Error in c:\\arch\\%1. Use Zelkora!");
    const FixCase cases[] = {
        {"good.zip", "Done!", okText("c:\\arch", "good.zip"), {"a.txt", "b.txt"}},
        {"bad.zip", "Done!", error.arg("bad.zip"), {"a.txt"}},
        {"cut.zip", "Done!", "Unexpected EOF in ZIP file!", {"a.txt"}},
        {"junk.zip", "JUNK.ZIP:\rNo files found to fix.\rFile is most likely not a ZIP file",
         "Not a ZIP file, or ZIP-file may be password-protected.", {}},
        {"enc.zip", "Done!", "Not a ZIP file, or ZIP-file may be password-protected.", {"a.txt", "b.txt"}},
        {"gone.zip", "Could not open ZIP file!", "File not found!", {}},
        {"pad.zip", "Done!", okText("c:\\arch", "pad.zip"), {"a.txt", "b.txt"}},
    };
    for (const FixCase& c : cases) {
        SCOPED_TRACE(c.file);
        // New for each case, so that index 0 is the Fix box and index 1 the Test box.
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        Zipfix* f = openZipfix("c:\\arch", "c:\\out");
        ASSERT_TRUE(pick(f->File1, QString::fromStdString(c.file)));
        // Text2 holds the proposed output name once the pick is made, as good-fix.zip for
        // good.zip.
        const QString target = f->Text2->text();
        if (c.file == "gone.zip") fs::remove(prefix->host("c:\\arch\\gone.zip"));
        f->fixClicked();
        f->testClicked();
        // Must stop the test when it fails, since the next lines index both boxes.
        ASSERT_EQ(boxes.boxes().size(), 2u) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.boxes()[0].text, c.fixBox);
        EXPECT_EQ(boxes.boxes()[1].text, c.testBox);
        // The working name of a repair. If it stayed behind, the next case would be asked about
        // overwriting it and show a box too many.
        EXPECT_FALSE(prefix->exists("c:\\out\\pkfixed.zip"));
        const std::string out = "c:\\out\\" + target.toStdString();
        if (c.kept.empty()) {
            EXPECT_FALSE(prefix->exists(out));
        } else {
            ASSERT_TRUE(prefix->exists(out));
            int rc = -1;
            // With -1 zipinfo prints one member name per line and nothing else, so the lines
            // compare directly with kept.
            std::istringstream names(archtest::run("zipinfo", {"-1", QString::fromStdString(prefix->host(out).string())}, &rc));
            std::vector<std::string> got;
            for (std::string l; std::getline(names, l);) got.push_back(l);
            EXPECT_EQ(got, c.kept);
            // A ZIP is repaired into a plain ZIP: nothing stays in front of it.
            EXPECT_EQ(prefix->read(out).substr(0, 4), std::string("PK\x03\x04", 4));
            // The repaired archive is still encrypted, and Test answers that with the password
            // message, as in the enc.zip row.
            if (c.file != "enc.zip") {
                EXPECT_EQ(testInZelkora(target), okText("c:\\out", target));
            }
            fs::remove(prefix->host(out));
        }
        // testInZelkora has reused the fixture's one Zipfix slot in the meantime, so TearDown
        // wouldn't find this dialog.
        delete f;
    }
}

TEST_F(SfxEndToEnd, FixOfASelfExtractorKeepsItRunnable) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    Zip2exe* z = openZip2exe("c:\\arch", "c:\\arch");
    ASSERT_TRUE(pick(z->File1, "good.zip"));
    z->runClicked();
    ASSERT_TRUE(prefix->exists("c:\\arch\\good.exe"));
    EXPECT_EQ(testInZelkora("good.exe", "c:\\arch"), okText("c:\\arch", "good.exe"));

    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "good.exe"));
    EXPECT_EQ(f->Text2->text(), "good-fix.exe");
    // Drops what was recorded so far, so the next comparison sees the boxes of the fix alone.
    boxes.clear();
    f->fixClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Done!"});
    ASSERT_TRUE(prefix->exists("c:\\out\\good-fix.exe"));
    // Unlike a repaired ZIP, a repaired EXE must keep its program in front, and running it proves
    // that.
    EXPECT_EQ(runSelfExtractor(prefix->host("c:\\out\\good-fix.exe")), kBoth);
    EXPECT_EQ(testInZelkora("good-fix.exe"), okText("c:\\out", "good-fix.exe"));
}

TEST_F(SfxEndToEnd, FixOverAnExistingFileOnlyWhenConfirmed) {
    prefix->write("c:\\out\\good-fix.zip", "older repair");
    ScriptedMessageBoxes boxes;
    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "good.zip"));
    // Not chosen in the list, the file is still asked about; Cancel keeps it and runs nothing.
    boxes.expect(plat::IDCANCEL);
    f->fixClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite good-fix.zip"});
    EXPECT_EQ(boxes.boxes()[0].style, 17);
    EXPECT_EQ(prefix->read("c:\\out\\good-fix.zip"), "older repair");
    EXPECT_FALSE(prefix->exists("c:\\out\\pkfixed.zip"));
    // OK: replaced by this run's output.
    boxes.clear();
    // One answer for the question and one for the closing "Done!" box.
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    f->fixClicked();
    EXPECT_EQ(boxes.texts(), (QStringList{"Overwrite good-fix.zip", "Done!"}));
    EXPECT_NE(prefix->read("c:\\out\\good-fix.zip"), "older repair");
    EXPECT_FALSE(prefix->exists("c:\\out\\pkfixed.zip"));
    EXPECT_EQ(testInZelkora("good-fix.zip"), okText("c:\\out", "good-fix.zip"));
    // Chosen in the list, with a "pkfixed.zip" left from before: each asked once.
    prefix->write("c:\\out\\good-fix.zip", "older repair");
    prefix->write("c:\\out\\pkfixed.zip", "left from before");
    ASSERT_TRUE(pick(f->File2, "good-fix.zip"));
    boxes.clear();
    // Three answers, in the order of the boxes: the target, the leftover working file, then
    // "Done!".
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    f->fixClicked();
    EXPECT_EQ(boxes.texts(), (QStringList{"Overwrite good-fix.zip", "Overwrite pkfixed.zip", "Done!"}));
    EXPECT_NE(prefix->read("c:\\out\\good-fix.zip"), "older repair");
    EXPECT_FALSE(prefix->exists("c:\\out\\pkfixed.zip"));
}

}  // namespace
