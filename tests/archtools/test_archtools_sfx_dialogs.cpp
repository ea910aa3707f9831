// "ZIP => EXE" and "Zelkora" driven by the recording stand-in archiver: the command lines byte
// for byte, every row of the three exit tables, the name checks, the overwrite questions, the
// busy flag, the delete buttons and the close.
#include <sys/stat.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "core/zipjobs.h"
#include "core/state.h"
#include "platform/dospath.h"
#include "two_panel_fixture.h"

using namespace archtools;
using testsupport::ScriptedMessageBoxes;

namespace {

// The refusal that the busy-flag test expects once for each press made during a job. The break in
// it is a bare carriage return, and the texts are compared character for character.
const QString kBusy = QStringLiteral("Shell already running.\rPlease wait to shell has finished");

class SfxDialogs : public archtest::TwoPanelTest {
protected:
    void SetUp() override {
        TwoPanelTest::SetUp();
        // One directory serves all three programs, so its path goes into each of the three
        // settings. The command-line table expects it to be "c:\fake\".
        const QString fake =
            QString::fromStdString(prefix->useFakeArchiver({"zip2exe", "pkzipfix", "pkunzip"}));
        core::G().settings.zip2exeDir = fake;
        core::G().settings.pkzipfixDir = fake;
        core::G().settings.pkunzipDir = fake;
        prefix->fakeExit(0);
        // One source for each direction, a.zip and b.exe. The archive under "my arch" is there for
        // its directory's blank, which makes the argument need quotes, and c:\out\sub for a nested
        // destination.
        prefix->write("c:\\arch\\a.zip", "zip");
        prefix->write("c:\\arch\\b.exe", "exe");
        prefix->write("c:\\my arch\\c.zip", "zip");
        prefix->mkdir("c:\\out\\sub");
    }
    // The fake's next code; 345: the program is not where the settings say.
    void nextCode(int code) {
        const QString dir = code == 345 ? QStringLiteral("c:\\nothere\\") : QStringLiteral("c:\\fake\\");
        core::G().settings.zip2exeDir = dir;
        core::G().settings.pkzipfixDir = dir;
        core::G().settings.pkunzipDir = dir;
        prefix->fakeExit(code);
    }

