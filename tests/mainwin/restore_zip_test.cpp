// The ZIP restore panel through the window, against a stand-in PKUNZIP that records its command
// tail and ends with a chosen code: the options' exclusion, what reaches PKUNZIP, the "*.zip"
// question, the busy guard, the failure path, "Clear password?", re-reading the lists, and the
// dialog chain "Advanced functions:" → "Enter password:" / "Sort by:".
#include <QKeyEvent>

#include "restore_fixture.h"

namespace restoretest {
namespace {

// ClearPasswordAfterEveryCode compares this with the box's whole text for exit code 1, so a change
// to a single character of the window's message has to be made here too.
const QString kWarning = QStringLiteral(
    "Some files was allready existing on the destination path, or some of the files was "
    "password protected or there was a CRC error in the ZIP file!");

// Starts each test with the ZIP panel open on c:\arc\a.zip and c:\dest, and with all three
// archiver directories pointing at the fake. A test that needs another exit code, name or
// directory changes it afterwards.
class ZipPanel : public RestoreWindow {
protected:
    // The order matters: the base class makes the prefix and the window that the later steps use,
    // and both directories must exist before openZip, which asserts that each setPath succeeds.
    // Two bytes do for a.zip because these tests check the command tail and the messages, not
    // unpacked data.
    void SetUp() override {
        RestoreWindow::SetUp();
        useFake();
        write("c:\\arc\\a.zip", "PK");
        mkdir("c:\\dest");
        openZip("c:\\arc", "a.zip", "c:\\dest");
    }
};

TEST_F(ZipPanel, ButtonsAreLive) {
    for (auto* b : {f->restorePanel(mainwin::Panel::Zip)->execute, f->restorePanel(mainwin::Panel::Zip)->parts, f->restorePanel(mainwin::Panel::Zip)->advanced}) EXPECT_TRUE(b->isEnabled());
}

// Clicks toggle a box and enable or disable its counterpart: the first click on onlyNewer locks
// overwrite, the second releases it, and then the same is tried from the other side.
TEST_F(ZipPanel, NewerAndOverwriteExcludeEachOther) {
    f->restorePanel(mainwin::Panel::Zip)->onlyNewer->click();
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->onlyNewer->value(), 1);
    EXPECT_FALSE(f->restorePanel(mainwin::Panel::Zip)->overwrite->isEnabled());
    f->restorePanel(mainwin::Panel::Zip)->onlyNewer->click();
    EXPECT_TRUE(f->restorePanel(mainwin::Panel::Zip)->overwrite->isEnabled());
    f->restorePanel(mainwin::Panel::Zip)->overwrite->click();
    EXPECT_FALSE(f->restorePanel(mainwin::Panel::Zip)->onlyNewer->isEnabled());
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->overwrite->value(), 1);
    // A box set by the program runs no click steps; a disabled box keeps its state.
    f->restorePanel(mainwin::Panel::Zip)->onlyNewer->setValue(1);
    EXPECT_FALSE(f->restorePanel(mainwin::Panel::Zip)->onlyNewer->isEnabled());
    // This click takes overwrite from 1 back to 0, which unlocks onlyNewer. The 1 set while that
    // box was locked must still be there.
    f->restorePanel(mainwin::Panel::Zip)->overwrite->click();
    EXPECT_TRUE(f->restorePanel(mainwin::Panel::Zip)->onlyNewer->isEnabled());
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->onlyNewer->value(), 1);
}

