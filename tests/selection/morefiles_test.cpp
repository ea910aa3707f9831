// The "More files" dialog and its saved lists.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include "core/jobs.h"
#include "core/state.h"
#include "platform/msgbox.h"
#include "platform/prefix.h"
#include "selection/morefiles.h"
#include "selection/savedlistdialogs.h"
#include "support/scripted_msgbox.h"
#include "support/session.h"
#include "support/temp_prefix.h"

namespace {

// Drives the dialog through its own controls and checks the entry list, the count caption, the
// button states and the list files written to the temporary prefix. The dialog is a shared
// instance, so the fixture resets the program state before each test and the session after it. A
// test that expects a message box queues the answer first, triggers the action, and then reads the
// recorded text and style. Beeps are counted in a global, because the handler is a plain function
// without context.
int beeps = 0;
void countBeep() { ++beeps; }

class MoreFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::ResetProgramState();
        core::InitStartupState();
        beeps = 0;
        // The setter hands back the handler it replaces, which TearDown needs to restore.
        previousBeep_ = core::SetErrorBeepHandler(&countBeep);
        std::filesystem::create_directories(prefix.driveC() / "docs");
        // Two files, so that a list of c:\docs has exactly two rows; each holds its own name as
        // content.
        for (const char* f : {"a.txt", "b.txt"}) std::ofstream(prefix.driveC() / "docs" / f) << f;
        mainWindow.show();
    }
    // Runs before the members are destroyed, so the session is reset while the prefix, the
    // scripted boxes and the main window still exist.
    void TearDown() override {
        testsupport::ResetSession();
        core::SetErrorBeepHandler(previousBeep_);
    }
    // Each call returns the same dialog, so a second call within a test shows what survived the
    // first closing.
    selection::MoreFilesDialog& open() {
        auto& d = selection::moreFilesDialog();
        d.openFrom(&mainWindow);
        return d;
    }
    // Takes the user's way through the text field and the add button, so the caption and the
    // button states are exercised along with the list.
    void addEntries(selection::MoreFilesDialog& d, const QStringList& entries) {
        for (const QString& e : entries) {
            d.Text8->setText(e);
            d.Command9->click();
        }
    }
    // Reads the raw bytes, so that line ends can be compared. A file that cannot be opened gives
    // an empty string.
    static std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path savPath(const char* name) const { return plat::programDirHost() / name; }

    // Declared first and so destroyed last, after the main window and the scripted boxes.
    testsupport::TempPrefix prefix;
    testsupport::ScriptedMessageBoxes boxes;
    QWidget mainWindow;
    core::BeepHandler previousBeep_ = nullptr;
};

// Remove, clear and save depend on the same condition, a list with entries, so they must agree. A
// mismatch is reported but does not stop the test, and the state of the remove button is returned.
bool buttonsEnabled(const selection::MoreFilesDialog& d) {
    EXPECT_EQ(d.Command10->isEnabled(), d.Command2->isEnabled());
    EXPECT_EQ(d.Command10->isEnabled(), d.Command4->isEnabled());
    return d.Command10->isEnabled();
}

}  // namespace

TEST(CountCaption, SingularOnlyForOne) {
    EXPECT_EQ(selection::countCaption(0), "0 filespecifications choosen");
    EXPECT_EQ(selection::countCaption(1), "1 filespecification choosen");
    EXPECT_EQ(selection::countCaption(2), "2 filespecifications choosen");
    // 11 guards against judging by the last digit.
    EXPECT_EQ(selection::countCaption(11), "11 filespecifications choosen");
}

TEST_F(MoreFilesTest, OpeningAddingAndTheCountCaption) {
    auto& d = open();
    EXPECT_EQ(d.windowTitle(), "More files");
    EXPECT_TRUE(d.isVisible());
    // The dialog blocks its parent by disabling it, so closing has to enable it again.
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(d.Label2->caption(), "0 filespecifications choosen");
    EXPECT_FALSE(buttonsEnabled(d));

    addEntries(d, {"c:\\docs\\*.txt"});
    EXPECT_EQ(d.Label2->caption(), "1 filespecification choosen");
    EXPECT_TRUE(d.Text8->text().isEmpty());
    EXPECT_TRUE(buttonsEnabled(d));

    addEntries(d, {""});   // an empty text is added as an empty entry
    // The empty entry is a real one and counts in the caption.
    EXPECT_EQ(d.entries(), QStringList({"c:\\docs\\*.txt", ""}));
    EXPECT_EQ(d.Label2->caption(), "2 filespecifications choosen");
}

