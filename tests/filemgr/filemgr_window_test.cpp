// The file manager and the archive viewer, headless, in a temporary prefix: the window, its
// lists and totals, "R&un", "&View file" on files and on ZIP archives made by Info-ZIP's zip,
// listed and extracted by TVNDEXIN and the stand-in PKUNZIP, members handed to a recording
// viewer (the fake archiver configured as the "Other files" viewer), message boxes scripted.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "../archtools/fixture.h"
#include "core/jobs.h"
#include "core/settings.h"
#include "core/state.h"
#include "filemgr/file_manager.h"
#include "filemgr/program_choice.h"
#include "filemgr/zip_viewer.h"
#include "platform/dospath.h"
#include "platform/prefix.h"

using namespace filemgr;
using testsupport::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

// Stands in for the main window's side of the file manager. It counts the calls it receives, so a
// test can tell one call from none or two, and it owns the form that is disabled while the file
// manager is open.
class Host : public FileManagerHost {
public:
    Host() : main(std::make_unique<controls::Form>()) {
        main->setCaption("Tolvane v3.0");
        main->show();
    }
    controls::Form* mainWindow() override { return main.get(); }
    void refreshPanelLists() override { ++refreshed; }
    void resetSelectionCounter() override { ++counterReset; }
    QString viewPassword() override { return password; }

    std::unique_ptr<controls::Form> main;
    int refreshed = 0;
    int counterReset = 0;
    // Empty unless a test sets it; the extraction test uses it to see the password arrive in
    // PKUNZIP's command tail.
    QString password;
};

// Waits (handling events) until `done` holds or five seconds have passed.
template <class F>
bool waitFor(F done) {
    QElapsedTimer t;
    t.start();
    // Events are handled between the polls because the work waited for may need this thread's
    // event loop. The condition is called many times, so it must have no side effects.
    while (!done() && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asked once more after the loop, so a condition that comes true during the last sleep still
    // counts.
    return done();
}

// Each test gets a fresh prefix, host and settings, with the same recording viewer in the TXT and
// "Other files" slots, so a started viewer can be checked by its log. Tests call open() once their
// files are written, then drive the form by its controls or handlers.
class FileManager : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = std::make_unique<archtest::ArchPrefix>();
        // The recording viewer: the fake archiver writes the command tail it was given.
        viewer = QString::fromStdString(prefix->useFakeArchiver({"recview"})) + "recview";
        // A copy is changed and then committed; the slots not named here keep what they had.
        core::Settings s = core::settings();
        s.viewers[4] = viewer;   // "Other files"
        s.viewers[0] = viewer;   // "TXT"
        core::CommitSettings(s);
        prefix->mkdir("c:\\data");
        fm = controls::instance<Form12>();
    }
    // Runs after a failed assertion too, and ends the prefix before the host and its form are
    // destroyed.
    void TearDown() override { prefix.reset(); }

    bool viewerRan() { return waitFor([this] { return prefix->fakeRan(); }); }
    // What the viewer was given (it makes its log before it writes it: wait for the text).
    std::string viewerGot() {
        // On a timeout a readable text comes back in place of an empty string, so the failed
        // comparison says what went wrong.
        return waitFor([this] { return !prefix->fakeLog().empty(); }) ? prefix->fakeLog()
                                                                     : std::string("(not started)");
    }

    int rowOf(const QString& name) {
        for (int i = 0; i < fm->File1->listCount(); ++i)
            if (fm->File1->hostName(i) == name) return i;
        return -1;
    }
    // The assertion ends only this helper; the calling test goes on after a failed open.
    void open(const QString& dir) { ASSERT_TRUE(fm->openFrom(&host, "c:", dir)); }

    // A ZIP made by Info-ZIP's zip from the given members (name → content) in c:\<dir>.
    void makeZip(const std::string& dosDir, const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& members) {
        const fs::path src = prefix->root() / "zipsrc";
        // Members of an earlier archive must not stay behind, since the same source directory is
        // used each time.
        fs::remove_all(src);
        QStringList args{"-q", "-X", QString::fromStdString((prefix->host(dosDir) / name).string())};
        for (const auto& [m, content] : members) {
            // For a member such as "docs/" the parent path is the directory itself, so this
            // creates it. The stream below then cannot open a directory and writes nothing, and
            // zip stores a plain directory entry.
            fs::create_directories((src / m).parent_path());
            std::ofstream(src / m, std::ios::binary) << content;
            args << QString::fromStdString(m);
        }
        // Starting at -1 makes the check below fail if zip never reports an exit code.
        int rc = -1;
        // The member names are relative, so zip has to run in the source directory to find them
        // and to store them without a path in front.
        archtest::run("zip", args, &rc, QString::fromStdString(src.string()));
        ASSERT_EQ(rc, 0);
    }

    std::unique_ptr<archtest::ArchPrefix> prefix;
    Host host;
    QString viewer;
    Form12* fm = nullptr;
};

