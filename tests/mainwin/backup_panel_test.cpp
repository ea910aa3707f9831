// The backup panel's rules and its option dialogs.
#include <QApplication>
#include <QTest>
#include <filesystem>

#include "archtools/comment_file_dialog.h"

#include "mainwin/backup_panel.h"
#include "mainwin/backup_targetname.h"
#include "mainwin/restore_arj_advanced.h"
#include "mainwin/password_dialog.h"
#include "mainwin/restore_zip_advanced.h"
#include "mainwin/restore_zip_sort.h"
#include "backup_fixture.h"

namespace {

using backuptest::BackupWindow;
using mainwin::Form1;

// Check3D12 is toggled through two full rounds because what leaving list-file mode does to
// Check3D11 depends on Check3D3: the first round leaves with recursion clear, the second with it
// set.
TEST_F(BackupWindow, MultipleFilesOnAndOffAgain) {
    f->backupPanel()->Check3D12->click();
    EXPECT_EQ(f->backupPanel()->Check3D12->value(), 1);
    EXPECT_TRUE(f->backupPanel()->Command19->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Command17->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Command18->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Command11->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Label11->isHidden());
    EXPECT_FALSE(f->backupPanel()->Label10[0]->isHidden());
    // Entering the mode empties the specification and leaving it puts "*.*" back, so a name typed
    // before the switch does not survive a round trip.
    EXPECT_EQ(f->backupPanel()->Text1->text(), "");
    EXPECT_EQ(f->backupPanel()->Check3D11->value(), 0);
    EXPECT_TRUE(f->backupPanel()->Check3D11->isEnabled());
    // Recursion is still clear here, which is the precondition for Check3D11 being greyed when the
    // mode is left below.
    EXPECT_EQ(f->backupPanel()->Check3D3->value(), 0);

    f->backupPanel()->Check3D12->click();
    EXPECT_FALSE(f->backupPanel()->Command19->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Command18->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Command11->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Label11->isHidden());
    EXPECT_TRUE(f->backupPanel()->Label10[1]->isHidden());
    EXPECT_EQ(f->backupPanel()->Text1->text(), "*.*");
    // Mark and availability are separate states: on leaving, the mark goes from 0 back to 1
    // although the box is greyed at the same moment.
    EXPECT_EQ(f->backupPanel()->Check3D11->value(), 1);
    EXPECT_FALSE(f->backupPanel()->Check3D11->isEnabled());   // recurse is clear

    // With recursion on, leaving list-file mode keeps "Store pathnames" usable.
    f->backupPanel()->Check3D12->click();
    f->backupPanel()->Check3D3->click();   // in list-file mode recursion does not touch "Store pathnames"
    EXPECT_TRUE(f->backupPanel()->Check3D11->isEnabled());
    // This is the same step as the second click above, but with Check3D3 set, so Check3D11 must
    // come out enabled instead of greyed.
    f->backupPanel()->Check3D12->click();
    EXPECT_TRUE(f->backupPanel()->Check3D11->isEnabled());
}

// Outside list-file mode Check3D11 follows Check3D3 at once. The first click turns recursion on
// and the second turns it off; only the enabled state goes back, not the mark.
TEST_F(BackupWindow, RecurseEnablesStorePathnamesInSingleFileMode) {
    EXPECT_FALSE(f->backupPanel()->Check3D11->isEnabled());
    f->backupPanel()->Check3D3->click();
    EXPECT_TRUE(f->backupPanel()->Check3D11->isEnabled());
    EXPECT_EQ(f->backupPanel()->Check3D11->value(), 1);
    f->backupPanel()->Check3D3->click();
    EXPECT_FALSE(f->backupPanel()->Check3D11->isEnabled());
    EXPECT_EQ(f->backupPanel()->Check3D11->value(), 1);   // the check mark stays
}

TEST_F(BackupWindow, SourceFileClicks) {
    // The mixed-case name keeps two spellings apart. entryIndex compares exactly and has to find
    // "report.txt", so the list shows lower case, while the specification must receive
    // "Report.TXT" as it is spelled on the disk.
    prefix->writeFile("drive_c/src/Report.TXT", "r");
    prefix->writeFile("drive_c/src/b.doc", "b");
    openSource("c:\\src");

    // Single-file mode: the name goes into the specification, nothing stays selected.
    clickFile("report.txt");
    EXPECT_EQ(f->backupPanel()->Text1->text(), "Report.TXT");
    EXPECT_EQ(f->backupPanel()->File1->selCount(), 0);
    // The caption still reports the click as one file although selCount is already 0, so the label
    // does not follow the selection being cleared.
    EXPECT_EQ(f->backupPanel()->Label11->caption(), "1 files selected.");

    // List-file mode: "*.*" is emptied, the selection stays and is counted.
    f->backupPanel()->Check3D12->click();
    // Entering the mode has already emptied the field, so the pattern is put back by hand;
    // otherwise the check below would pass without the click doing anything.
    f->backupPanel()->Text1->setText("*.*");
    clickFile("report.txt");
    EXPECT_EQ(f->backupPanel()->Text1->text(), "");
    // clickFile toggles, and the earlier single-file click left nothing selected, so both clicks
    // in this mode select an entry and the count reaches 2.
    clickFile("b.doc");
    EXPECT_EQ(f->backupPanel()->File1->selCount(), 2);
    EXPECT_EQ(f->backupPanel()->Label11->caption(), "2 files selected.");
    f->backupPanel()->Text1->setText("x");
    // Command11 is greyed in list-file mode, and click() on a disabled Qt button does nothing, so
    // it is enabled by hand to reach its handler.
    f->backupPanel()->Command11->setEnabled(true);
    f->backupPanel()->Command11->click();
    EXPECT_EQ(f->backupPanel()->Text1->text(), "*.*");
}

// The same four boxes are checked after a drive change and after a click, because both the archive
// drive and the mark of Check3D1 decide their state. The drives are taken in the order a:, c:, b:
// to show that a mark set on a: is suspended on c: and counts again on b:.
TEST_F(BackupWindow, MultiDiskFollowsTheArchiveDrive) {
    ASSERT_TRUE(f->backupPanel()->Drive2->setDrive("a:"));
    EXPECT_TRUE(f->backupPanel()->Check3D1->isEnabled());
    // The right drive alone is not enough: Check3D4 stays greyed until Check3D1 is ticked as well.
    EXPECT_FALSE(f->backupPanel()->Check3D4->isEnabled());
    f->backupPanel()->Check3D1->click();
    EXPECT_TRUE(f->backupPanel()->Check3D4->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D5->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Check3D13->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Check3D14->isEnabled());

    ASSERT_TRUE(f->backupPanel()->Drive2->setDrive("c:"));
    EXPECT_FALSE(f->backupPanel()->Check3D1->isEnabled());
    EXPECT_EQ(f->backupPanel()->Check3D1->value(), 1);    // the check mark stays
    EXPECT_FALSE(f->backupPanel()->Check3D4->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Check3D5->isEnabled());
    // Check3D13 and Check3D14 come back although Check3D1 is still ticked, so a mark on a greyed
    // box must not be taken as multi-disk being in force.
    EXPECT_TRUE(f->backupPanel()->Check3D13->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D14->isEnabled());

    // No click is needed here: the kept mark takes effect again as soon as the drive allows it.
    ASSERT_TRUE(f->backupPanel()->Drive2->setDrive("b:"));
    EXPECT_TRUE(f->backupPanel()->Check3D1->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D4->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D5->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Check3D13->isEnabled());

    f->backupPanel()->Check3D1->click();   // clear: the reverse
    EXPECT_FALSE(f->backupPanel()->Check3D4->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D13->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D14->isEnabled());
}

// The dialogs form a chain, main window to Form4 to Form2, in which an open dialog disables the
// window it was opened from and gives it back on closing. The dialogs are hidden, not destroyed,
// so adv and pw stay valid after closing and are used again.
TEST_F(BackupWindow, PasswordDialog) {
    f->backupPanel()->Command2->click();
    auto* adv = controls::instance<mainwin::Form4>();
    EXPECT_TRUE(adv->isVisible());
    EXPECT_FALSE(f->isEnabled());
    EXPECT_TRUE(adv->Command5->isEnabled());   // "&Delete files in archive..."
    adv->Command1->click();
    auto* pw = controls::instance<mainwin::Form2>();
    EXPECT_TRUE(pw->isVisible());
    EXPECT_FALSE(adv->isEnabled());
    EXPECT_EQ(pw->Text1->passwordChar(), QChar(u'*'));

    // Differ only in the case of one letter: refused, both emptied, the dialog stays.
    pw->Text1->setText("Secret");
    pw->Text2->setText("secret");
    // The answer has to be queued before the click, because the message box is raised and answered
    // inside click().
    boxes->expect(plat::IDOK);
    pw->Command1->click();
    // This is an assertion that ends the test, since reading boxes()[0] from an empty list would
    // be undefined.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "The passwords are not equal.");
    EXPECT_EQ(boxes->boxes()[0].style, 16);
    EXPECT_TRUE(boxes->boxes()[0].title.isEmpty());
    EXPECT_TRUE(pw->isVisible());
    EXPECT_EQ(pw->Text1->text(), "");
    EXPECT_EQ(pw->Text2->text(), "");

    // The blank in the password is deliberate: it has to be accepted and come out of
    // GatherBackupInputs unchanged.
    pw->Text1->setText("my pass");
    pw->Text2->setText("my pass");
    pw->Command1->click();
    EXPECT_FALSE(pw->isVisible());
    EXPECT_TRUE(adv->isEnabled());

    // Cancel after an accepted password keeps it.
    adv->Command1->click();
    pw->Text1->setText("other");
    pw->Command2->click();
    EXPECT_FALSE(pw->isVisible());
    EXPECT_EQ(pw->Text1->text(), "other");   // the fields keep what they hold
    // Cancel left "other" in the first field. The second has not been touched since the accepted
    // entry, so restoring the first is enough to make the two agree again.
    pw->Text1->setText("my pass");
    core::BackupInputs in = mainwin::GatherBackupInputs(*f);
    EXPECT_EQ(in.password, "my pass");
    EXPECT_EQ(in.passwordRepeat, "my pass");

    adv->Command3->click();
    EXPECT_FALSE(adv->isVisible());
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(BackupWindow, TemporaryFileAndCompressionDialogs) {
    f->backupPanel()->Command2->click();
    auto* adv = controls::instance<mainwin::Form4>();
    adv->Command2->click();
    auto* tmp = controls::instance<mainwin::Form7>();
    EXPECT_EQ(tmp->Check3D1->value(), 1);
    // A ticked Check3D1 stands for the default drive, so choosing a drive must clear it without a
    // click on the box; the gathered tempDefaultDrive below depends on that.
    ASSERT_TRUE(tmp->Drive1->setDrive("d:"));
    EXPECT_EQ(tmp->Check3D1->value(), 0);
    boxes->expect(plat::IDOK);
    tmp->Command2->click();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].style, 64);
    EXPECT_TRUE(boxes->boxes()[0].text.startsWith("A bug in PKZIP.EXE v2.04g"));
    tmp->Command1->click();
    EXPECT_TRUE(adv->isEnabled());