    // One row of an exit table: the code the program ends with and the box it must lead to.
    // `style` is compared only when `text` is not empty, so silent rows leave it at 0.
    struct Shown {
        int code;
        QString text;   // empty: no box
        int style = 0;
    };
    // Each code in turn through `press`: its one box (title "Tolvane"), or none.
    void expectRows(const std::vector<Shown>& rows, const std::function<void()>& press) {
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        for (const Shown& r : rows) {
            SCOPED_TRACE(r.code);
            nextCode(r.code);
            boxes.clear();
            press();
            // A silent row passes only if no box came up at all. It must skip the checks below,
            // which read element 0 of the record.
            if (r.text.isEmpty()) {
                EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
                continue;
            }
            // A fatal check, because the next lines index element 0. It leaves only this helper:
            // the remaining rows and the reset at the end are skipped, while the calling test goes
            // on.
            ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.texts().join("|").toStdString();
            EXPECT_EQ(boxes.boxes()[0].text, r.text);
            EXPECT_EQ(boxes.boxes()[0].style, r.style);
            EXPECT_EQ(boxes.boxes()[0].title, "Tolvane");
        }
        // Puts the working directory and exit code 0 back, so that what a test does after its
        // table doesn't inherit the last row.
        nextCode(0);
    }
};

// ---- command lines --------------------------------------------------------------------------

enum class Job { MakeExe, MakeZip, Fix, Test };
// One job with its two expected forms. `line` is what the launcher is given; `tail` is what the
// DOS program itself receives. With an argument string that already starts with a blank, as in "
// -e c:\arch\b.exe c:\out\sub", the tail starts with two.
struct LineCase {
    Job job;
    QString sourceDir, source, destDir;
    QString line;   // the whole TVNDEXIN command line, program directory "c:\tolvane\"
    std::string tail;   // the DOS program's command tail: a blank, then the argument string
};

// Builds the job without any dialog, so the command line can be checked apart from the form code.
// The flag of `zip2exeJob` picks the direction, true for EXE to ZIP. Fixing and testing take no
// destination, so `destDir` goes unused for them.
core::JobSpec specOf(const LineCase& c) {
    switch (c.job) {
    case Job::MakeExe: return core::zip2exeJob(false, c.sourceDir, c.source, c.destDir);
    case Job::MakeZip: return core::zip2exeJob(true, c.sourceDir, c.source, c.destDir);
    case Job::Fix: return core::zipfixJob(c.sourceDir, c.source);
    case Job::Test: return core::zipTestJob(c.sourceDir, c.source);
    }
    return {};
}

TEST_F(SfxDialogs, CommandLinesByteForByte) {
    const LineCase cases[] = {
        {.job = Job::MakeExe, .sourceDir = "c:\\arch", .source = "a.zip", .destDir = "c:\\",
         .line = "c:\\tolvane\\tvndexin c:\\fake\\zip2exe.exe\"c:\\arch\\a.zip c:\\ \"c:\\tolvane.res",
         .tail = " c:\\arch\\a.zip c:\\ "},
        {.job = Job::MakeExe, .sourceDir = "c:\\arch", .source = "a.zip", .destDir = "c:\\out",
         .line = "c:\\tolvane\\tvndexin c:\\fake\\zip2exe.exe\"c:\\arch\\a.zip c:\\out\"c:\\tolvane.res",
         .tail = " c:\\arch\\a.zip c:\\out"},
        {.job = Job::MakeZip, .sourceDir = "c:\\arch", .source = "b.exe", .destDir = "c:\\out\\sub",
         .line = "c:\\tolvane\\tvndexin c:\\fake\\zip2exe.exe\" -e c:\\arch\\b.exe c:\\out\\sub\"c:\\tolvane.res",
         .tail = "  -e c:\\arch\\b.exe c:\\out\\sub"},
        {.job = Job::MakeZip, .sourceDir = "c:\\arch", .source = "b.exe", .destDir = "c:\\",
         .line = "c:\\tolvane\\tvndexin c:\\fake\\zip2exe.exe\" -e c:\\arch\\b.exe c:\\ \"c:\\tolvane.res",
         .tail = "  -e c:\\arch\\b.exe c:\\ "},
        {.job = Job::Fix, .sourceDir = "c:\\arch", .source = "a.zip", .destDir = "c:\\out",
         .line = "c:\\tolvane\\tvndexin c:\\fake\\pkzipfix.exe\"c:\\arch\\a.zip\"c:\\tolvane.res",
         .tail = " c:\\arch\\a.zip"},
        {.job = Job::Test, .sourceDir = "c:\\arch", .source = "b.exe", .destDir = "c:\\out",
         .line = "c:\\tolvane\\tvndexin c:\\fake\\pkunzip.exe\" -t c:\\arch\\b.exe\"c:\\tolvane.res",
         .tail = "  -t c:\\arch\\b.exe"},
        // A directory with a blank reaches the program as one argument.
        {.job = Job::Fix, .sourceDir = "c:\\my arch", .source = "c.zip", .destDir = "c:\\",
         .line = "c:\\tolvane\\tvndexin c:\\fake\\pkzipfix.exe\"\\\"c:\\my arch\\c.zip\\\"\"c:\\tolvane.res",
         .tail = " \"c:\\my arch\\c.zip\""},
    };
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    // The log is removed at the start of each round, so the tail read back can only come from this
    // row's run.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(core::TvndexinCommandLine(QStringLiteral("c:\\tolvane\\"), specOf(c)), c.line);

        // The same through the dialog's buttons.
        std::filesystem::remove(prefix->root() / "fake.log");
        TwoPanelForm* f = nullptr;
        // Fixing and testing share one dialog, the two conversions the other. The destination
        // directory is given to both, though the fix and test tails must not contain it.
        if (c.job == Job::Fix || c.job == Job::Test) f = openZipfix(c.sourceDir, c.destDir);
        else f = openZip2exe(c.sourceDir, c.destDir);
        // The mode has to be switched before the pick: it changes the pattern of the source list,
        // and b.exe isn't listed while the pattern is "*.zip".
        if (c.job == Job::MakeZip) zip2exe->Option3D2->setValue(true);
        ASSERT_TRUE(pick(f->File1, c.source));
        // Testing has a button of its own, so its handler is called directly. The other three jobs
        // go through Command1, whose meaning depends on the dialog and its mode.
        if (c.job == Job::Test) zipfix->testClicked();
        else f->Command1->click();
        EXPECT_EQ(prefix->fakeLog(), c.tail);
        // Keeps this row's mode, selection and names out of the next one.
        delete f;
    }
}

