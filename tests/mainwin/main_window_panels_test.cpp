// The four panels kept in step: change steps, remembered drives and directories, mode and
// archiver switching by options and menu, the silent fall-back of a drive that is not ready,
// "Transfer path", the name fields, free-space captions and re-reading.
#include "main_window_fixture.h"

#include "core/driveinfo.h"

namespace mainwindowtest {
namespace {

using mainwin::Panel;

// Every case starts with a settings file in place and may not raise a message box at all. The
// check in TearDown turns even a box that a case never looks at into a failure, which is how
// "silent" behaviour is proved in the cases below.
class PanelsTest : public Form1Test {
protected:
    // The base set-up has to come first, then the window is started. If the ASSERT fails,
    // googletest skips the test body but still calls TearDown, so an unexpected start-up box is
    // reported there with its text.
    void SetUp() override {
        Form1Test::SetUp();
        startWithSettings();
        ASSERT_TRUE(boxes->boxes().empty());
    }
    // EXPECT rather than ASSERT, because an ASSERT would return here and Form1Test::TearDown would
    // not run. The joined texts show in the failure which box came.
    void TearDown() override {
        EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join(u'|').toStdString();
        Form1Test::TearDown();
    }
    // Adds the four yes/no answers as 0 or 1. A result of 1 proves that the panels exclude each
    // other, which asking panelShown for the expected panel alone would not.
    int shownCount() const {
        int n = 0;
        for (Panel p : {Panel::Backup, Panel::Zip, Panel::Lha, Panel::Arj}) n += f->panelShown(p);
        return n;
    }
    // A user choosing an entry of a drive list.
    static void pick(controls::DriveListBox* d, char driveLetter) {
        // Only the first character of an entry is compared, with case, so callers pass lower-case
        // letters. The search stops at the first match.
        for (int i = 0; i < d->count(); ++i)
            if (d->itemText(i).startsWith(QLatin1Char(driveLetter))) {
                d->setCurrentIndex(i);
                return;
            }
        // FAIL records the failure and returns from pick only; the calling test goes on. Tests
        // that depend on the new drive therefore check its letter themselves.
        FAIL() << "no drive " << driveLetter;
    }
    // Gives the index of an exact, case-sensitive match or -1, so callers test for "listed" with
    // at least 0 and for "not listed" with below 0.
    static int entry(controls::FileListBox* l, const QString& name) {
        for (int i = 0; i < l->listCount(); ++i)
            if (l->list(i) == name) return i;
        return -1;
    }
};

TEST_F(PanelsTest, FirstRestoreSelectsZipThenTheArchiverUsedLast) {
    // Only the restore mode is chosen here. That Option3D1 comes on as well is the window's own
    // doing, since no archiver has been used yet.
    control<controls::Option3D>(f, "Option3D5")->setValue(true);
    EXPECT_TRUE(control<controls::Option3D>(f, "Option3D1")->value());
    EXPECT_TRUE(f->panelShown(Panel::Zip));
    EXPECT_EQ(shownCount(), 1);
    for (auto* o : {control<controls::Option3D>(f, "Option3D1"), control<controls::Option3D>(f, "Option3D2"), control<controls::Option3D>(f, "Option3D3")}) EXPECT_TRUE(o->isEnabled());

    control<controls::Option3D>(f, "Option3D2")->setValue(true);   // LZH
    EXPECT_TRUE(f->panelShown(Panel::Lha));
    // Archivers are remembered as 1 for ZIP, 2 for LZH and 3 for ARJ, the same numbers that
    // menuRestore takes.
    EXPECT_EQ(f->remembered.lastRestoreArchiver, 2);

    control<controls::Option3D>(f, "Option3D4")->setValue(true);   // Backup
    EXPECT_TRUE(f->panelShown(Panel::Backup));
    EXPECT_EQ(shownCount(), 1);
    // Backup mode both clears and disables the three archiver options. The options therefore
    // cannot tell which archiver was used last; that has to survive in
    // remembered.lastRestoreArchiver.
    for (auto* o : {control<controls::Option3D>(f, "Option3D1"), control<controls::Option3D>(f, "Option3D2"), control<controls::Option3D>(f, "Option3D3")}) {
        EXPECT_FALSE(o->value());
        EXPECT_FALSE(o->isEnabled());
    }
    EXPECT_EQ(f->backupPanel()->Label11->caption(), QStringLiteral("0 files selected"));

    // Option3D2 was cleared above, so its coming back on can only stem from the remembered 2.
    // Without the memory this step would end at ZIP, as the first one did.
    control<controls::Option3D>(f, "Option3D5")->setValue(true);   // Restore again: LZH
    EXPECT_TRUE(control<controls::Option3D>(f, "Option3D2")->value());
    EXPECT_TRUE(f->panelShown(Panel::Lha));
    EXPECT_EQ(shownCount(), 1);
}

TEST_F(PanelsTest, MenuArjFromTheZipPanelGoesStraightThere) {
    f->mnuzip->trigger();
    ASSERT_TRUE(f->panelShown(Panel::Zip));
    // One menu entry has to bring both option groups along: the mode stays at restore while the
    // archiver moves from Option3D1 to Option3D3.
    f->mnuarj->trigger();
    EXPECT_TRUE(f->panelShown(Panel::Arj));
    EXPECT_EQ(shownCount(), 1);
    EXPECT_TRUE(control<controls::Option3D>(f, "Option3D5")->value());
    EXPECT_TRUE(control<controls::Option3D>(f, "Option3D3")->value());
    EXPECT_FALSE(control<controls::Option3D>(f, "Option3D1")->value());
    // The menu's selection must be back at 0 after the switch, so that nothing of it is left over
    // when the mode is next changed with the options.
    EXPECT_EQ(f->remembered.menuSelection, 0);
}

// Sets the two sources of the archiver against each other: the memory says 3 (ARJ) while the menu
// asks for ZIP. The way through Backup matters, because only a change from Backup to restore mode
// brings in the remembered archiver.
TEST_F(PanelsTest, MenuChoiceWinsOverTheRememberedArchiver) {
    f->mnuarj->trigger();
    ASSERT_EQ(f->remembered.lastRestoreArchiver, 3);
    f->mnubackup->trigger();
    ASSERT_TRUE(f->panelShown(Panel::Backup));
    f->mnuzip->trigger();   // from Backup: Restore without the automatic ARJ, then ZIP
    EXPECT_TRUE(f->panelShown(Panel::Zip));
    EXPECT_TRUE(control<controls::Option3D>(f, "Option3D1")->value());
    EXPECT_FALSE(control<controls::Option3D>(f, "Option3D3")->value());
    // The menu choice also replaces the memory, from 3 to 1, so the next plain change to restore
    // mode would give ZIP.
    EXPECT_EQ(f->remembered.lastRestoreArchiver, 1);
    EXPECT_EQ(f->remembered.menuSelection, 0);
}

TEST_F(PanelsTest, DirectoryChangeOnTheSameDriveCarriesOver) {
    f->mnuzip->trigger();
    // Only the directory list is moved. The file list and the remembered directory must follow
    // through the window's own handlers, and the remembered value is what the other panels are
    // later set from.
    ASSERT_TRUE(f->restorePanel(mainwin::Panel::Zip)->source.dir->setPath(QStringLiteral("c:\\docs")));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->source.file->path(), QStringLiteral("c:\\docs"));
    EXPECT_EQ(f->remembered.sourceDir, QStringLiteral("c:\\docs"));
    // Source and destination get different directories, so a mix-up of the two sides shows in the
    // checks after the switch.
    ASSERT_TRUE(f->restorePanel(mainwin::Panel::Zip)->destination.dir->setPath(QStringLiteral("c:\\docs\\sub")));