TEST_F(FileManager, OpensWithEveryControlMenuEntryAndKey) {
    open("c:\\data");
    EXPECT_TRUE(fm->isVisible());
    // The main window stays disabled for as long as the file manager is open; every exit has to
    // enable it again.
    EXPECT_FALSE(host.main->isEnabled());
    EXPECT_EQ(fm->caption(), "Tolvane FileManager");
    EXPECT_EQ(fm->Dir1->path(), "c:\\data");
    EXPECT_EQ(fm->Text1->text(), "*.*");
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
    EXPECT_EQ(fm->Label2->caption(), "0 bytes selected");
    // Only the ending is checked, since the number depends on the disk.
    EXPECT_TRUE(fm->Label3->caption().endsWith(" free"));

    // Text, key and state are checked together, so an entry that loses its shortcut or starts out
    // disabled is reported by its caption.
    struct Entry { QAction* action; const char* caption; QKeySequence key; bool enabled; };
    const Entry entries[] = {
        {fm->kopier, "&Copy files", QKeySequence(Qt::Key_F3), true},
        {fm->flytte, "&Move files", QKeySequence(Qt::Key_F4), true},
        {fm->omdope, "&Rename file", QKeySequence(Qt::Key_F5), true},
        {fm->mkat, "M&ake subdirectory", QKeySequence(Qt::Key_F6), true},
        {fm->listzip, "&View file", QKeySequence(Qt::Key_F7), true},
        {fm->mnufilesearch, "File&Search", QKeySequence(Qt::Key_F2), true},
        {fm->mnuattrib, "File atributtes", QKeySequence(Qt::CTRL | Qt::Key_A), true},
        {fm->mnurun, "R&un", QKeySequence(Qt::Key_F11), true},
        {fm->mnureread, "Re-read drive", QKeySequence(Qt::CTRL | Qt::Key_R), true},
        {fm->slettefil, "&Delete files", QKeySequence(Qt::Key_F8), true},
        {fm->rdir, "De&lete subdirectory", QKeySequence(Qt::Key_F9), true},
        {fm->avsl, "&Exit FileManager", QKeySequence(Qt::Key_F12), true},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.action->text(), e.caption);
        EXPECT_EQ(e.action->shortcut(), e.key) << e.caption;
        EXPECT_EQ(e.action->isEnabled(), e.enabled) << e.caption;
    }
    struct Button { controls::CommandButton* b; const char* caption; bool enabled; };
    for (const Button& b : {Button{fm->Command7, "+", true}, Button{fm->Command8, "-", true},
                            Button{fm->Command5, "&Copy files...", true},
                            Button{fm->Command6, "&Move files...", true},
                            Button{fm->Command2, "&Delete files", true},
                            Button{fm->Command9, "&Rename file...", true},
                            Button{fm->Command3, "M&ake subdirectory...", true},
                            Button{fm->Command4, "De&lete subdirectory", true},
                            Button{fm->Command10, "&View file", true},
                            Button{fm->Command11, "File&Search", true},
                            Button{fm->Command12, "R&un", true},
                            Button{fm->Command1, "&Exit FileManager", true}}) {
        EXPECT_EQ(b.b->caption(), b.caption);
        EXPECT_EQ(b.b->isEnabled(), b.enabled) << b.caption;
    }
}