// ---- exit tables ----------------------------------------------------------------------------

TEST_F(SfxDialogs, Zip2exeTable) {
    // Picking a.zip proposes a.exe, which is also the name the program's output gets, so no rename
    // is involved in these rows.
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    EXPECT_EQ(f->Text2->text(), "a.exe");
    const QString badZip = QStringLiteral("Error in .ZIP file.");
    const QString memory = QStringLiteral("Insufficient memory to process file!");
    const QString full = QStringLiteral("Disk full writing target file.");
    // Codes 5 and 6 stand for those without a message: this dialog stays as silent about them as
    // about 0. The Zelkora dialog differs and has a general error text for codes it doesn't know.
    expectRows(
        {
            {0, ""},
            {1, badZip, 48},
            {8, badZip, 48},
            {2, "Error in .ZIP file, use Zelkora!\rMaybe not a ZIP file.", 48},
            {3, memory, 64},
            {4, memory, 64},
            {7, "Can't open Source file!", 48},
            {15, "ZIP file is read-only!", 48},
            {9, full, 64},
            {11, full, 64},
            {12, ".ZIP file being converted contains a file compressed with a method not supported "
                 "by the version of PKSFX being attached by ZIP2EXE.", 64},
            {345, "Can not find ZIP2EXE.EXE. Configure program.", 64},
            {5, ""},
            {6, ""},
        },
        [&] { f->runClicked(); });
    // The result file named at the end of each command line must be gone once the jobs are over. A
    // leftover could be read as the result of a later run.
    EXPECT_FALSE(prefix->exists("c:\\tolvane.res"));
}

// Exit code 0 alone doesn't make a repair here: with no output from the run, the dialog reports
// that nothing was found. Codes 88 and 99 stand for those without a text of their own and must
// give the general error.
TEST_F(SfxDialogs, FixTable) {
    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    // The first four characters of the name, the extension's dot among them.
    EXPECT_EQ(f->Text2->text(), "a.zi-fix.zip");
    const QString memory = QStringLiteral("Insufficient memory!");
    expectRows(
        {
            // The stand-in writes nothing: no output of this run, never "Done!".
            {0, "A.ZIP:\rNo files found to fix.\rFile is most likely not a ZIP file", 64},
            {1, "Can not create a.zi-fix.zip\rThe disk might be write protected.", 0},
            {2, "Error in ZIP file. Use Zelkora!", 48},
            {3, "Error in ZIP file. Use Zelkora!", 48},
            {7, "Disk full!", 48},
            {15, "ZIP file is read-only!", 48},
            {18, "Could not open ZIP file!", 48},
            {345, "Could not find PKZIPFIX.EXE. Configure program.", 64},
            {255, "Interrupted by user!", 64},
            {17, "To many files in ZIP file!", 64},
            {12, "Nothing to do!", 64},
            {4, memory, 64},
            {11, memory, 64},
            {88, "An error occured!", 48},
            {99, "An error occured!", 48},
        },
        [&] { f->fixClicked(); });
    // The run made the destination directory current.
    EXPECT_EQ(plat::DosWorld::instance().currentDirectory(), "c:\\out");
}

// The test job reports the source by its full path, where the fix job uses the bare name in
// capitals. The codes belong to the program that was run: 11 means a file that is no ZIP here, but
// too little memory in the fix table and a full disk in the ZIP => EXE table.
TEST_F(SfxDialogs, TestTable) {
    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "b.exe"));
    // The proposed name keeps the source's extension: "b.exe" gives its first four characters
    // "b.ex", then "-fix", then ".exe".
    EXPECT_EQ(f->Text2->text(), "b.ex-fix.exe");
    const QString error = QStringLiteral("Error in c:\\arch\\b.exe. Use Zelkora!");
    expectRows(
        {
            {0, "c:\\arch\\b.exe is OK!", 64},
            {1, error, 48},
            {2, error, 48},
            {3, error, 48},
            {50, "Disk full!", 48},
            {9, "File not found!", 48},
            {11, "Not a ZIP file, or ZIP-file may be password-protected.", 48},
            {345, "Can not find PKUNZIP.EXE! Configure program.", 64},
            {51, "Unexpected EOF in ZIP file!", 48},
            {255, "Interrupted by user!", 64},
            {4, "Insufficient memory!", 48},
            {8, "Insufficient memory!", 48},
            {77, "An error occured!", 48},
        },
        [&] { f->testClicked(); });
}