    control<controls::Option3D>(f, "Option3D3")->setValue(true);   // ARJ, whose source list already shows drive C:
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Arj)->source.dir->path(), QStringLiteral("c:\\docs"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Arj)->source.file->path(), QStringLiteral("c:\\docs"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Arj)->destination.dir->path(), QStringLiteral("c:\\docs\\sub"));

    // On the backup panel Dir1 is the source side and Dir2 the destination side, and both are set
    // from the same remembered pair as the restore panels.
    control<controls::Option3D>(f, "Option3D4")->setValue(true);   // and the backup panel
    EXPECT_EQ(f->backupPanel()->Dir1->path(), QStringLiteral("c:\\docs"));
    EXPECT_EQ(f->backupPanel()->Dir2->path(), QStringLiteral("c:\\docs\\sub"));
}

TEST_F(PanelsTest, DirectoryChangeOnAnotherDriveGivesThatDrivesCurrentDirectory) {
    f->mnuzip->trigger();
    pick(f->restorePanel(mainwin::Panel::Zip)->source.drive, 'e');
    // Stops here if the drive did not change, since every later check assumes that the source side
    // is on E:.
    ASSERT_EQ(letter(f->restorePanel(mainwin::Panel::Zip)->source.drive), QStringLiteral("e"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->source.dir->path(), QStringLiteral("e:\\"));
    ASSERT_TRUE(f->restorePanel(mainwin::Panel::Zip)->source.dir->setPath(QStringLiteral("e:\\work")));
    // Only the first letter is compared, because the stored drive text can hold more than the
    // letter, such as the colon in "f:".
    EXPECT_EQ(f->remembered.sourceDrive.left(1), QStringLiteral("e"));
    EXPECT_EQ(f->remembered.sourceDir, QStringLiteral("e:\\work"));

    // The ARJ panel still shows drive C:. Moving it to E: opens E:'s current directory (its
    // root) and that replaces the remembered directory before it is applied.
    control<controls::Option3D>(f, "Option3D3")->setValue(true);
    EXPECT_EQ(letter(f->restorePanel(mainwin::Panel::Arj)->source.drive), QStringLiteral("e"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Arj)->source.dir->path(), QStringLiteral("e:\\"));
    EXPECT_EQ(f->remembered.sourceDir, QStringLiteral("e:\\"));
}

TEST_F(PanelsTest, NotReadyDriveFallsBackSilently) {
    ASSERT_TRUE(f->backupPanel()->Dir1->setPath(QStringLiteral("c:\\docs")));
    // Drive F: is in the list but not ready. The list must return to C: and the directory must
    // still be c:\docs; a fall-back that chose C: afresh could lose it.
    pick(f->backupPanel()->Drive1, 'f');
    EXPECT_EQ(letter(f->backupPanel()->Drive1), QStringLiteral("c"));
    EXPECT_EQ(f->backupPanel()->Dir1->path(), QStringLiteral("c:\\docs"));
    EXPECT_EQ(f->remembered.sourceDrive.left(1), QStringLiteral("c"));

    // Fixed free space per drive, so that other programs writing to the disk meanwhile do not
    // change the caption under the test.
    core::SetFreeBytesSource([](int drive) { return std::int64_t(drive) * 1000000; });
    // The destructor puts the normal source back on every way out of the test, also when the
    // ASSERT below returns early. Otherwise the made-up numbers would reach later tests.
    struct Restore { ~Restore() { core::SetFreeBytesSource(nullptr); } } restore;
    // Drives count from A: as 1, so C: gives 3000000 bytes and F: would give 6000000. A caption
    // left behind by the failed change to F: would therefore differ from the one kept in "before".
    mainwin::UpdateFreeSpaceCaptions(*f);
    const QString before = f->backupPanel()->Label1->caption();
    // Two empty captions would also compare equal at the end, so the starting caption must hold
    // text.
    ASSERT_FALSE(before.isEmpty());
    pick(f->backupPanel()->Drive2, 'f');
    EXPECT_EQ(letter(f->backupPanel()->Drive2), QStringLiteral("c"));
    EXPECT_EQ(f->backupPanel()->Dir2->path(), QStringLiteral("c:\\"));
    EXPECT_EQ(core::G().destinationDrive.left(1), QStringLiteral("c"));
    EXPECT_EQ(f->backupPanel()->Label1->caption(), before);   // back to drive C:'s free space
    // (no message box: the fixture's TearDown checks that none came)
}

TEST_F(PanelsTest, FailedSwitchResetsTheDestinationDrive) {
    // Written straight into the program state, past the drive list, so that the drive first turns
    // out to be unusable when the panel switch applies it.
    core::G().destinationDrive = QStringLiteral("f:");   // remembered, then unplugged
    f->mnuzip->trigger();
    EXPECT_TRUE(f->panelShown(Panel::Zip));
    // The stored drive and the list part ways here: the state is reset to "d:", while the list on
    // the ZIP panel stays at C:. The switch itself still succeeds, and without a message box.
    EXPECT_EQ(core::G().destinationDrive, QStringLiteral("d:"));
    EXPECT_EQ(letter(f->restorePanel(mainwin::Panel::Zip)->destination.drive), QStringLiteral("c"));
}

TEST_F(PanelsTest, TransferPathCopiesTheSourceSide) {
    f->mnuzip->trigger();
    pick(f->restorePanel(mainwin::Panel::Zip)->source.drive, 'e');
    ASSERT_TRUE(f->restorePanel(mainwin::Panel::Zip)->source.dir->setPath(QStringLiteral("e:\\work")));
    // A drive change opens that drive's current directory, here the root of E:. Ending at e:\work
    // thus shows that the directory is applied after the drive; the other order would leave the
    // destination at e:\.
    f->restorePanel(mainwin::Panel::Zip)->transfer->click();
    EXPECT_EQ(letter(f->restorePanel(mainwin::Panel::Zip)->destination.drive), QStringLiteral("e"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->destination.dir->path(), QStringLiteral("e:\\work"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->destination.file->path(), QStringLiteral("e:\\work"));
    EXPECT_EQ(core::G().destinationDrive.left(1), QStringLiteral("e"));
    // The copy must reach the remembered values too, because the next panel switch sets its lists
    // from them.
    EXPECT_EQ(f->remembered.destinationDir, QStringLiteral("e:\\work"));
}

TEST_F(PanelsTest, ArchiveListsNameTheArchiveAndEnterSetsThePattern) {
    f->mnuzip->trigger();
    ASSERT_TRUE(f->restorePanel(mainwin::Panel::Zip)->source.dir->setPath(QStringLiteral("c:\\docs")));
    // The position depends on what else the directory holds, so the archive is looked up by name
    // and the test stops if it is not listed.
    const int i = entry(f->restorePanel(mainwin::Panel::Zip)->source.file, QStringLiteral("old.zip"));
    ASSERT_GE(i, 0);
    f->restorePanel(mainwin::Panel::Zip)->source.file->setListIndex(i);
    // Selecting by index is not relied on to count as a click, so the signal that a mouse click
    // would give is emitted by hand. The same is done for the Enter key below.
    emit f->restorePanel(mainwin::Panel::Zip)->source.file->clicked();
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->nameField->text(), QStringLiteral("old.zip"));

    // "n*.zip" fits new.zip but not old.zip, so a list of exactly one entry proves that the
    // pattern was applied and not just stored.
    f->restorePanel(mainwin::Panel::Zip)->nameField->setText(QStringLiteral("n*.zip"));
    emit f->restorePanel(mainwin::Panel::Zip)->nameField->enterPressed();
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->source.file->pattern(), QStringLiteral("n*.zip"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->source.file->listCount(), 1);
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->source.file->list(0), QStringLiteral("new.zip"));
}

TEST_F(PanelsTest, NameFieldsSelectOnFocus) {
    struct Case {
        const char* text;
        const char* selected;
    };
    // Focus selects the name before the dot, ready to be typed over while the extension stays:
    // "BACKUP.ZIP" gives its first six characters. With no dot ("Z") or nothing before it (".ZIP")
    // nothing is selected.
    for (const Case& c : {Case{"BACKUP.ZIP", "BACKUP"}, Case{"Z", ""}, Case{".ZIP", ""}}) {
        f->backupPanel()->Text2->setText(QString::fromLatin1(c.text));
        emit f->backupPanel()->Text2->focusIn();
        EXPECT_EQ(f->backupPanel()->Text2->selText(), QString::fromLatin1(c.selected)) << c.text;
    }
    // The other name field holds a file pattern and is selected as a whole, dot and extension
    // included.
    f->backupPanel()->Text1->setText(QStringLiteral("*.doc"));
    emit f->backupPanel()->Text1->focusIn();
    EXPECT_EQ(f->backupPanel()->Text1->selText(), QStringLiteral("*.doc"));
}

TEST_F(PanelsTest, FreeSpaceCaptionsOfTheShowingPanel) {
    // Made-up sizes with one value on each side of the change of unit. Drives count from A: as 1,
    // which makes C: 3 and E: 5.
    core::SetFreeBytesSource([](int drive) -> std::int64_t {
        if (drive == 3) return 2500000;   // C:
        if (drive == 5) return 999;       // E:
        return -1;
    });
    mainwin::UpdateFreeSpaceCaptions(*f);
    // The unit is a million bytes: 2500000 gives 2.50. Division by 1048576 would give 2.38.
    EXPECT_EQ(f->backupPanel()->Label1->caption(), QStringLiteral("2.50 Mb free"));
    // Emptied first, so that the caption found after the switch must have been written by the
    // switch.
    f->restorePanel(mainwin::Panel::Zip)->freeSpace->setCaption(QString());

    f->mnuzip->trigger();
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->freeSpace->caption(), QStringLiteral("2.50 Mb free"));
    pick(f->restorePanel(mainwin::Panel::Zip)->destination.drive, 'e');   // a destination drive change sets its caption first
    // Below a thousand the number is shown in plain bytes without decimals.
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->freeSpace->caption(), QStringLiteral("999 bytes free"));

    // No panel showing: nothing changes.
    f->restorePanel(mainwin::Panel::Zip)->hide();
    // A text that no calculation can produce: any write to the caption would replace it. Both
    // routines must also cope with there being no showing panel at all.
    f->restorePanel(mainwin::Panel::Zip)->freeSpace->setCaption(QStringLiteral("unchanged"));
    mainwin::UpdateFreeSpaceCaptions(*f);
    mainwin::RefreshPanelLists(*f);
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->freeSpace->caption(), QStringLiteral("unchanged"));
}

