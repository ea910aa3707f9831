// The path browser: drive, directory and file list in step, and the silent fall-back.
#include "controls/pathbrowser.h"
#include "fixture.h"
#include "platform/dospath.h"

using controls::DirListBox;
using controls::DriveListBox;
using controls::FileListBox;
using controls::PathBrowser;

using PathBrowserTest = PrefixTest;

namespace {

// A user choosing an entry of a drive list (the program cannot show a drive that is not ready).
void pick(DriveListBox& d, char letter) {
    for (int i = 0; i < d.count(); ++i)
        if (d.itemText(i).startsWith(QLatin1Char(letter))) {
            d.setCurrentIndex(i);
            return;
        }
    FAIL() << "no drive " << letter;
}

}  // namespace

TEST_F(PathBrowserTest, DriveMovesDirectoryWhichMovesTheFiles) {
    file("work/a.txt");
    file("z.txt");
    DriveListBox drive;
    DirListBox dir;
    FileListBox files;
    PathBrowser b(&drive, &dir, &files);
    QStringList paths;
    QStringList drives;
    QObject::connect(&b, &PathBrowser::changed, [&](const QString& p) { paths << p; });
    QObject::connect(&b, &PathBrowser::driveChanged,
                     [&](const QString& d, bool chosen) { drives << d.left(2) + (chosen ? "+" : "-"); });
    ASSERT_TRUE(b.setPath("c:\\work"));
    EXPECT_EQ(files.path(), "c:\\work");
    EXPECT_EQ(files.listCount(), 1);
    EXPECT_EQ(paths, QStringList{"c:\\work"});
    EXPECT_TRUE(drives.isEmpty());   // the drive list does not follow the directory list

    ASSERT_TRUE(drive.setDrive("z:"));
    EXPECT_EQ(b.path().left(2), "z:");
    EXPECT_EQ(files.path(), b.path());
    EXPECT_EQ(paths.size(), 2);
    EXPECT_EQ(drives, QStringList{"z:+"});
}

TEST_F(PathBrowserTest, DriveNotReadyFallsBackWithoutAWordAndTheDirectoryStays) {
    danglingDrive('e');
    dir("work");
    DriveListBox drive;
    DirListBox dir;
    FileListBox files;
    PathBrowser b(&drive, &dir, &files);
    ASSERT_TRUE(b.setPath("c:\\work"));
    QStringList drives;
    int moves = 0;
    QObject::connect(&b, &PathBrowser::changed, [&] { ++moves; });
    QObject::connect(&b, &PathBrowser::driveChanged,
                     [&](const QString& d, bool chosen) { drives << d.left(2) + (chosen ? "+" : "-"); });
    pick(drive, 'e');
    EXPECT_EQ(drive.drive().left(2), "c:");
    EXPECT_EQ(b.path(), "c:\\work");        // not the current directory of C:, where it was
    EXPECT_EQ(files.path(), "c:\\work");
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(drives, QStringList{"c:-"});   // shown again, not chosen
}

TEST_F(PathBrowserTest, WorksWithoutAFileList) {
    dir("work");
    DriveListBox drive;
    DirListBox dir;
    PathBrowser b(&drive, &dir);
    EXPECT_TRUE(b.setPath("c:\\work"));
    ASSERT_TRUE(drive.setDrive("z:"));
    EXPECT_EQ(b.path().left(2), "z:");
    EXPECT_EQ(b.fileList(), nullptr);
}