TEST_F(MoreFilesTest, FileListClicksComposeTheSpecification) {
    auto& d = open();
    ASSERT_TRUE(d.Dir1->setPath("c:\\docs"));
    // Setting the directory list alone is enough: the file list follows.
    EXPECT_EQ(d.File1->path(), "c:\\docs");
    ASSERT_EQ(d.File1->listCount(), 2);
    // Row 1 is b.txt. The signals are emitted by hand, in place of the mouse.
    d.File1->setListIndex(1);
    emit d.File1->clicked();
    EXPECT_EQ(d.Text8->text(), "c:\\docs\\b.txt");
    // A single click only fills the text field; the double click below adds the entry.
    EXPECT_EQ(d.entryCount(), 0);
    emit d.File1->doubleClicked();
    EXPECT_EQ(d.entries(), QStringList({"c:\\docs\\b.txt"}));
    EXPECT_EQ(d.Label2->caption(), "1 filespecification choosen");
    EXPECT_TRUE(buttonsEnabled(d));
}

TEST_F(MoreFilesTest, RemoveBeepsWithoutASelectionAndClearEmpties) {
    auto& d = open();
    addEntries(d, {"a", "b", "c"});
    d.Command10->click();
    // Without a selection there is a beep, and the list stays as it was.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(d.entryCount(), 3);

    d.List1->setListIndex(1);
    d.Command10->click();
    // Still 1: a removal that works makes no sound.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(d.entries(), QStringList({"a", "c"}));
    EXPECT_EQ(d.Label2->caption(), "2 filespecifications choosen");

    d.Command2->click();
    EXPECT_EQ(d.entryCount(), 0);
    EXPECT_EQ(d.Label2->caption(), "0 filespecifications choosen");
    EXPECT_FALSE(buttonsEnabled(d));

    boxes.expect(plat::IDOK);
    // Clicking a disabled button does nothing in Qt, so the handler is called directly.
    d.save();   // the button is disabled now; the event itself says so
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Nothing to save");
    // In the Win32 style bits, 64 is the information icon with just an OK button.
    EXPECT_EQ(boxes.boxes()[0].style, 64);
}

TEST_F(MoreFilesTest, OkHidesAndKeepsTheEntriesTheFrameDiscardsThem) {
    auto& d = open();
    addEntries(d, {"c:\\docs\\a.txt", "c:\\docs\\b.txt"});
    // OK only hides the dialog; the entries stay available to the program and to the next opening.
    d.Command1->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(selection::moreFilesEntries().size(), 2);

    open();
    EXPECT_EQ(d.Label2->caption(), "2 filespecifications choosen");
    d.Text8->setText("half typed");
    // Closing by the frame throws away both the entries and the half-typed text, as the reopening
    // below shows.
    d.close();   // the window frame
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(selection::moreFilesEntries().isEmpty());

    auto& again = open();
    EXPECT_EQ(again.entryCount(), 0);
    EXPECT_TRUE(again.Text8->text().isEmpty());
    EXPECT_EQ(again.Label2->caption(), "0 filespecifications choosen");
    EXPECT_FALSE(buttonsEnabled(again));
}