TEST_F(FileManager, EveryExitPathRunsTheSixSteps) {
    using Exit = std::function<void()>;
    // The button, the menu key's action, the Esc key and the window frame must all end in the same
    // closing work.
    const std::vector<std::pair<const char*, Exit>> exits = {
        {"button", [this] { fm->Command1->click(); }},
        {"F12", [this] { fm->avsl->trigger(); }},
        {"Esc", [this] { QTest::keyClick(fm, Qt::Key_Escape); }},
        {"frame", [this] { fm->close(); }},
    };
    // The host's counters run on through the loop, so comparing them with n shows that each exit
    // calls the host exactly once: after the third round both must be 3.
    int n = 0;
    for (const auto& [how, exit] : exits) {
        open("c:\\data");
        // The pattern is changed first, so that finding "*.*" after the exit proves a reset and
        // not an untouched field.
        fm->Text1->setText("*.txt");
        exit();
        ++n;
        EXPECT_FALSE(fm->isVisible()) << how;
        EXPECT_TRUE(host.main->isEnabled()) << how;
        EXPECT_EQ(host.refreshed, n) << how;
        EXPECT_EQ(host.counterReset, n) << how;
        EXPECT_EQ(fm->Text1->text(), "*.*") << how;
    }
}

TEST_F(FileManager, TotalsFollowTheSelectionAndPlusMinus) {
    // The three .txt files add up to 400 + 500 + 200 = 1100 bytes. "d.tx" has 999, which is still
    // shown in bytes, and does not end in "txt".
    prefix->write("c:\\data\\a.txt", std::string(400, 'a'));
    prefix->write("c:\\data\\b.txt", std::string(500, 'b'));
    prefix->write("c:\\data\\c.txt", std::string(200, 'c'));
    prefix->write("c:\\data\\d.tx", std::string(999, 'd'));
    // A FIFO is left out of the list (opening it would wait for a writer).
    ASSERT_EQ(::mkfifo(prefix->host("c:\\data\\pipe.txt").c_str(), 0600), 0);
    open("c:\\data");
    EXPECT_EQ(rowOf("pipe.txt"), -1);
    EXPECT_EQ(fm->File1->listCount(), 4);

    fm->plusClicked();
    auto* plus = controls::instance<FileManagerSelect>();
    EXPECT_TRUE(plus->isVisible());
    // The small dialog blocks the file manager until it is answered, and "OK" must enable it
    // again.
    EXPECT_FALSE(fm->isEnabled());
    plus->Text1->setText("txt");
    plus->okClicked();
    EXPECT_TRUE(fm->isEnabled());
    EXPECT_EQ(fm->Label1->caption(), "3 files selected");
    // The expected text is made by the same function with its default locale, so the check holds
    // whatever decimal sign the machine uses.
    EXPECT_EQ(fm->Label2->caption(), SelectedSizeText(1100));
    EXPECT_EQ(fm->selectedCount(), 3);

    fm->minusClicked();
    controls::instance<FileManagerUnselect>()->allClicked();
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
    // A selection set from code has to update both totals just as a click would.
    fm->File1->setSelected(rowOf("d.tx"), true);
    EXPECT_EQ(fm->Label2->caption(), "999 bytes selected");
    EXPECT_EQ(fm->Label1->caption(), "1 files selected");

    // "&OK" is the default button of both: Enter in the field presses it.
    EXPECT_TRUE(plus->Command1->isDefault());
    EXPECT_TRUE(controls::instance<FileManagerUnselect>()->Command1->isDefault());
    fm->minusClicked();
    auto* minus = controls::instance<FileManagerUnselect>();
    minus->activateWindow();
    minus->Text1->setText(".tx");   // the last three characters of "d.tx"
    QTest::keyClick(minus->Text1, Qt::Key_Return);
    EXPECT_FALSE(minus->isVisible());
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
    // Selected again so that the next check starts from 1: a "t" that matched the three .txt files
    // would raise the count.
    fm->File1->setSelected(rowOf("d.tx"), true);

    // A one-letter text selects nothing.
    fm->plusClicked();
    plus->Text1->setText("t");
    plus->okClicked();
    EXPECT_EQ(fm->Label1->caption(), "1 files selected");

    // "Re-read drive" clears the selection and the counters.
    fm->mnureread->trigger();
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
    EXPECT_EQ(fm->Label2->caption(), "0 bytes selected");
    // The list's own count and the form's separate counter must both be cleared, or the next
    // selection would start from a wrong total.
    EXPECT_EQ(fm->File1->selCount(), 0);
    EXPECT_EQ(fm->selectedCount(), 0);
}