TEST_F(SfxDialogs, StartFailureBeepsAndSaysSo) {
    int beeps = 0;
    // The handler is a lambda without captures, so it reaches the local count through a static
    // pointer. The pointer is assigned in a separate statement because a static's initialiser runs
    // only once, and a repeated run of the test would otherwise keep the address of an old local.
    static int* counter = nullptr;
    counter = &beeps;
    core::BeepHandler old = core::SetErrorBeepHandler([] { ++*counter; });
    // Takes away the launcher that each command line begins with. This differs from code 345,
    // where the launcher is there and the archiver is not.
    std::filesystem::remove(prefix->driveC() / "tolvane" / "tvndexin.exe");
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    f->testClicked();
    // The old handler goes back before `beeps` goes out of scope; one left installed would later
    // write through a dangling pointer.
    core::SetErrorBeepHandler(old);
    EXPECT_EQ(boxes.texts(), QStringList{"Not enough memory, or TVNDEXIN.EXE is missing!"});
    EXPECT_EQ(beeps, 1);
}

// ---- the name checks ------------------------------------------------------------------------

struct NameCase {
    bool fix;            // Zelkora (else ZIP => EXE)
    QString name;        // Text2
    QString refusal;     // empty: accepted (the job runs)
    int style = 0;
};

// The part before the extension may have eight characters: "12345678.exe" runs, "123456789.exe" is
// refused. The extension must suit the job, in either case of letters for ZIP => EXE. An empty
// name gets a message of its own, with another style.
TEST_F(SfxDialogs, DestinationNameChecks) {
    const QString illegal = QStringLiteral("Illegal filename.");
    const QString empty = QStringLiteral("Destination file not choosen.");
    const NameCase cases[] = {
        {.fix = false, .name = "12345678.exe", .refusal = ""},
        {.fix = false, .name = "12345678.EXE", .refusal = ""},
        {.fix = false, .name = "123456789.exe", .refusal = illegal, .style = 64},
        {.fix = false, .name = "a.zip", .refusal = illegal, .style = 64},
        {.fix = false, .name = "", .refusal = empty, .style = 48},
        {.fix = true, .name = "12345678.zip", .refusal = ""},
        {.fix = true, .name = "123456789.zip", .refusal = illegal, .style = 64},
        {.fix = true, .name = "a-fix.exe", .refusal = illegal, .style = 64},   // the source is a ZIP
        {.fix = true, .name = "a-fix.txt", .refusal = illegal, .style = 64},
        {.fix = true, .name = ".fixed.zip", .refusal = illegal, .style = 64},
        {.fix = true, .name = "", .refusal = empty, .style = 48},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::filesystem::remove(prefix->root() / "fake.log");
        // A new recorder for each row, so the first recorded box belongs to this name.
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        TwoPanelForm* f = c.fix ? static_cast<TwoPanelForm*>(openZipfix("c:\\arch", "c:\\out"))
                                : openZip2exe("c:\\arch", "c:\\out");
        ASSERT_TRUE(pick(f->File1, "a.zip"));
        f->Text2->setText(c.name);
        // Puts the focus on the button first, so that finding it in Text2 afterwards shows that
        // the refusal moved it there.
        f->Command1->setFocus();
        f->Command1->click();
        // For an accepted name only the start of the job counts. Boxes aren't checked, since a
        // Zelkora run that writes nothing ends with one anyway.
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(prefix->fakeRan());
        } else {
            EXPECT_FALSE(prefix->fakeRan());
            ASSERT_FALSE(boxes.boxes().empty());
            EXPECT_EQ(boxes.boxes()[0].text, c.refusal);
            EXPECT_EQ(boxes.boxes()[0].style, c.style);
            // Some Qt platforms, such as one without a window manager, may never activate the
            // window. Then no widget has the focus and the check is let through.
            EXPECT_TRUE(f->Text2->hasFocus() || !QApplication::focusWidget());
        }
        delete f;
    }
}