    adv->Command4->click();
    auto* comp = controls::instance<mainwin::Form5>();
    EXPECT_EQ(comp->level(), 3);
    comp->Option3D5->setValue(true);
    EXPECT_EQ(comp->level(), 4);
    comp->Command1->click();

    // Both choices reach the command line through the gathered inputs: drive d: becomes " -bd:\"
    // with its leading blank, and level 4, set by Option3D5 in place of the initial 3, becomes
    // "-ex".
    core::BackupInputs in = mainwin::GatherBackupInputs(*f);
    EXPECT_FALSE(in.tempDefaultDrive);
    EXPECT_EQ(in.tempDrive.left(1), "d");
    EXPECT_EQ(in.compression, 4);
    EXPECT_EQ(core::backupTempDrivePart(in), " -bd:\\");
    EXPECT_EQ(core::backupSwitchWord(in), "-ex");
}

TEST_F(BackupWindow, SelectAndUnselectByExtension) {
    // The names cover the edges of the match: equal extension, other case, different extension,
    // the letters without a dot, and an extension one letter short.
    for (const char* n : {"a.txt", "b.TXT", "c.doc", "dtxt", "e.tx"})
        prefix->writeFile(std::filesystem::path("drive_c/src") / n, "x");
    openSource("c:\\src");
    f->backupPanel()->Check3D12->click();

    f->backupPanel()->Command19->click();
    auto* sel = controls::instance<mainwin::Form18>();
    EXPECT_EQ(sel->caption(), "Select files");
    EXPECT_FALSE(f->isEnabled());
    // The extension is typed in upper case while the list shows lower case, so the comparison must
    // ignore case.
    sel->Text1->setText("TXT");
    sel->Command1->click();
    EXPECT_FALSE(sel->isVisible());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(sel->Text1->text(), "");
    EXPECT_TRUE(f->backupPanel()->File1->isSelected(entryIndex("a.txt")));
    EXPECT_TRUE(f->backupPanel()->File1->isSelected(entryIndex("b.txt")));
    EXPECT_TRUE(f->backupPanel()->File1->isSelected(entryIndex("dtxt")));   // the last three characters
    EXPECT_FALSE(f->backupPanel()->File1->isSelected(entryIndex("c.doc")));
    // The last three characters of "e.tx" are ".tx", which differ from "txt"; those of "dtxt" are
    // equal to it, so that name is taken without having a dot.
    EXPECT_FALSE(f->backupPanel()->File1->isSelected(entryIndex("e.tx")));

    f->backupPanel()->Command17->click();
    auto* unsel = controls::instance<mainwin::Form19>();
    EXPECT_EQ(unsel->caption(), "Unselect files");
    unsel->Text1->setText("txt");
    unsel->Command2->click();   // Cancel: nothing changes
    // The three are a.txt, b.TXT and dtxt from the selection made above.
    EXPECT_EQ(f->backupPanel()->File1->selCount(), 3);
    f->backupPanel()->Command17->click();
    unsel->Command3->click();   // "*.*": every entry
    EXPECT_EQ(f->backupPanel()->File1->selCount(), 0);
    f->backupPanel()->Command19->click();
    sel->Command3->click();
    EXPECT_EQ(f->backupPanel()->File1->selCount(), 5);

    // Closed from its frame: nothing changes, the field is emptied, the main window is back.
    f->backupPanel()->Command17->click();
    unsel->Text1->setText("txt");
    // close() takes the way of the window frame instead of the Cancel button. Had the typed "txt"
    // been applied, the count would fall from 5 to 2.
    unsel->close();
    EXPECT_FALSE(unsel->isVisible());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(unsel->Text1->text(), "");
    EXPECT_EQ(f->backupPanel()->File1->selCount(), 5);
}