TEST_F(MoreFilesTest, SavedListRoundTrip) {
    auto& d = open();
    const QStringList entries = {"c:\\docs\\*.txt", "d:\\work\\report.doc", "c:\\autoexec.bat"};
    addEntries(d, entries);

    selection::SaveListDialog save(d);
    EXPECT_EQ(save.windowTitle(), "Save filelist");
    // The field starts with the bare extension, so the user only has to put a name in front of it.
    EXPECT_EQ(save.Text1->text(), ".sav");
    save.Text1->setText("MYLIST.SAV");
    ASSERT_TRUE(save.save());
    // Each entry ends in CR LF, and one more empty line closes the list. Loading relies on that
    // closing line.
    EXPECT_EQ(readFile(savPath("MYLIST.SAV")),
              "c:\\docs\\*.txt\r\nd:\\work\\report.doc\r\nc:\\autoexec.bat\r\n\r\n");

    // The list must be empty here, or loading would ask whether to clear it.
    d.Command2->click();
    selection::LoadListDialog load(d);
    EXPECT_EQ(load.windowTitle(), "Load filelist");
    ASSERT_EQ(load.File1->listCount(), 1);
    // The file was saved in capitals, but the list shows it in lower case.
    EXPECT_EQ(load.File1->list(0), "mylist.sav");
    load.File1->setListIndex(0);
    emit load.File1->clicked();
    EXPECT_EQ(load.Label2->caption(), "mylist.sav");
    ASSERT_TRUE(load.load());   // an empty list: no question
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(d.entries(), entries);
    EXPECT_EQ(d.Label2->caption(), "3 filespecifications choosen");
    EXPECT_TRUE(buttonsEnabled(d));
}

TEST_F(MoreFilesTest, NameRuleOfTheSaveDialog) {
    auto& d = open();
    addEntries(d, {"c:\\x"});
    struct Case { const char* name; bool accepted; };
    // The extension must be all capitals or all small letters: .SAV and .sav pass, .Sav does not.
    const Case cases[] = {{.name = "MYLIST.SAV", .accepted = true}, {.name = "mylist.sav",
    .accepted = true}, {.name = "mylist.Sav", .accepted = false},
                          {.name = "list.txt", .accepted = false}, {.name = "", .accepted = false}};
    for (const auto& c : cases) {
        // Drops the boxes of the previous round, so that the counts below belong to this name
        // alone.
        boxes.clear();
        selection::SaveListDialog save(d);
        save.show();
        save.Text1->setText(c.name);
        if (!c.accepted) boxes.expect(plat::IDOK);
        EXPECT_EQ(save.save(), c.accepted) << c.name;
        // A successful save closes the dialog, a refused one leaves it open for another try.
        EXPECT_EQ(save.isVisible(), !c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, "Illegal filename");
            EXPECT_EQ(boxes.boxes()[0].style, 64);
            // A name that breaks the rule is replaced by the bare extension.
            EXPECT_EQ(save.Text1->text(), ".sav");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(savPath("mylist.Sav")));

    // A name that cannot be created: the same message, the dialog stays open.
    std::filesystem::create_directories(savPath("taken.sav"));
    selection::SaveListDialog save(d);
    save.show();
    save.Text1->setText("taken.sav");
    boxes.clear();
    boxes.expect(plat::IDOK);
    // A directory already has this name, so the file cannot be created although the name itself
    // passes the rule.
    EXPECT_FALSE(save.save());
    EXPECT_EQ(boxes.texts(), QStringList({"Illegal filename"}));
    EXPECT_TRUE(save.isVisible());
    // Unlike a name that breaks the rule, this one stays in the field.
    EXPECT_EQ(save.Text1->text(), "taken.sav");
}