TEST_F(SfxDialogs, NoSourceChosen) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    Zip2exe* z = openZip2exe("c:\\arch", "c:\\out");
    // Text2 is filled in so that the missing source is the only thing wrong. Left empty, the press
    // could be refused for the missing destination name instead.
    z->Text2->setText("a.exe");
    z->runClicked();
    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    f->Text2->setText("a-fix.zip");
    f->fixClicked();
    f->testClicked();
    // The three handlers answer a missing source differently. Fixing has no message for it and
    // refuses the destination name, while the other two say that nothing is selected.
    EXPECT_EQ(boxes.texts(), (QStringList{"No file selected.", "Illegal filename.",
                                          "No file selected to test."}));
    EXPECT_FALSE(prefix->fakeRan());
}

// ---- the mode -------------------------------------------------------------------------------

TEST_F(SfxDialogs, ModeButtonsChangeCaptionsAndPatternNotTheNames) {
    // Switching the mode changes the captions and the source pattern but leaves the chosen source
    // and the proposed name alone. After the switch Label2 still shows a.zip and Text2 a.exe; only
    // the next pick works out a new name, b.exe giving b.zip.
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    EXPECT_TRUE(f->Option3D1->value());
    EXPECT_EQ(f->caption(), "ZIP => EXE");
    EXPECT_EQ(f->Command1->caption(), "&Make EXE");
    EXPECT_EQ(f->Frame3D1->caption(), "Source file (ZIP):");
    EXPECT_EQ(f->Frame3D2->caption(), "Destination file (EXE):");
    EXPECT_EQ(f->File1->pattern(), "*.zip");
    EXPECT_EQ(f->Label1->caption(), "*.zip");
    // The pattern has no blank after the semicolon, the label beside it does. They are separate
    // strings, so a change to one has to be made in the other too.
    EXPECT_EQ(f->File2->pattern(), "*.zip;*.exe");
    EXPECT_EQ(f->Label3->caption(), "*.zip; *.exe");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    f->Option3D2->setValue(true);
    EXPECT_EQ(f->caption(), "EXE => ZIP");
    EXPECT_EQ(f->Command1->caption(), "&Make ZIP");
    EXPECT_EQ(f->Frame3D1->caption(), "Source file (EXE):");
    EXPECT_EQ(f->Frame3D2->caption(), "Destination file (ZIP):");
    EXPECT_EQ(f->File1->pattern(), "*.exe");
    EXPECT_EQ(f->Label1->caption(), "*.exe");
    EXPECT_EQ(f->Label2->caption(), "a.zip");
    EXPECT_EQ(f->Text2->text(), "a.exe");
    ASSERT_TRUE(pick(f->File1, "b.exe"));
    EXPECT_EQ(f->Text2->text(), "b.zip");

    Zipfix* z = openZipfix("c:\\arch", "c:\\out");
    EXPECT_EQ(z->caption(), "Zelkora");
    EXPECT_EQ(z->Frame3D1->caption(), "ZIP file to fix/test:");
    EXPECT_EQ(z->Frame3D2->caption(), "Destination file:");
    EXPECT_EQ(z->File1->pattern(), "*.zip;*.exe");
    EXPECT_EQ(z->Label1->caption(), "*.zip; *.exe");
    EXPECT_EQ(z->Command1->caption(), "&Fix file");
    EXPECT_EQ(z->Command5->caption(), "&Test file");
}

// ---- the two panels -------------------------------------------------------------------------

TEST_F(SfxDialogs, PanelsTransferPathAndDestinationClick) {
    // Written before the dialog opens, so that the destination list can show it once its path is
    // c:\out.
    prefix->write("c:\\out\\x.zip", "zip");
    Zip2exe* f = openZip2exe();
    EXPECT_EQ(f->Dir1->path(), "c:\\");
    EXPECT_EQ(f->Dir2->path(), "c:\\");
    EXPECT_TRUE(f->Label2->caption().isEmpty());
    EXPECT_TRUE(f->Label4->caption().endsWith("free"));
    f->Dir1->setPath("c:\\out");
    // Copies the source panel's directory to the destination panel. A click in the destination
    // list then puts that file's name into Text2.
    f->transferPathClicked();
    EXPECT_EQ(f->Dir2->path(), "c:\\out");
    ASSERT_TRUE(pick(f->File2, "x.zip"));
    EXPECT_EQ(f->Text2->text(), "x.zip");
    // Entering Text2 selects the name without its extension.
    f->Text2->setText("abcdef.exe");
    f->Text2->setFocus();
    // Lets pending focus events be handled before the selection is read. Where the platform gives
    // the field no focus, the check is skipped rather than failed.
    QApplication::processEvents();
    if (f->Text2->hasFocus()) { EXPECT_EQ(f->Text2->selText(), "abcdef"); }
}