TEST_F(BackupWindow, TargetNameDialog) {
    // A root directory has no last name to build on, so the proposal falls back to "unnamed";
    // "C:\DATA\LETTERS" below gives "LETTERS" from its last part.
    mainwin::FormTargetName root("C:\\");
    EXPECT_EQ(root.Text1->text(), "unnamed.zip");
    EXPECT_EQ(root.caption(), "Enter target filename");
    mainwin::FormTargetName dlg("C:\\DATA\\LETTERS");
    EXPECT_EQ(dlg.Text1->text(), "LETTERS.zip");
    // Only the part before the extension is selected, so that typing replaces the name and leaves
    // ".zip" standing.
    EXPECT_EQ(dlg.Text1->selText(), "LETTERS");

    dlg.Text1->setText("backup");
    boxes->expect(plat::IDOK);
    // A name without an extension is refused but completed in the field, so a second click on the
    // same button accepts it. Until then acceptedName() stays empty, which is how a caller can
    // tell that no name was accepted.
    dlg.Command1->click();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Illegal filename.");
    EXPECT_EQ(boxes->boxes()[0].style, 64);
    EXPECT_EQ(dlg.Text1->text(), "backup.zip");
    EXPECT_EQ(dlg.Text1->selText(), "backup");
    EXPECT_EQ(dlg.acceptedName(), "");

    dlg.Command1->click();
    EXPECT_EQ(dlg.acceptedName(), "backup.zip");
}