// A name without a base part names no DOS file: nothing is written (no hidden ".sav" that every
// nameless save would overwrite), and the dialog stays open as for any name that cannot be made.
TEST_F(MoreFilesTest, SaveRefusesANameWithoutABasePart) {
    auto& d = open();
    addEntries(d, {"c:\\x"});
    // A blank alone does not count as a base part, and the refusal holds for both accepted
    // spellings of the extension.
    for (const char* name : {".sav", " .sav", ".SAV"}) {
        selection::SaveListDialog save(d);
        save.show();
        save.Text1->setText(name);
        boxes.clear();
        boxes.expect(plat::IDOK);
        EXPECT_FALSE(save.save()) << name;
        EXPECT_EQ(boxes.texts(), QStringList({"Illegal filename"})) << name;
        EXPECT_EQ(boxes.boxes()[0].style, 64);
        EXPECT_TRUE(save.isVisible()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(savPath(".sav")));
    EXPECT_FALSE(std::filesystem::exists(savPath(" .sav")));
    EXPECT_FALSE(std::filesystem::exists(savPath(".SAV")));
    // A one-letter base is enough.
    selection::SaveListDialog save(d);
    save.show();
    save.Text1->setText("a.sav");
    boxes.clear();
    // No answer is queued, because a valid name saves without a question.
    EXPECT_TRUE(save.save());
    EXPECT_TRUE(std::filesystem::exists(savPath("a.sav")));
}

TEST_F(MoreFilesTest, LoadingIntoAFilledListAsksAndCanAppend) {
    // The same format as a saved list: CR LF after each entry and an empty line at the end.
    std::ofstream(savPath("two.sav"), std::ios::binary) << "x1\r\nx2\r\n\r\n";
    auto& d = open();
    addEntries(d, {"old"});
    // The order matters. No gives old, x1, x2; Yes then clears these and leaves x1, x2. The other
    // way round, the final list would hold both entries twice.
    for (int answer : {plat::IDNO, plat::IDYES}) {
        selection::LoadListDialog load(d);
        // The caption holds the name load() opens, so setting it stands in for a click in the file
        // list.
        load.Label2->setCaption("two.sav");
        boxes.clear();
        boxes.expect(answer);
        ASSERT_TRUE(load.load());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Clear the old list ?");
        // 36 is the question icon (32) plus Yes and No buttons (4).
        EXPECT_EQ(boxes.boxes()[0].style, 36);
    }
    // No kept the old entry and appended; Yes then emptied the list first.
    EXPECT_EQ(d.entries(), QStringList({"x1", "x2"}));
}

TEST_F(MoreFilesTest, LoadingErrors) {
    auto& d = open();
    selection::LoadListDialog load(d);
    load.show();

    boxes.expect(plat::IDOK);
    // Nothing has been chosen yet, so no file is opened.
    EXPECT_FALSE(load.load());
    EXPECT_EQ(boxes.texts(), QStringList({"No file selected"}));

    boxes.clear();
    boxes.expect(plat::IDOK);
    load.Label2->setCaption("missing.sav");
    EXPECT_FALSE(load.load());
    EXPECT_EQ(boxes.texts(), QStringList({"Error"}));
    EXPECT_TRUE(load.isVisible());

    // No closing empty line: the entries read stay, "Error", the dialog stays open.
    std::ofstream(savPath("cut.sav"), std::ios::binary) << "a\r\nb\r\n";
    boxes.clear();
    boxes.expect(plat::IDOK);
    load.Label2->setCaption("cut.sav");
    EXPECT_FALSE(load.load());
    EXPECT_EQ(boxes.texts(), QStringList({"Error"}));
    // The entries are added while reading and are not taken back when the closing line turns out
    // to be absent.
    EXPECT_EQ(d.entries(), QStringList({"a", "b"}));
    EXPECT_EQ(d.Label2->caption(), "2 filespecifications choosen");
    EXPECT_TRUE(load.isVisible());

    // An empty entry in the middle ends the loading there.
    std::ofstream(savPath("gap.sav"), std::ios::binary) << "p\r\n\r\nq\r\n\r\n";
    // Two entries are left from the failed load; without this the next one would ask whether to
    // clear them.
    d.clearEntries();
    boxes.clear();
    load.Label2->setCaption("gap.sav");
    EXPECT_TRUE(load.load());
    // The first empty line counts as the end of the list, so q is never reached and loading still
    // succeeds. An empty entry that was saved therefore cuts the list short when it is loaded
    // again.
    EXPECT_EQ(d.entries(), QStringList({"p"}));
}

TEST_F(MoreFilesTest, SaveNameFieldSelectsTheNameBeforeTheExtension) {
    auto& d = open();
    selection::SaveListDialog save(d);
    save.Text1->setText("mylist.sav");
    emit save.Text1->focusIn();
    // The first six characters are selected, so typing replaces the name and keeps the extension.
    EXPECT_EQ(save.Text1->selText(), "mylist");
    save.Text1->setText("ab");
    emit save.Text1->focusIn();
    // "ab" is shorter than the extension, so there is no name part in front of it to select.
    EXPECT_TRUE(save.Text1->selText().isEmpty());
    EXPECT_EQ(save.Text1->selStart(), 0);
}

TEST_F(MoreFilesTest, DeleteAsksWithStyle49) {
    std::ofstream(savPath("old.sav")) << "a\r\n\r\n";
    auto& d = open();
    addEntries(d, {"x"});
    selection::SaveListDialog save(d);
    // This text must play no part: the highlighted row decides what is deleted, not the name
    // field.
    save.Text1->setText("something.sav");

    boxes.expect(plat::IDOK);
    save.deleteSelected();   // nothing highlighted
    EXPECT_EQ(boxes.texts(), QStringList({"No file selected"}));

    ASSERT_EQ(save.File1->listCount(), 1);
    save.File1->setListIndex(0);
    boxes.clear();
    boxes.expect(plat::IDCANCEL);
    save.deleteSelected();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Are you sure you want to delete old.sav");
    // 49 is the warning icon (48) plus OK and Cancel buttons (1).
    EXPECT_EQ(boxes.boxes()[0].style, 49);
    EXPECT_TRUE(std::filesystem::exists(savPath("old.sav")));

    boxes.clear();
    boxes.expect(plat::IDOK);
    save.deleteSelected();
    EXPECT_FALSE(std::filesystem::exists(savPath("old.sav")));
    // After a deletion the name field goes back to the bare extension and the file list is read
    // again.
    EXPECT_EQ(save.Text1->text(), ".sav");
    EXPECT_EQ(save.File1->listCount(), 0);
}

// The load dialog asks the same; Cancel leaves the chosen list highlighted for a second try.
TEST_F(MoreFilesTest, CancelledDeleteInTheLoadDialogKeepsTheHighlight) {
    std::ofstream(savPath("old.sav")) << "a\r\n\r\n";
    std::ofstream(savPath("week.sav")) << "b\r\n\r\n";
    auto& d = open();
    selection::LoadListDialog load(d);
    ASSERT_EQ(load.File1->listCount(), 2);
    // The second row, week.sav; old.sav must survive.
    load.File1->setListIndex(1);

    boxes.expect(plat::IDCANCEL);
    load.deleteSelected();
    EXPECT_EQ(boxes.texts(), QStringList({"Are you sure you want to delete week.sav"}));
    // The second deletion relies on this: no row is chosen again before it.
    EXPECT_EQ(load.File1->fileName(), "week.sav");

    boxes.clear();
    boxes.expect(plat::IDOK);
    load.deleteSelected();
    EXPECT_EQ(boxes.texts(), QStringList({"Are you sure you want to delete week.sav"}));
    EXPECT_FALSE(std::filesystem::exists(savPath("week.sav")));
    EXPECT_TRUE(std::filesystem::exists(savPath("old.sav")));
    EXPECT_EQ(load.File1->listCount(), 1);
}

TEST_F(MoreFilesTest, SaveAndLoadButtonsOpenModalDialogs) {
    auto& d = open();
    addEntries(d, {"c:\\one", "c:\\two"});
    QString title;
    // The click on Command4 does not return until the modal dialog closes, so the timer has to be
    // set before it. It then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* s = qobject_cast<selection::SaveListDialog*>(QApplication::activeModalWidget());
        // With no such dialog active the title stays empty, and the check after the click fails.
        if (!s) return;
        title = s->windowTitle();
        s->Text1->setText("pair.sav");
        // Saves and closes the dialog, which lets the click on Command4 return.
        s->Command1->click();
    });
    d.Command4->click();
    EXPECT_EQ(title, "Save filelist");
    EXPECT_EQ(readFile(savPath("pair.sav")), "c:\\one\r\nc:\\two\r\n\r\n");

    // Emptied so that the first title cannot be mistaken for the second.
    title.clear();
    QTimer::singleShot(0, [&] {
        auto* l = qobject_cast<selection::LoadListDialog*>(QApplication::activeModalWidget());
        if (!l) return;
        title = l->windowTitle();
        l->Command2->click();   // "&Cancel"
    });
    d.Command3->click();
    EXPECT_EQ(title, "Load filelist");
    // Cancelling the load leaves both the entries and the main dialog as they were.
    EXPECT_EQ(d.entryCount(), 2);
    EXPECT_TRUE(d.isVisible());
}