TEST_F(FileManager, TotalsAreSixtyFourBitsWide) {
    {
        std::ofstream big(prefix->host("c:\\data\\big.img"), std::ios::binary);
        // Seeking to the last byte and writing one zero gives a size of 5,000,000,000 without
        // writing the rest. The block closes the file before the list is read.
        big.seekp(5000000000LL - 1);
        big.put('\0');
    }
    prefix->write("c:\\data\\small.txt", "x");
    open("c:\\data");
    fm->File1->setAllSelected(true);
    EXPECT_EQ(fm->Label2->caption(), SelectedSizeText(5000000001LL));
    // Cut to 32 bits, 5,000,000,001 would become 705,032,705 and the text would start with 7. This
    // check does not lean on the function that also made the expected text above.
    EXPECT_TRUE(fm->Label2->caption().startsWith("5")) << fm->Label2->caption().toStdString();

    // A selected file that has gone counts 0.
    fs::remove(prefix->host("c:\\data\\big.img"));
    // Taking the selection off and setting it again makes the total be worked out anew. The
    // removed file is still a row in the list, so the count stays 2 while the size falls to 1.
    fm->File1->setAllSelected(false);
    fm->File1->setAllSelected(true);
    EXPECT_EQ(fm->Label2->caption(), "1 bytes selected");
    EXPECT_EQ(fm->Label1->caption(), "2 files selected");
}

TEST_F(FileManager, DirectoryChangeResetsTheCounters) {
    prefix->write("c:\\data\\a.txt", "abc");
    prefix->mkdir("c:\\data\\sub");
    open("c:\\data");
    fm->File1->setAllSelected(true);
    EXPECT_EQ(fm->Label1->caption(), "1 files selected");
    // The selected row belongs to the old directory, so its count and size must not be carried
    // into the new one.
    fm->Dir1->setPath("c:\\data\\sub");
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
    EXPECT_EQ(fm->Label2->caption(), "0 bytes selected");
}

TEST_F(FileManager, RunWithoutAFileANonProgramAndAProgramInAPathWithABlank) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    prefix->mkdir("c:\\my progs");
    prefix->write("c:\\my progs\\notes.txt", "text");
    // The name looks like a DOS program, but the link leads to a program of this system, so it can
    // start and leave its log as proof.
    fs::create_symlink(plat::binDir() / "tvn_fake_archiver", prefix->host("c:\\my progs") / "tool.exe");
    open("c:\\my progs");

    // Nothing has been picked in the list yet, which is a case of its own with its own message,
    // style and empty title.
    fm->runClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No file selected.");
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    EXPECT_EQ(boxes.boxes()[0].title, "");

    // Run and View act on the current row, set here by its index, not on the multiple selection
    // the totals use.
    fm->File1->setListIndex(rowOf("notes.txt"));
    fm->mnurun->trigger();
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, "No executable file.");
    EXPECT_EQ(boxes.boxes()[1].style, 0);
    EXPECT_EQ(boxes.boxes()[1].title, "Tolvane");

    fm->File1->setListIndex(rowOf("tool.exe"));
    fm->runClicked();
    // The count still being 2 means that starting the program raised no further message.
    EXPECT_EQ(boxes.boxes().size(), 2u) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(viewerRan());
}