// ---- the overwrite questions and the renames ------------------------------------------------

TEST_F(SfxDialogs, OverwriteOfBaseNameIsAskedAndCancelStops) {
    // The program is told only the source and a directory, so it writes a.exe whatever Text2 says,
    // and the wanted name comes from a rename afterwards. The question must therefore name a.exe,
    // the file really at risk, and not keep.exe.
    prefix->write("c:\\out\\a.exe", "mine");
    ScriptedMessageBoxes boxes;
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    f->Text2->setText("keep.exe");
    boxes.expect(plat::IDCANCEL);
    f->runClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Overwrite a.exe");
    EXPECT_EQ(boxes.boxes()[0].style, 17);
    EXPECT_FALSE(prefix->fakeRan());

    // The same file chosen in the destination list: one question only.
    boxes.clear();
    // Now the program's output and the name in Text2 are the same file, which must not lead to two
    // questions about it.
    ASSERT_TRUE(pick(f->File2, "a.exe"));
    EXPECT_EQ(f->Text2->text(), "a.exe");
    boxes.expect(plat::IDOK);
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite a.exe"});
    EXPECT_TRUE(prefix->fakeRan());
}

TEST_F(SfxDialogs, OnlyThisRunsOutputIsRenamed) {
    // The stand-in ends with 0 and writes nothing: the file of that name is not its output.
    prefix->write("c:\\out\\a.exe", "mine");
    ScriptedMessageBoxes boxes;
    // If exit code 0 and the presence of a.exe were taken as proof of success, the user's own file
    // would be renamed to other.exe here. Its contents and the missing other.exe show that it
    // stayed where it was.
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    f->Text2->setText("other.exe");
    boxes.expect(plat::IDOK);
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite a.exe"});
    EXPECT_EQ(prefix->read("c:\\out\\a.exe"), "mine");
    EXPECT_FALSE(prefix->exists("c:\\out\\other.exe"));
    // Nor after a run that failed.
    boxes.clear();
    boxes.allowAll();
    prefix->fakeExit(1);
    f->runClicked();
    EXPECT_EQ(prefix->read("c:\\out\\a.exe"), "mine");
    EXPECT_FALSE(prefix->exists("c:\\out\\other.exe"));

    // Output this run wrote gets the name in Text2 whatever the code (5 has no row).
    setenv("TVN_FAKE_OUTPUT", prefix->host("c:\\out\\a.exe").c_str(), 1);
    struct Unset { ~Unset() { unsetenv("TVN_FAKE_OUTPUT"); } } unset;
    boxes.clear();
    prefix->fakeExit(5);
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite a.exe"});
    EXPECT_EQ(prefix->read("c:\\out\\other.exe"), "output of this run");
    EXPECT_FALSE(prefix->exists("c:\\out\\a.exe"));

    // A read-only file is never replaced by the rename, not even by root after the question:
    // the output stays under the source's base name.
    prefix->write("c:\\out\\ro.exe", "kept");
    ::chmod(prefix->host("c:\\out\\ro.exe").c_str(), 0444);
    // The run before moved a.exe away, so the only question left is about ro.exe. Answering it
    // lets the job run, but the rename is still refused, and the new output remains as a.exe.
    ASSERT_TRUE(pick(f->File2, "ro.exe"));
    boxes.clear();
    prefix->fakeExit(0);
    f->runClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite ro.exe"});
    EXPECT_EQ(prefix->read("c:\\out\\ro.exe"), "kept");
    EXPECT_EQ(prefix->read("c:\\out\\a.exe"), "output of this run");
}