TEST_F(PanelsTest, RereadAndRefreshPickUpNewFiles) {
    ASSERT_TRUE(f->backupPanel()->Dir1->setPath(QStringLiteral("c:\\docs")));
    // A stale count is planted to see it reset. Re-reading drops the selection, so the counter has
    // to go back to zero with it.
    f->backupPanel()->Label11->setCaption(QStringLiteral("3 files selected."));
    prefix->writeFile("drive_c/docs/later.txt", "x");
    // Writing a file inside newdir creates the directory as well, which gives the directory list
    // something new to find.
    prefix->writeFile("drive_c/docs/newdir/x.txt", "x");
    // The lists do not watch the disk. The new file must still be absent here, or the check after
    // the re-read would prove nothing.
    EXPECT_LT(entry(f->backupPanel()->File1, QStringLiteral("later.txt")), 0);
    f->mnureread->trigger();
    EXPECT_GE(entry(f->backupPanel()->File1, QStringLiteral("later.txt")), 0);
    EXPECT_EQ(f->backupPanel()->Label11->caption(), QStringLiteral("0 files selected"));
    // The directory list holds full paths, so the new entry is compared with its whole path and
    // not just "newdir".
    bool sawDir = false;
    for (int i = 0; i < f->backupPanel()->Dir1->listCount(); ++i)
        sawDir |= f->backupPanel()->Dir1->list(i) == QStringLiteral("c:\\docs\\newdir");
    EXPECT_TRUE(sawDir);

    // RefreshPanelLists re-reads the showing panel only.
    f->mnuarj->trigger();
    ASSERT_TRUE(f->restorePanel(mainwin::Panel::Arj)->source.dir->setPath(QStringLiteral("c:\\docs")));
    // The ARJ list starts with the pattern "*.a*", which would hide third.txt however often the
    // list is read.
    f->restorePanel(mainwin::Panel::Arj)->source.file->setPattern(QStringLiteral("*.*"));
    prefix->writeFile("drive_c/docs/third.txt", "x");
    mainwin::RefreshPanelLists(*f);
    EXPECT_GE(entry(f->restorePanel(mainwin::Panel::Arj)->source.file, QStringLiteral("third.txt")), 0);
    // File1 was last read before third.txt existed. Its absence shows that the hidden backup panel
    // was left alone.
    EXPECT_LT(entry(f->backupPanel()->File1, QStringLiteral("third.txt")), 0);
}