TEST_F(FileManager, ViewFileStartsTheViewerWithQuotedPathAndTrailingDot) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    prefix->mkdir("c:\\my dir");
    // Two names that differ in case only (the DOS-path helpers would find one for the other).
    std::ofstream(prefix->host("c:\\my dir") / "Readme") << "mixed case";
    std::ofstream(prefix->host("c:\\my dir") / "README") << "upper case";
    prefix->write("c:\\my dir\\a b.txt", "blank");
    open("c:\\my dir");

    // Each of the two names is the one acted on when picked.
    for (const QString& name : {QString("Readme"), QString("README")}) {
        // The log of the round before would satisfy viewerGot() at once, with the text of the
        // other file.
        fs::remove(prefix->root() / "fake.log");
        fm->File1->setListIndex(rowOf(name));
        fm->viewClicked();
        Form39* v = controls::instance<Form39>();
        ASSERT_TRUE(v->isVisible()) << boxes.texts().join("|").toStdString();
        EXPECT_FALSE(fm->isEnabled());
        // The caption is in small letters for both names, so it cannot show which file was picked;
        // the command line below can.
        EXPECT_EQ(v->Label1->caption(), "View c:\\my dir\\readme in:");
        EXPECT_EQ(v->Option3D1->caption(), viewer);
        EXPECT_FALSE(v->isLarge());
        v->Command1->click();
        EXPECT_FALSE(v->isVisible());
        EXPECT_TRUE(fm->isEnabled());
        const std::string got = viewerGot();
        // For "Readme" this is "c:\my dir\Readme." in quotes: the blank in the directory brings
        // the quotes, the missing extension the dot, and the case is kept.
        EXPECT_EQ(got, "\"c:\\my dir\\" + name.toStdString() + ".\"");
        // The trailing dot reaches the file that was picked.
        const plat::Resolved r =
            plat::DosWorld::instance().resolve("c:\\my dir\\" + name.toStdString() + ".");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.host.filename(), name.toStdString());
    }

    // Any other program: typing selects the second choice and the large layout.
    fs::remove(prefix->root() / "fake.log");
    fm->File1->setListIndex(rowOf("a b.txt"));
    fm->listzip->trigger();
    Form39* v = controls::instance<Form39>();
    // Real key strokes are sent because it is typing in the field that must move the choice to the
    // second option.
    QTest::keyClicks(v->Text1, viewer);
    EXPECT_TRUE(v->Option3D2->value());
    EXPECT_TRUE(v->isLarge());
    v->Command3->click();
    EXPECT_EQ(viewerGot(), "\"c:\\my dir\\a b.txt\"");
    // After a view the form returns to its first choice with an empty field, so the typed program
    // does not carry over to the next file.
    EXPECT_TRUE(v->Option3D1->value());
    EXPECT_TRUE(v->Text1->text().isEmpty());

    // A viewer that cannot be started.
    fm->File1->setListIndex(rowOf("a b.txt"));
    fm->viewClicked();
    v->Option3D2->setValue(true);
    v->Text1->setText("c:\\nowhere.exe");
    v->viewClicked();
    // One box in all: none of the successful views before it raised a message.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Can't find c:\\nowhere.exe.");
    EXPECT_EQ(boxes.boxes()[0].style, 64);
    // A viewer that fails to start must still close the round and leave the file manager usable.
    EXPECT_TRUE(fm->isEnabled());
}