// Fixing passes no destination on the command line; the run makes the destination directory
// current and the output appears there as pkfixed.zip. An old file of that name would be mistaken
// for this run's result, so it is asked about although Text2 holds a.zi-fix.zip.
TEST_F(SfxDialogs, StalePkfixedIsAskedAboutAndNeverDone) {
    prefix->write("c:\\out\\pkfixed.zip", "old output");
    ScriptedMessageBoxes boxes;
    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    boxes.expect(plat::IDCANCEL);
    f->fixClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"Overwrite pkfixed.zip"});
    EXPECT_EQ(boxes.boxes()[0].style, 17);
    EXPECT_FALSE(prefix->fakeRan());
    EXPECT_TRUE(prefix->exists("c:\\out\\pkfixed.zip"));

    // OK: the old file goes, and this run (which writes nothing) is not reported "Done!".
    boxes.clear();
    // Two answers are queued because two boxes follow: the overwrite question and then the report
    // of the run.
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    f->fixClicked();
    EXPECT_EQ(boxes.texts(), (QStringList{"Overwrite pkfixed.zip",
                                          "A.ZIP:\rNo files found to fix.\rFile is most likely not a ZIP file"}));
    // The old file had to go before the run, so that a pkfixed.zip found afterwards can only be
    // new. With nothing written, there is nothing to rename to a.zi-fix.zip either.
    EXPECT_FALSE(prefix->exists("c:\\out\\pkfixed.zip"));
    EXPECT_FALSE(prefix->exists("c:\\out\\a.zi-fix.zip"));
}

// A "pkfixed.zip" that is the very file to fix is not deleted before the run, and a run that
// writes nothing does not pass it off as its repair.
TEST_F(SfxDialogs, APkfixedZipBeingFixedIsKept) {
    prefix->write("c:\\out\\pkfixed.zip", "the damaged archive");
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    // Source and destination are the same directory, so the file to fix bears the very name of the
    // output. Deleting it as stale would destroy the only input.
    Zipfix* f = openZipfix("c:\\out", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "pkfixed.zip"));
    f->fixClicked();
    EXPECT_TRUE(prefix->fakeRan());
    // The single box is the report, so no overwrite question was asked. The missing pkfi-fix.zip
    // shows that the source wasn't renamed as if it were output.
    EXPECT_EQ(boxes.texts(), QStringList{"PKFIXED.ZIP:\rNo files found to fix.\rFile is most likely not a ZIP file"});
    EXPECT_EQ(prefix->read("c:\\out\\pkfixed.zip"), "the damaged archive");
    EXPECT_FALSE(prefix->exists("c:\\out\\pkfi-fix.zip"));
}

// ---- the busy flag --------------------------------------------------------------------------

TEST_F(SfxDialogs, SecondPressDuringTheJobMeetsTheBusyFlag) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    Zip2exe* z = openZip2exe("c:\\arch", "c:\\out");
    // Both dialogs get a valid source first, so that the refusals below can only come from the
    // busy flag.
    ASSERT_TRUE(pick(z->File1, "a.zip"));
    Zipfix* f = openZipfix("c:\\arch", "c:\\out");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    setenv("TVN_FAKE_SLEEP_MS", "900", 1);
    // Starts at -1 so that a timer that never fired can be told from a flag that was 0.
    int busyDuringJob = -1;
    // `runClicked` returns only when the job is over but handles events meanwhile, which is how
    // these nested calls get in. For the same reason the locals captured by reference are still
    // alive when the timer fires.
    QTimer::singleShot(300, z, [&] {
        busyDuringJob = core::G().jobBusy;
        z->runClicked();
        f->fixClicked();
        f->testClicked();
        z->deleteSourceClicked();
        z->exitClicked();
    });
    z->runClicked();
    unsetenv("TVN_FAKE_SLEEP_MS");
    EXPECT_EQ(busyDuringJob, 1);
    EXPECT_EQ(core::G().jobBusy, 0);
    // One box for each of the five nested calls, across both dialogs: the flag is shared, not kept
    // per form. Exit is refused as well, so the dialog stays open, and a.zip survives the delete
    // button.
    EXPECT_EQ(boxes.texts(), (QStringList{kBusy, kBusy, kBusy, kBusy, kBusy}));
    EXPECT_TRUE(z->isVisible());
    EXPECT_TRUE(prefix->exists("c:\\arch\\a.zip"));
    EXPECT_FALSE(prefix->exists("c:\\tolvane.res"));
}

// ---- the delete buttons ---------------------------------------------------------------------