// Three refusals are provoked on one window. The boxes are cleared between them, so that a size of
// 1 and index 0 refer to the latest click.
TEST_F(BackupWindow, ExecuteChecksBeforeAnythingRuns) {
    f->backupPanel()->Text1->setText("");
    boxes->expect(plat::IDOK);
    f->backupPanel()->Command4->click();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "No files selected for backup.");
    EXPECT_EQ(boxes->boxes()[0].style, 48);

    boxes->clear();
    f->backupPanel()->Text1->setText("*.*");
    // The box is set through setValue because a click on it would open the comment dialog.
    f->backupPanel()->Check3D14->setValue(1);   // ticked without a comment file
    boxes->expect(plat::IDOK);
    f->backupPanel()->Command4->click();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "No ZIP-comment file selected.");
    EXPECT_EQ(boxes->boxes()[0].title, " ");

    boxes->clear();
    // The comment box is still ticked without a file, so this also fixes the order of the checks:
    // a running job is reported before the missing comment file.
    core::G().jobBusy = 1;
    boxes->expect(plat::IDOK);
    f->backupPanel()->Command4->click();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_TRUE(boxes->boxes()[0].text.startsWith("Shell already running."));
    // The flag is global state and not part of the window, so it is put back by hand.
    core::G().jobBusy = 0;
}

}  // namespace