// Each row sets all three boxes and the password afresh, so rows do not inherit those from one
// another. The sort choice is the exception: noSort leaves it alone, so the row with byDate has to
// stay last or its -ed would turn up in later tails.
TEST_F(ZipPanel, WhatReachesPkunzip) {
    struct Case {
        const char* what;
        int newer, subdirs, overwrite;
        const char* password;
        // Called for its effect on the sort dialog; the loop ignores the returned form.
        mainwin::Form8* (*sort)();
        const char* tail;
    };
    // The return type is spelled out because a bare nullptr would give the lambda another type,
    // which would not convert to the function pointer in Case.
    auto noSort = []() -> mainwin::Form8* { return nullptr; };
    auto byDate = []() -> mainwin::Form8* {
        auto* s = controls::instance<mainwin::Form8>();
        s->Option3D2->setValue(true);
        return s;
    };
    // The tails are compared blank for blank: two blanks in front, one behind. With subdirs and
    // overwrite both 1 the switches merge into -do, while newer adds a separate -n. The password
    // se cret is quoted because of its blank, and c:\dest gains a closing backslash.
    const Case cases[] = {
        {.what = "initial state", .newer = 0, .subdirs = 1, .overwrite = 0, .password = "",
         .sort = noSort, .tail = "  -d c:\\arc\\a.zip c:\\dest\\ "},
        {.what = "overwrite, no subdirectories", .newer = 0, .subdirs = 0, .overwrite = 1,
         .password = "", .sort = noSort, .tail = "  -o c:\\arc\\a.zip c:\\dest\\ "},
        {.what = "overwrite and subdirectories", .newer = 0, .subdirs = 1, .overwrite = 1,
         .password = "", .sort = noSort, .tail = "  -do c:\\arc\\a.zip c:\\dest\\ "},
        {.what = "nothing", .newer = 0, .subdirs = 0, .overwrite = 0, .password = "",
         .sort = noSort, .tail = "  c:\\arc\\a.zip c:\\dest\\ "},
        {.what = "newer, password, date", .newer = 1, .subdirs = 1, .overwrite = 0,
         .password = "se cret", .sort = byDate,
         .tail = "  -d -n -s\"se cret\" -ed c:\\arc\\a.zip c:\\dest\\ "},
    };
    for (const Case& c : cases) {
        // setValue is used instead of click so that the mutual locking does not run and each row's
        // combination stands as written.
        f->restorePanel(mainwin::Panel::Zip)->onlyNewer->setValue(c.newer);
        f->restorePanel(mainwin::Panel::Zip)->toSubdirs->setValue(c.subdirs);
        f->restorePanel(mainwin::Panel::Zip)->overwrite->setValue(c.overwrite);
        setZipPassword(QString::fromUtf8(c.password));
        c.sort();
        if (*c.password) boxes->expect(plat::IDNO);   // keep the password
        // Without this, a row in which the fake never ran could be compared with the tail of the
        // row before.
        forgetFakeLog();
        f->restorePanel(mainwin::Panel::Zip)->execute->click();
        EXPECT_EQ(fakeLog(), c.tail) << c.what;
        // Catches a "Clear password?" that was expected but never shown.
        EXPECT_EQ(boxes->pending(), 0) << c.what;
    }
}