TEST_F(FileManager, ViewZipListsMembersAndViewsOneWithTheViewer) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    makeZip("c:\\data", "my arch.zip",
            {{"docs/readme", "read me\n"}, {"a,b.txt", "comma\n"}, {"docs/", ""}});
    open("c:\\data");
    fm->File1->setListIndex(rowOf("my arch.zip"));
    fm->viewClicked();
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    Form24* z = controls::instance<Form24>();
    ASSERT_TRUE(z->isVisible());
    EXPECT_FALSE(fm->isEnabled());
    EXPECT_EQ(z->Label2->caption(), "C:\\DATA\\my arch.zip");
    // Whole lines: a member with a comma is one entry.
    QStringList members;
    for (int i = 0; i < z->List1->listCount(); ++i) members << z->List1->list(i);
    EXPECT_TRUE(members.contains("a,b.txt")) << members.join("|").toStdString();
    EXPECT_TRUE(members.contains("docs/readme"));
    // The count is that of the list's rows, directory entries included.
    EXPECT_EQ(z->Label1->caption(), QString::number(members.size()) + " files");
    // After a good listing the result file is gone; an archive without files leaves it in place.
    EXPECT_FALSE(prefix->exists("c:\\tolvane.res"));

    // A directory entry is no file.
    z->List1->setSelected(int(members.indexOf("docs/")), true);
    z->viewFileClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No files selected.");
    EXPECT_EQ(boxes.boxes()[0].style, 64);
    boxes.clear();
    // Unselected again, so that the file picked next is the one selected member.
    z->List1->setSelected(int(members.indexOf("docs/")), false);

    // A member without an extension in a subdirectory: the view directory, its name, a dot.
    z->List1->setSelected(int(members.indexOf("docs/readme")), true);
    z->viewFileClicked();
    Form36* v = controls::instance<Form36>();
    ASSERT_TRUE(v->isVisible());
    // The windows stack up: while a viewer is being chosen the member list is disabled, just as
    // the file manager is while the list is open.
    EXPECT_FALSE(z->isEnabled());
    EXPECT_EQ(v->Label1->caption(), "Show docs/readme in:");
    EXPECT_EQ(v->Option3D1->caption(), viewer);
    v->Command1->click();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_FALSE(v->isVisible());
    EXPECT_TRUE(z->isEnabled());
    // The directory "docs" is dropped and the file lies straight in the view directory. The path
    // has no blank, so it is not quoted, and the dot is added because "readme" has no extension.
    EXPECT_EQ(viewerGot(), "c:\\tvntmp\xC2\xA3#\\readme.");
    EXPECT_EQ(prefix->read("c:\\tvntmp\xC2\xA3#\\readme"), "read me\n");

    // "&OK" removes the view directory and returns to the file manager.
    z->Command1->click();
    EXPECT_FALSE(z->isVisible());
    EXPECT_TRUE(fm->isEnabled());
    EXPECT_FALSE(prefix->exists("c:\\tvntmp\xC2\xA3#"));
}