namespace {

using backuptest::BackupWindow;

TEST_F(BackupWindow, CommentBoxAndMoreFilesOpenTheirDialogs) {
    f->backupPanel()->Check3D14->click();   // ticked: the comment dialog opens over the disabled main window
    archtools::Form44* dlg = nullptr;
    // The dialog is looked for among the top-level windows of the application, and the visibility
    // test passes over a hidden one of the same type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<archtools::Form44*>(w); d && d->isVisible()) dlg = d;
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(f->isEnabled());
    dlg->cancelClicked();
    EXPECT_EQ(f->backupPanel()->Check3D14->value(), 0);
    // Pending events run first, so that a closing which finishes through the event loop is
    // complete before the main window is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isEnabled());

    f->backupPanel()->Check3D12->click();
    f->backupPanel()->Command18->click();
    EXPECT_TRUE(selection::moreFilesDialog().isVisible());
    EXPECT_FALSE(f->isEnabled());
    // Confirming with nothing chosen must also give the main window back.
    selection::moreFilesDialog().confirm();
    EXPECT_TRUE(f->isEnabled());
}

// Enter after typing a pattern in "ZIP-comment text-file" only finishes the typing: the dialog
// has no default button, so it stays open and the comment box stays ticked.
TEST_F(BackupWindow, EnterInTheCommentDialogKeepsItOpen) {
    f->show();
    f->backupPanel()->Check3D14->click();
    archtools::Form44* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<archtools::Form44*>(w); d && d->isVisible()) dlg = d;
    ASSERT_NE(dlg, nullptr);
    // In a Qt dialog a Return that the focused field does not use up presses the default button,
    // so a single default here would close the dialog during typing.
    for (auto* b : dlg->findChildren<controls::CommandButton*>()) EXPECT_FALSE(b->isDefault());
    dlg->Text2->setFocus();
    // Selecting the whole text makes the typed pattern replace the old one instead of being added
    // to it.
    dlg->Text2->selectAll();
    QTest::keyClicks(dlg->Text2, "*.doc");
    QTest::keyClick(dlg->Text2, Qt::Key_Return);
    QTest::keyClick(dlg->Text1, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(f->backupPanel()->Check3D14->value(), 1);
    EXPECT_FALSE(f->isEnabled());
    // The dialog is still open and holds the main window disabled, so it is cancelled before the
    // test ends.
    dlg->cancelClicked();
}

// Only the buttons named as defaults are defaults, however the window is shown; the main
// window has none (its first button, "T&olvane FileManager", is greyed and not the default).
// Each window has the frame it is allowed: the main window minimises and closes, the dialogs
// only close.
TEST_F(BackupWindow, DefaultButtonsAndFramesOfTheWindows) {
    // Returns name and caption of the default buttons instead of a count, so a failed comparison
    // shows which button is wrong.
    auto defaults = [](controls::Form* w) {
        QStringList names;
        for (auto* b : w->findChildren<controls::CommandButton*>())
            if (b->isDefault()) names << b->objectName() + u'=' + b->caption();
        return names;
    };
    f->show();
    // A button gets the focus before the check, because Qt can turn a focused auto-default button
    // into the default one.
    control<controls::CommandButton>(f, "Command9")->setFocus();
    EXPECT_EQ(defaults(f), QStringList());
    EXPECT_EQ(f->windowType(), Qt::Window);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);