// Both spellings must raise the question, so the check ignores case, yet the tail has to carry the
// name as it was typed.
TEST_F(ZipPanel, AllZipFilesAreConfirmed) {
    for (const char* name : {"*.zip", "*.ZIP"}) {
        f->restorePanel(mainwin::Panel::Zip)->nameField->setText(QString::fromUtf8(name));
        boxes->expect(plat::IDCANCEL);
        // Makes the fakeRan check below speak for this click alone, not for the previous
        // spelling's confirmed run.
        forgetFakeLog();
        f->restorePanel(mainwin::Panel::Zip)->execute->click();
        ASSERT_EQ(boxes->boxes().size(), 1u);
        EXPECT_EQ(boxes->boxes()[0].text, "All ZIP files will be restored!");
        EXPECT_EQ(boxes->boxes()[0].style, 65);
        EXPECT_FALSE(fakeRan()) << name;
        boxes->clear();

        boxes->expect(plat::IDOK);
        // The log needs no second reset: the cancelled click left none, so what is read next comes
        // from this run.
        f->restorePanel(mainwin::Panel::Zip)->execute->click();
        EXPECT_EQ(fakeLog(), std::string("  -d c:\\arc\\") + name + " c:\\dest\\ ");
        boxes->clear();
    }
    // One letter short of the pattern. The boxes were cleared at the end of the loop, so an empty
    // list shows that this click raised neither the question nor any other message.
    f->restorePanel(mainwin::Panel::Zip)->nameField->setText(QStringLiteral("*.zi"));
    f->restorePanel(mainwin::Panel::Zip)->execute->click();   // no question
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(ZipPanel, BusyRunsNothing) {
    core::G().jobBusy = 1;
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    // Reset before the ASSERT, which leaves the test at once on failure and would otherwise let
    // the global busy mark outlive it.
    core::G().jobBusy = 0;
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Shell already running.\rPlease wait to shell has finished");
    EXPECT_FALSE(fakeRan());
}

// The question follows success, warning and failure alike, and the answer alone decides whether
// the password goes: code 77 with yes empties it, code 11 with no keeps it.
TEST_F(ZipPanel, ClearPasswordAfterEveryCode) {
    struct Case {
        const char* how;
        QString message;       // empty: none
        int answer;            // to "Clear password?"
        bool cleared;
    };
    const Case cases[] = {
        {.how = "0", .message = QString(), .answer = plat::IDYES, .cleared = true},
        {.how = "0", .message = QString(), .answer = plat::IDNO, .cleared = false},
        {.how = "1", .message = kWarning, .answer = plat::IDYES, .cleared = true},
        {.how = "11", .message = "No files restored. The archive might be password protected!",
         .answer = plat::IDNO, .cleared = false},
        {.how = "77", .message = "An error occured!", .answer = plat::IDYES, .cleared = true},
    };
    for (const Case& c : cases) {
        // Typed again for each row, since an earlier yes has emptied the field and an empty one
        // would suppress the question.
        setZipPassword(QStringLiteral("pw"));
        fakeEnds(c.how);
        if (!c.message.isEmpty()) boxes->expect(plat::IDOK);
        // Queued after the message's answer because the boxes come in that order; for code 1 the
        // answers are IDOK, then IDYES.
        boxes->expect(c.answer);
        f->restorePanel(mainwin::Panel::Zip)->execute->click();
        QStringList expected;
        if (!c.message.isEmpty()) expected << c.message;
        expected << "Clear password?";
        EXPECT_EQ(boxes->texts(), expected) << c.how;
        EXPECT_EQ(boxes->boxes().back().style, 36);
        EXPECT_EQ(zipPassword().isEmpty(), c.cleared) << c.how;
        boxes->clear();
    }
    // Without a password nothing is asked.
    setZipPassword(QString());
    // The exit code lives in the environment and is still 77 from the last row, which would bring
    // up its error message.
    fakeEnds("0");
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(ZipPanel, MissingPkunzipAndTheListsReread) {
    // Files that appear on disk during the restore show in the lists afterwards.
    write("c:\\dest\\restored.txt", "x");
    // Written after SetUp opened the panel, so the lists do not show these entries until something
    // reads the disk again.
    write("c:\\arc\\b.zip", "PK");
    mkdir("c:\\dest\\newdir");
    // Proves the list is stale before the click; otherwise the checks after it would pass without
    // any re-reading.
    EXPECT_FALSE(listed(f->restorePanel(mainwin::Panel::Zip)->destination.file, "restored.txt"));
    // Overrides the directory set by useFake. The refused restore must still refresh files and
    // directories on the destination side and files on the source side.
    core::G().settings.pkunzipDir = QStringLiteral("c:\\nowhere\\");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Can not find PKUNZIP.EXE! Configure program."});
    EXPECT_EQ(boxes->boxes()[0].style, 64);
    EXPECT_TRUE(listed(f->restorePanel(mainwin::Panel::Zip)->destination.file, "restored.txt"));
    EXPECT_TRUE(listed(f->restorePanel(mainwin::Panel::Zip)->source.file, "b.zip"));
    bool dirShown = false;
    for (int i = 0; i < f->restorePanel(mainwin::Panel::Zip)->destination.dir->listCount(); ++i)
        dirShown |= f->restorePanel(mainwin::Panel::Zip)->destination.dir->list(i).endsWith("newdir", Qt::CaseInsensitive);
    EXPECT_TRUE(dirShown);
    EXPECT_FALSE(exists("c:\\tolvane.res"));
}

// Unlike a missing PKUNZIP, this failure ends the whole sequence: the password stays and the lists
// remain stale, with late.txt as the probe.
TEST_F(ZipPanel, TvndexinMissingBeepsAndStops) {
    fs::remove(host("c:\\tolvane\\tvndexin.exe"));
    setZipPassword(QStringLiteral("pw"));
    write("c:\\dest\\late.txt", "x");
    boxes->expect(plat::IDOK);
    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    // No "Clear password?", no re-reading.
    EXPECT_EQ(boxes->texts(), QStringList{"Not enough memory, or TVNDEXIN.EXE is missing!"});
    EXPECT_EQ(boxes->boxes()[0].style, 48);
    // Counted by the handler that RestoreWindow::SetUp installs after setting the counter to zero.
    EXPECT_EQ(beepCount(), 1);
    EXPECT_EQ(zipPassword(), "pw");
    EXPECT_FALSE(listed(f->restorePanel(mainwin::Panel::Zip)->destination.file, "late.txt"));
    // A busy mark left behind would make the next restore stop at "Shell already running".
    EXPECT_EQ(core::G().jobBusy, 0);
}

// Each dialog disables the window that opened it and enables it again on closing: main window,
// then Form6, then Form9 or Form8. The forms are hidden rather than destroyed, so the pointers
// fetched once are used again after each closing.
TEST_F(ZipPanel, DialogChain) {
    f->restorePanel(mainwin::Panel::Zip)->advanced->click();
    auto* adv = controls::instance<mainwin::Form6>();
    EXPECT_TRUE(adv->isVisible());
    EXPECT_EQ(adv->caption(), "ZIP");
    EXPECT_FALSE(f->isEnabled());

    // Password: OK keeps it, Cancel and the frame empty it.
    adv->Command3->click();
    auto* pw = controls::instance<mainwin::Form9>();
    EXPECT_TRUE(pw->isVisible());
    EXPECT_FALSE(adv->isEnabled());
    EXPECT_EQ(pw->Text1->passwordChar(), QChar(u'*'));
    EXPECT_EQ(pw->Label1->caption(), "Enter password:");
    pw->Text1->setText(QStringLiteral("kept"));
    pw->Command1->click();
    EXPECT_FALSE(pw->isVisible());
    EXPECT_TRUE(adv->isEnabled());
    EXPECT_EQ(zipPassword(), "kept");

    adv->Command3->click();
    // Fresh text before each way of leaving, so that an empty field afterwards is the work of that
    // way and not of the one before.
    pw->Text1->setText(QStringLiteral("typed"));
    pw->Command2->click();
    EXPECT_TRUE(zipPassword().isEmpty());
    EXPECT_TRUE(adv->isEnabled());

    adv->Command3->click();
    pw->Text1->setText(QStringLiteral("typed"));
    pw->close();
    EXPECT_FALSE(pw->isVisible());
    EXPECT_TRUE(zipPassword().isEmpty());
    EXPECT_TRUE(adv->isEnabled());

    adv->Command3->click();
    pw->Text1->setText(QStringLiteral("typed"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the event may live on the stack and the result can be checked
    // on the next line.
    QCoreApplication::sendEvent(pw, &esc);
    EXPECT_TRUE(zipPassword().isEmpty());

    // Sort: the choice stays.
    adv->Command1->click();
    auto* sort = controls::instance<mainwin::Form8>();
    EXPECT_TRUE(sort->isVisible());
    EXPECT_FALSE(adv->isEnabled());
    EXPECT_TRUE(sort->Option3D7->value());
    EXPECT_EQ(sort->sortOrder(), core::ZipSort::None);
    sort->Option3D6->setValue(true);
    sort->Command1->click();
    EXPECT_FALSE(sort->isVisible());
    EXPECT_TRUE(adv->isEnabled());
    // Read after the dialog was hidden: the choice is kept in the form's option buttons, where the
    // restore at the end finds it.
    EXPECT_EQ(sort->sortOrder(), core::ZipSort::Percentage);

    adv->Command2->click();
    EXPECT_FALSE(adv->isVisible());
    EXPECT_TRUE(f->isEnabled());

    // Closing "Advanced functions:" from its frame is its "&OK".
    f->restorePanel(mainwin::Panel::Zip)->advanced->click();
    adv->close();
    EXPECT_TRUE(f->isEnabled());

    f->restorePanel(mainwin::Panel::Zip)->execute->click();
    // Sums up the chain: -ep comes from the sort choice, and there is no -s because Escape emptied
    // the password, which is also why no box needs an answer here. The -d is the panel's initial
    // state.
    EXPECT_EQ(fakeLog(), "  -d -ep c:\\arc\\a.zip c:\\dest\\ ");
}

}  // namespace
}  // namespace restoretest