TEST_F(FileManager, ListingFaults) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    // An empty archive: exit code 11, no member window, the result file left in place.
    {
        std::ofstream(prefix->host("c:\\data") / "empty.zip", std::ios::binary)
            << std::string("PK\x05\x06", 4) << std::string(18, '\0');
    }
    open("c:\\data");
    fm->File1->setListIndex(rowOf("empty.zip"));
    fm->viewClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No files found in archive.");
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    // Asked in this order, the form is fetched only if it is already loaded, so the check itself
    // does not bring it into being.
    EXPECT_FALSE(controls::isLoaded<Form24>() && controls::instance<Form24>()->isVisible());
    EXPECT_TRUE(prefix->exists("c:\\tolvane.res"));
    EXPECT_TRUE(fm->isEnabled());
    boxes.clear();

    // Not a ZIP file at all, and one cut short: the table's message and nothing after it (the
    // archive is there; it is not said not to exist).
    {
        std::ofstream(prefix->host("c:\\data") / "bad.zip", std::ios::binary) << std::string(3000, 'x');
        // A local file header's signature with filler and no central directory after it: it starts
        // like a ZIP file, yet must end in the same message as the 3000 letters of "bad.zip".
        std::string cut = std::string("PK\x03\x04", 4) + std::string(40, '\x01');
        std::ofstream(prefix->host("c:\\data") / "cut.zip", std::ios::binary) << cut;
    }
    for (const char* name : {"bad.zip", "cut.zip"}) {
        SCOPED_TRACE(name);
        // Opened again so that the list is read anew and contains the files just written.
        open("c:\\data");
        fm->File1->setListIndex(rowOf(name));
        fm->viewClicked();
        ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.boxes()[0].text, "Unexpected EOF in ZIP file!");
        EXPECT_FALSE(controls::isLoaded<Form24>() && controls::instance<Form24>()->isVisible());
        boxes.clear();
    }

    // Busy: the busy message, nothing started.
    core::G().jobBusy = 1;
    // With the old result file out of the way, its absence afterwards shows that no job ran.
    fs::remove(prefix->host("c:\\tolvane.res"));
    fm->viewClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Shell already running."));
    EXPECT_FALSE(prefix->exists("c:\\tolvane.res"));
    // The flag is global; left at 1 it would turn away the listing below and jobs in later tests.
    core::G().jobBusy = 0;
    boxes.clear();

    // A list of an earlier archive never stands for this one: a listing that goes on (code 2)
    // without writing a list shows no stale members, and after its message nothing more.
    prefix->useFakeArchiver({"pkunzip"});
    core::Settings s = core::settings();
    s.pkunzipDir = "c:\\fake\\";
    core::CommitSettings(s);
    prefix->fakeExit(2);
    // Written before the listing starts: had the old list been read, "stale.txt" would show up as
    // a member.
    prefix->write("c:\\tvn.tmp", "stale.txt\r\n");
    fm->viewClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.boxes()[0].text, "Error in ZIP file. Use Zelkora!");
    EXPECT_FALSE(controls::isLoaded<Form24>() && controls::instance<Form24>()->isVisible());
}

TEST_F(FileManager, MembersRunOrAreRefusedInPlainWords) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    makeZip("c:\\data", "progs.zip",
            {{"dos.exe", std::string("MZ\x90\x00", 4) + "dos program"},
             {"setup.com", "#!/bin/sh\necho ran > c:ran-marker\ntouch ran-marker\n"}});
    core::G().session.zipPassword.clear();
    open("c:\\data");
    fm->File1->setListIndex(rowOf("progs.zip"));
    fm->viewClicked();
    Form24* z = controls::instance<Form24>();
    ASSERT_TRUE(z->isVisible()) << boxes.texts().join("|").toStdString();
    Form36* v = controls::instance<Form36>();

    // Sets each row to whether it is the wanted member, which leaves just that one selected
    // whatever order the archive lists them in.
    for (int i = 0; i < z->List1->listCount(); ++i) z->List1->setSelected(i, z->List1->list(i) == "dos.exe");
    z->viewFileClicked();
    // The caption follows from the extension alone; that the program cannot run is found from its
    // content, after "View" is pressed.
    EXPECT_EQ(v->Option3D1->caption(), "Run file");
    v->Command1->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "dos.exe is a DOS or Windows program. It cannot run on this system.");
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    boxes.clear();

    // A script (a self-extractor of this system, say) gets its execute bit and runs in the DOS
    // current directory.
    for (int i = 0; i < z->List1->listCount(); ++i) z->List1->setSelected(i, z->List1->list(i) == "setup.com");
    z->viewFileClicked();
    v->Command1->click();
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
    // The script touches a relative name, so where the marker appears shows the directory the
    // script was started in.
    const fs::path marker =
        plat::DosWorld::instance().currentHostDirectory() / "ran-marker";
    // The script runs on its own, so its marker may appear some time after the click returns.
    EXPECT_TRUE(waitFor([&] { return fs::exists(marker); }));
    z->okClicked();
}