    // The list is compared as a whole: an empty one demands that the window has no default button.
    struct Case {
        controls::Form* window;
        QStringList defaults;
    };
    // These three are fetched ahead of the table because their expected entries are built from the
    // object name of their own Command1.
    auto* pw = controls::instance<mainwin::Form2>();
    auto* zipPw = controls::instance<mainwin::Form9>();
    auto* arjPw = controls::instance<mainwin::Form11>();
    const Case cases[] = {
        {.window = controls::instance<mainwin::Form4>(), .defaults = {}},
        {.window = pw, .defaults = {pw->Command1->objectName() + u'=' + "&OK"}},
        {.window = controls::instance<mainwin::Form5>(), .defaults = {}},
        {.window = controls::instance<mainwin::Form7>(), .defaults = {}},
        {.window = controls::instance<mainwin::Form18>(), .defaults = {}},
        {.window = controls::instance<mainwin::Form19>(), .defaults = {}},
        {.window = controls::instance<mainwin::Form6>(), .defaults = {}},
        {.window = controls::instance<mainwin::Form8>(), .defaults = {}},
        {.window = zipPw, .defaults = {zipPw->Command1->objectName() + u'=' + "&OK"}},
        {.window = controls::instance<mainwin::Form10>(), .defaults = {}},
        {.window = arjPw, .defaults = {arjPw->Command1->objectName() + u'=' + "&OK"}},
    };
    for (const Case& c : cases) {
        // Adds the class of the window to a failure message, since the checks in the loop are the
        // same for the whole table.
        SCOPED_TRACE(c.window->metaObject()->className());
        c.window->showFrom(f);
        // A focused button is no default either.
        if (auto buttons = c.window->findChildren<controls::CommandButton*>(); !buttons.isEmpty())
            buttons.last()->setFocus();
        EXPECT_EQ(defaults(c.window), c.defaults);
        EXPECT_EQ(c.window->windowType(), Qt::Dialog);
        EXPECT_TRUE(c.window->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(c.window->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(c.window->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Hiding the dialog must enable the main window again; the next round opens its dialog
        // from that same window.
        c.window->hide();
        EXPECT_TRUE(f->isEnabled());
    }
}

}  // namespace
