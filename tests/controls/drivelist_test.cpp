// The drive list.
#include <QSignalSpy>

#include "controls/drivelist.h"
#include "fixture.h"
#include "platform/dospath.h"

using controls::DriveListBox;

using DriveListTest = PrefixTest;

// Checks the drive list box against a temporary DOS prefix: the texts it shows, which drive a
// loose text selects, when the change signal fires and what a refused choice leaves alone. The
// fixture gives each test its own prefix, and extra drive links are made before the list is built
// or refreshed.
TEST_F(DriveListTest, ListsThePrefixDrivesWithLowerCaseLetters) {
    danglingDrive('e');
    DriveListBox d;
    QStringList texts;
    for (int i = 0; i < d.listCount(); ++i) texts << d.list(i);
    ASSERT_EQ(texts.size(), 6) << texts.join(", ").toStdString();
    EXPECT_EQ(texts[0], "a:");
    EXPECT_EQ(texts[1], "b:");
    EXPECT_EQ(texts[2], "c: [drive_c]");
    EXPECT_EQ(texts[3], "d: [home]");
    EXPECT_EQ(texts[4], "e:");          // not ready: no label
    EXPECT_EQ(texts[5], "z: [/]");
    EXPECT_EQ(d.drive(), "c: [drive_c]");   // the DOS current drive
}

TEST_F(DriveListTest, SettingADriveReportsTheChangeBeforeReturning) {
    DriveListBox d;
    int changes = 0;
    QString seen;
    // The slot reads drive() during the signal, so seen shows that the new drive is already in
    // place when listeners run.
    QObject::connect(&d, &DriveListBox::changed, [&] { ++changes; seen = d.drive(); });
    EXPECT_TRUE(d.setDrive("Z:"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, "z: [/]");
    EXPECT_TRUE(d.setDrive("z: [/]"));   // the same drive: no change
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(d.setDrive("c:\\work"));
    EXPECT_EQ(d.drive().left(1), "c");
    EXPECT_EQ(changes, 2);
}

TEST_F(DriveListTest, ADriveThatIsNotReadyOrMissingFailsAndKeepsTheOldOne) {
    danglingDrive('e');
    DriveListBox d;
    ASSERT_TRUE(d.setDrive("d:"));
    // Attached after the move to d:, so the count covers only the three refused drives.
    QSignalSpy spy(&d, &DriveListBox::changed);
    EXPECT_FALSE(d.setDrive("e:"));
    EXPECT_FALSE(d.setDrive("q:"));
    EXPECT_FALSE(d.setDrive(""));
    EXPECT_EQ(d.drive(), "d: [home]");
    EXPECT_EQ(spy.count(), 0);
    // The DOS current drive is none of the list's business.
    EXPECT_EQ(plat::DosWorld::instance().currentDrive(), 'c');
}

TEST_F(DriveListTest, RefreshPicksUpNewDrivesAndKeepsTheShownOne) {
    DriveListBox d;
    ASSERT_TRUE(d.setDrive("z:"));
    fs::create_directories(prefix.root() / "drive_g");
    // The relative target is resolved from dosdevices, so it leads to the directory just made; its
    // name becomes the label.
    fs::create_symlink("../drive_g", prefix.root() / "dosdevices" / "g:");
    QSignalSpy spy(&d, &DriveListBox::changed);
    d.refresh();
    EXPECT_EQ(d.drive(), "z: [/]");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(d.setDrive("g:"));
    EXPECT_EQ(d.drive(), "g: [drive_g]");
}