TEST_F(SfxDialogs, DeleteButtons) {
    prefix->write("c:\\out\\x.exe", "x");
    prefix->write("c:\\out\\ro.exe", "ro");
    // On POSIX, removing a file depends on the rights of its directory and not on its own mode, so
    // the system would allow this one to go. The refusal expected below has to come from the
    // program's own look at the read-only state.
    std::filesystem::permissions(prefix->host("c:\\out\\ro.exe"), std::filesystem::perms::owner_read);
    prefix->write("c:\\arch\\ro.zip", "ro");
    std::filesystem::permissions(prefix->host("c:\\arch\\ro.zip"), std::filesystem::perms::owner_read);
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    Zip2exe* f = openZip2exe("c:\\arch", "c:\\out");

    f->deleteDestinationClicked();                   // nothing named
    f->Text2->setText("x.exe");
    boxes.expect(plat::IDNO);
    f->deleteDestinationClicked();                   // No keeps it
    EXPECT_TRUE(prefix->exists("c:\\out\\x.exe"));
    boxes.expect(plat::IDYES);
    f->deleteDestinationClicked();
    EXPECT_FALSE(prefix->exists("c:\\out\\x.exe"));
    // The name is cleared only after the file is really gone. When the deletion is refused, as
    // with ro.exe below, it stays in the field.
    EXPECT_TRUE(f->Text2->text().isEmpty());
    f->Text2->setText("ro.exe");
    boxes.expect(plat::IDYES);
    f->deleteDestinationClicked();
    EXPECT_TRUE(prefix->exists("c:\\out\\ro.exe"));
    EXPECT_EQ(f->Text2->text(), "ro.exe");

    // The source button follows the same rule with Label2: the caption keeps ro.zip after the
    // refusal and is emptied once a.zip has been deleted.
    ASSERT_TRUE(pick(f->File1, "ro.zip"));
    boxes.expect(plat::IDYES);
    f->deleteSourceClicked();
    EXPECT_TRUE(prefix->exists("c:\\arch\\ro.zip"));
    EXPECT_EQ(f->Label2->caption(), "ro.zip");
    ASSERT_TRUE(pick(f->File1, "a.zip"));
    boxes.expect(plat::IDYES);
    f->deleteSourceClicked();
    EXPECT_FALSE(prefix->exists("c:\\arch\\a.zip"));
    EXPECT_TRUE(f->Label2->caption().isEmpty());

    EXPECT_EQ(boxes.texts(),
              (QStringList{"No file selected.", "Delete x.exe?", "Delete x.exe?", "Delete ro.exe?",
                           "c:\\out\\ro.execould not be removed.", "Delete ro.zip?",
                           "c:\\arch\\ro.zipcould not be removed.", "Delete a.zip?"}));
    // Box 1 is the first question about x.exe and box 4 the report that ro.exe could not be
    // removed, so one of each kind has its style checked.
    EXPECT_EQ(boxes.boxes()[1].style, 36);
    EXPECT_EQ(boxes.boxes()[4].style, 64);

    // Zelkora says it in its own words.
    boxes.clear();
    // Both read-only files survived the first half and are used again here. The question reads the
    // same in both dialogs; only the text for a failed deletion differs.
    Zipfix* z = openZipfix("c:\\arch", "c:\\out");
    z->Text2->setText("ro.exe");
    boxes.expect(plat::IDYES);
    z->deleteDestinationClicked();
    ASSERT_TRUE(pick(z->File1, "ro.zip"));
    boxes.expect(plat::IDYES);
    z->deleteSourceClicked();
    EXPECT_EQ(boxes.texts(),
              (QStringList{"Delete ro.exe?", "Filen c:\\out\\ro.exekunne ikke slettes.",
                           "Delete ro.zip?", "Filen c:\\arch\\ro.zipkunne ikke slettes."}));
}

// ---- closing --------------------------------------------------------------------------------

TEST_F(SfxDialogs, ClosingTellsTheMainWindowAndGivesItBack) {
    Zipfix* f = openZipfix();
    int closed = 0;
    QObject::connect(f, &TwoPanelForm::closed, [&] { ++closed; });
    // The main window is disabled while the dialog is open, and closing has to enable it again.
    // The signal must come exactly once.
    EXPECT_FALSE(main->isEnabled());
    EXPECT_TRUE(f->isModal() || f->windowModality() == Qt::ApplicationModal);
    f->exitClicked();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(main->isEnabled());
    // Closing only schedules the deletion of the dialog. With no event loop running in the test,
    // the pending deletions are carried out here by hand, after which `f` must not be used and
    // `zipfix` has to read as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(zipfix.isNull());   // made anew next time
}

}  // namespace