TEST_F(PanelsTest, ArchiveDriveOnAFloppyOffersMultipleDisks) {
    pick(f->backupPanel()->Drive2, 'a');
    ASSERT_EQ(letter(f->backupPanel()->Drive2), QStringLiteral("a"));
    EXPECT_TRUE(f->backupPanel()->Check3D1->isEnabled());
    // Ticked while enabled, to see that the tick outlives the stay on C:, where the box is only
    // disabled and keeps its value of 1.
    f->backupPanel()->Check3D1->setValue(1);
    pick(f->backupPanel()->Drive2, 'c');
    EXPECT_FALSE(f->backupPanel()->Check3D1->isEnabled());
    EXPECT_EQ(f->backupPanel()->Check3D1->value(), 1);
    EXPECT_FALSE(f->backupPanel()->Check3D4->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D13->isEnabled());
    // Back on the floppy with the tick still set, the dependent boxes change places: Check3D4 and
    // Check3D5 become available and Check3D13 and Check3D14 do not, the reverse of what C: gave
    // for Check3D4 and Check3D13.
    pick(f->backupPanel()->Drive2, 'a');
    EXPECT_TRUE(f->backupPanel()->Check3D1->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D4->isEnabled());
    EXPECT_TRUE(f->backupPanel()->Check3D5->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Check3D13->isEnabled());
    EXPECT_FALSE(f->backupPanel()->Check3D14->isEnabled());
}