TEST_F(FileManager, ViewingHandsDataToTheDesktopButNeverADesktopEntry) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    // A recording xdg-open in front of the real one.
    const fs::path bin = prefix->root() / "desktop-bin";
    const fs::path opened = prefix->root() / "xdg-opened";
    fs::create_directories(bin);
    // The script adds its first argument to a file, so each hand-over to the desktop leaves a
    // line. It is closed before it is made executable and used.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // Programs started from here inherit this PATH and find the recording script first; the old
    // value is put back at the end.
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    core::Settings s = core::settings();
    s.viewers[0] = "Notepad.exe";   // TXT
    s.viewers[4] = "Notepad.exe";   // Other files
    core::CommitSettings(s);
    const fs::path ran = prefix->root() / "entry-ran";
    makeZip("c:\\data", "mixed.zip",
            {{"plain.txt", "just text\n"},
             {"app.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=touch " + ran.string() + "\n"}});
    open("c:\\data");
    fm->File1->setListIndex(rowOf("mixed.zip"));
    fm->viewClicked();
    Form24* z = controls::instance<Form24>();
    ASSERT_TRUE(z->isVisible()) << boxes.texts().join("|").toStdString();
    auto view = [&](const QString& member) {
        for (int i = 0; i < z->List1->listCount(); ++i) z->List1->setSelected(i, z->List1->list(i) == member);
        z->viewFileClicked();
        controls::instance<Form36>()->Command1->click();
    };

    view("app.desktop");
    // Something that must not happen gives no signal to wait for, so a fixed time is allowed for
    // it. This member has to come before "plain.txt", which creates the record file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(fs::exists(opened)) << archtest::run("cat", {QString::fromStdString(opened.string())});
    EXPECT_FALSE(fs::exists(ran));

    view("plain.txt");
    // This also shows that the recording script works, without which the missing record above
    // would prove nothing.
    EXPECT_TRUE(waitFor([&] { return fs::exists(opened); }));
    EXPECT_NE(testsupport::TempPrefix::readHost(opened).find("plain.txt"), std::string::npos);
    setenv("PATH", oldPath.c_str(), 1);
    z->okClicked();
}

TEST_F(FileManager, ExtractionHonoursTheBusyFlagAndThePassword) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    prefix->useFakeArchiver({"pkunzip"});
    core::Settings s = core::settings();
    s.pkunzipDir = "c:\\fake\\";
    core::CommitSettings(s);
    prefix->fakeListing("top.txt\r\n");
    // The listing comes from the fake PKUNZIP, so the archive needs only to exist under a .zip
    // name.
    prefix->write("c:\\data\\p.zip", "not read by the fake");
    host.password = "my pass";
    open("c:\\data");
    fm->File1->setListIndex(rowOf("p.zip"));
    fm->viewClicked();
    Form24* z = controls::instance<Form24>();
    ASSERT_TRUE(z->isVisible()) << boxes.texts().join("|").toStdString();
    z->List1->setSelected(0, true);
    z->viewFileClicked();
    Form36* v = controls::instance<Form36>();

    // While a job runs, "&View" neither empties the view directory nor starts a job.
    prefix->write("c:\\tvntmp\xC2\xA3#\\busy.txt", "being written");
    core::G().jobBusy = 1;
    // The listing above has already left a log, which would make the check for a started job
    // meaningless.
    fs::remove(prefix->root() / "fake.log");
    v->viewClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Shell already running."));
    EXPECT_TRUE(prefix->exists("c:\\tvntmp\xC2\xA3#\\busy.txt"));
    EXPECT_FALSE(prefix->fakeRan());
    core::G().jobBusy = 0;
    boxes.clear();

    // The password of the active panel; the fake extracts nothing, so no viewer follows the
    // extraction (whose code 0 says nothing).
    v->viewClicked();
    // The password contains a blank and is quoted, while the archive path has none and is not. The
    // log is read without waiting, since the extraction has ended by the time the call returns.
    EXPECT_EQ(prefix->fakeLog(), "  -s\"my pass\" c:\\data\\p.zip top.txt c:\\tvntmp\xC2\xA3#");
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join("|").toStdString();
}

}  // namespace