// No two controls of a panel cover each other, also with the "+" marks of "&Multiple files"
// shown: a mark drawn over the "*.*" button or a name field makes both hard to read.
TEST_F(PanelsTest, ControlsOfEachPanelDoNotOverlap) {
    // The window must be on screen, because isVisible is false for every child of a hidden window
    // and the loop below would then compare nothing.
    f->show();
    f->backupPanel()->Check3D12->click();   // shows the two "+" marks and the selection counter
    // Pairs each frame with the number that selects it; 0 stands for the backup panel, which has
    // its own menu routine.
    const struct { int archiver; controls::Frame3D* frame; } panels[] = {
        {0, f->backupPanel()}, {1, f->restorePanel(mainwin::Panel::Zip)}, {2, f->restorePanel(mainwin::Panel::Lha)}, {3, f->restorePanel(mainwin::Panel::Arj)}};
    for (const auto& p : panels) {
        if (p.archiver == 0) f->menuBackup(); else f->menuRestore(p.archiver);
        // Lets pending show and layout events run, so that the rectangles compared are the final
        // ones.
        QCoreApplication::processEvents();
        ASSERT_TRUE(p.frame->isVisible()) << p.frame->objectName().toStdString();
        QList<QWidget*> shown;
        // Takes the frame's direct children only. Their rectangles share the frame's coordinates
        // and can be compared as they are; objects that are no widgets, separate windows and
        // hidden controls are left out.
        for (QObject* o : p.frame->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->isVisible())
                shown << w;
        // Starting j at i + 1 takes each pair once and no control against itself: four controls
        // give six comparisons. Rectangles that merely touch do not count as intersecting.
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << p.frame->objectName().toStdString() << ": "
                    << shown[i]->objectName().toStdString() << " and "
                    << shown[j]->objectName().toStdString();
    }
    // A second click takes back the first, so the panel is left without the "+" marks.
    f->backupPanel()->Check3D12->click();
}

}  // namespace
}  // namespace mainwindowtest
