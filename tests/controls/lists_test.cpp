// Directory list, file list and list box.
#include <QSignalSpy>
#include <chrono>
#include <QTest>

#include "controls/dirlist.h"
#include "controls/filelist.h"
#include "controls/listbox.h"
#include "fixture.h"
#include "platform/dospath.h"
#include "platform/fileops.h"

using controls::DirListBox;
using controls::FileListBox;
using controls::ListBox;
using controls::MultiSelect;

namespace {

// Drives the directory list, the file list and the plain list box through their methods and
// through simulated mouse and key input. The two fixtures fill drive C of a temporary prefix in
// SetUp, and the helpers turn a list into strings or a row into a click point. Rows count from the
// top of what is shown, whereas the indices of a directory list start at its first subdirectory.
// The lists read the current directories from the shared DosWorld, which decides where a bare
// drive or a relative path leads.
QStringList entries(const FileListBox& f) {
    QStringList out;
    for (int i = 0; i < f.listCount(); ++i) out << f.list(i);
    return out;
}

// Reads by row, so for a directory list the result includes the ancestors that listCount leaves
// out.
QStringList rows(const controls::ListBase& l) {
    QStringList out;
    for (int i = 0; i < l.rowCount(); ++i) out << l.rowText(i);
    return out;
}

// Centre of row `row` in the list's viewport.
QPoint rowPoint(const controls::ListBase& l, int row) {
    // Takes a row to be the font height plus 2 pixels, which has to agree with the list's own row
    // height. With a font height of 14, h is 16 and row 2 gives y = 2 * 16 + 8 = 40. Scrolling is
    // not allowed for, so the list must stand at its top.
    const int h = l.fontMetrics().height() + 2;
    return {10, row * h + h / 2};
}

}  // namespace

// ---- Directory list ----------------------------------------------------------------------

class DirListTest : public PrefixTest {
protected:
    // The capital in Gamma tests the sorting, .hidden and file.txt must not be listed, and
    // alpha/one gives the tree a second level.
    void SetUp() override {
        dir("work/alpha/one");
        dir("work/beta");
        dir("work/Gamma");
        dir("work/.hidden");
        file("work/file.txt");
    }
};

TEST_F(DirListTest, ShowsAncestorsAndSubdirectoriesWithClassicIndices) {
    DirListBox d;
    ASSERT_TRUE(d.setPath("c:\\work"));
    EXPECT_EQ(d.path(), "c:\\work");
    // Gamma comes after beta, so the order ignores case; a plain comparison of character codes
    // would put the capital first.
    EXPECT_EQ(rows(d), QStringList({"c:\\", "work", "alpha", "beta", "Gamma"}));
    EXPECT_EQ(d.listCount(), 3);
    EXPECT_EQ(d.listIndex(), -1);   // the open directory is highlighted
    EXPECT_EQ(d.list(-2), "c:\\");
    EXPECT_EQ(d.list(-1), "c:\\work");
    EXPECT_EQ(d.subdirectoryPath(0), "c:\\work\\alpha");
    EXPECT_EQ(d.subdirectoryPath(2), "c:\\work\\Gamma");
    // The valid indices run from -2 to 2; just outside them list() gives an empty string.
    EXPECT_EQ(d.list(3), "");
    EXPECT_EQ(d.list(-3), "");

    ASSERT_TRUE(d.setPath("c:\\"));
    // At the root the only ancestor row is the root itself, so -1 now means row 0.
    EXPECT_EQ(d.list(-1), "c:\\");
    EXPECT_EQ(rows(d).first(), "c:\\");
}

TEST_F(DirListTest, PathIsSpeltAsOnDiskAndChangesAreReportedAtOnce) {
    DirListBox d;
    int changes = 0;
    QString seen;
    // The slot reads path() during the signal, so seen shows that the new path is already set when
    // listeners run.
    QObject::connect(&d, &DirListBox::changed, [&] { ++changes; seen = d.path(); });
    ASSERT_TRUE(d.setPath("C:\\WORK\\GAMMA"));
    EXPECT_EQ(changes, 1);                      // before setPath returned
    EXPECT_EQ(seen, "c:\\work\\Gamma");
    ASSERT_TRUE(d.setPath("c:\\work\\gamma"));   // the same directory again
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(d.setPath(".."));                // relative to the DOS current directory (root)
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(d.path(), "c:\\");
}

TEST_F(DirListTest, DriveShowsItsCurrentDirectoryAndDoesNotChangeIt) {
    auto& world = plat::DosWorld::instance();
    // Makes the DOS current directory differ from what the list opens next, so that a bare c: can
    // be told apart from staying put.
    ASSERT_EQ(world.changeDirectory("c:\\work\\beta"), plat::DosError::None);
    DirListBox d;
    ASSERT_TRUE(d.setPath("c:\\work\\alpha"));
    ASSERT_TRUE(d.setPath("c:"));
    EXPECT_EQ(d.path(), "c:\\work\\beta");
    // Moves away from beta first, or the next step would pass without doing anything.
    ASSERT_TRUE(d.setPath("c:\\work\\alpha\\one"));
    ASSERT_TRUE(d.setPath("c: [drive_c]"));      // a drive list's text works as well
    EXPECT_EQ(d.path(), "c:\\work\\beta");
    EXPECT_EQ(world.currentDirectory('c'), "c:\\work\\beta");
    ASSERT_TRUE(d.setPath("\\"));                // root of the current drive
    EXPECT_EQ(d.path(), "c:\\");
    // Moving about in the list has left the DOS current directory alone, even after the root was
    // opened.
    EXPECT_EQ(world.currentDirectory('c'), "c:\\work\\beta");

    // The drive's current directory has gone: its root is shown.
    fs::remove_all(c("work/beta"));
    // The list already stands at the root, so it is moved off it first; only then does arriving
    // there prove the fall-back.
    ASSERT_TRUE(d.setPath("c:\\work"));
    ASSERT_TRUE(d.setPath("c:"));
    EXPECT_EQ(d.path(), "c:\\");
}

TEST_F(DirListTest, FailuresLeaveThePathAlone) {
    danglingDrive('e');
    DirListBox d;
    ASSERT_TRUE(d.setPath("c:\\work"));
    QSignalSpy spy(&d, &DirListBox::changed);
    EXPECT_FALSE(d.setPath("e:"));
    EXPECT_EQ(d.lastError(), plat::DosError::NotReady);
    EXPECT_FALSE(d.setPath("c:\\work\\nowhere"));
    EXPECT_EQ(d.lastError(), plat::DosError::PathNotFound);
    EXPECT_FALSE(d.setPath("c:\\work\\file.txt"));
    EXPECT_FALSE(d.setPath("q:\\"));
    // A drive letter without a link is an invalid drive, whereas e:, whose link points nowhere, is
    // one that is not ready.
    EXPECT_EQ(d.lastError(), plat::DosError::InvalidDrive);
    EXPECT_EQ(d.path(), "c:\\work");
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(DirListTest, HighlightMovesWithoutOpeningUntilEnterOrDoubleClick) {
    DirListBox d;
    d.resize(200, 300);
    d.show();
    ASSERT_TRUE(d.setPath("c:\\work"));
    // Index 1 is beta. This only moves the highlight; Enter then opens the highlighted directory
    // and puts the highlight back on the open one, index -1.
    d.setListIndex(1);
    EXPECT_EQ(d.listIndex(), 1);
    EXPECT_EQ(d.path(), "c:\\work");
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.path(), "c:\\work\\beta");
    EXPECT_EQ(d.listIndex(), -1);

    // Double click on the root row (row 0) opens the root.
    QTest::mouseDClick(d.viewport(), Qt::LeftButton, {}, rowPoint(d, 0));
    EXPECT_EQ(d.path(), "c:\\");

    // Arrow keys move the highlight only; setting the same path returns it to the open one.
    ASSERT_TRUE(d.setPath("c:\\work"));
    QTest::keyClick(&d, Qt::Key_Down);
    // Down leads from the open directory at -1 to the first subdirectory at 0.
    EXPECT_EQ(d.listIndex(), 0);
    ASSERT_TRUE(d.setPath("c:\\work"));
    EXPECT_EQ(d.listIndex(), -1);
}

TEST_F(DirListTest, RefreshSeesNewDirectoriesAndClimbsOutOfRemovedOnes) {
    DirListBox d;
    ASSERT_TRUE(d.setPath("c:\\work\\alpha\\one"));
    dir("work/alpha/one/new");
    d.refresh();
    EXPECT_EQ(d.listCount(), 1);
    QSignalSpy spy(&d, &DirListBox::changed);
    // Takes away the open directory together with its parent, so refresh has to climb two levels
    // to reach one that still exists.
    fs::remove_all(c("work/alpha"));
    d.refresh();
    EXPECT_EQ(d.path(), "c:\\work");
    // The climb is reported once, not once for each level.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(DirListTest, WalkingTheTreeByListCountAndSubdirectoryPath) {
    // Depth-first walk as a search does it: every directory reached exactly once.
    DirListBox d;
    QStringList seen;
    // Held in a std::function so that the lambda can call itself. A failed ASSERT_TRUE inside
    // returns from the current call only, and the outer calls go on.
    std::function<void(const QString&)> walk = [&](const QString& p) {
        ASSERT_TRUE(d.setPath(p));
        seen << d.path();
        const int n = d.listCount();
        for (int i = n - 1; i >= 0; --i) {
            // The call for the previous child has left the list somewhere deeper, so the parent
            // must be opened again before its index i means anything. Counting down from n - 1
            // visits Gamma, beta and alpha in that order.
            ASSERT_TRUE(d.setPath(p));
            walk(d.subdirectoryPath(i));
        }
    };
    walk("c:\\work");
    EXPECT_EQ(seen, QStringList({"c:\\work", "c:\\work\\Gamma", "c:\\work\\beta", "c:\\work\\alpha",
                                 "c:\\work\\alpha\\one"}));
}

// ---- File list ---------------------------------------------------------------------------

class FileListTest : public PrefixTest {
protected:
    // The names cover upper case, a missing extension, a leading dot and a directory that looks
    // like a zip file. The other directory holds a single file, so a change of path is easy to
    // see.
    void SetUp() override {
        for (const char* f : {"README.TXT", "Setup.exe", "notes", "data.zip", "archive.arj",
                              "b.a01", ".profile"})
            file(std::string("files/") + f);
        dir("files/subdir.zip");
        file("other/only.zip");
    }
};

TEST_F(FileListTest, PatternsMatchLikeDos) {
    FileListBox f;
    ASSERT_TRUE(f.setPath("c:\\files"));
    // An empty pattern works like *.*, which also matches notes although it has no dot, while *.
    // matches only names without an extension. Semicolons part the patterns, and case and the
    // spaces around them do not count.
    struct Case {
        const char* pattern;
        QStringList expected;
    } cases[] = {
        {"*.*", {"archive.arj", "b.a01", "data.zip", "notes", "readme.txt", "setup.exe"}},
        {"", {"archive.arj", "b.a01", "data.zip", "notes", "readme.txt", "setup.exe"}},
        {"*.zip", {"data.zip"}},
        {"*.ZIP;*.exe", {"data.zip", "setup.exe"}},
        {" *.zip ; *.txt ", {"data.zip", "readme.txt"}},
        {"*.a*", {"archive.arj", "b.a01"}},
        {"*.", {"notes"}},
        {"n?tes", {"notes"}},
        {"*.lzh", {}},
    };
    for (const Case& k : cases) {
        // The path is set once before the loop, so each new pattern has to replace the entries by
        // itself.
        f.setPattern(k.pattern);
        EXPECT_EQ(entries(f), k.expected) << "pattern " << k.pattern;
    }
}

TEST_F(FileListTest, NamesInLowerCaseStillOpenTheFile) {
    FileListBox f;
    ASSERT_TRUE(f.setPath("c:\\files"));
    const int i = int(entries(f).indexOf("readme.txt"));
    ASSERT_GE(i, 0);
    // list() gives the name in lower case, while hostName() and fullPath() keep the spelling on
    // disk.
    EXPECT_EQ(f.hostName(i), "README.TXT");
    EXPECT_EQ(f.fullPath(i), "c:\\files\\README.TXT");
    // Joins the path with the lower-case text, as a caller would; the DOS layer has to find
    // README.TXT under readme.txt.
    EXPECT_TRUE(plat::fileExists((f.path() + "\\" + f.list(i)).toStdString()));
}

TEST_F(FileListTest, HiddenAndSystemFilesAreLeftOut) {
    file("files/hid.txt");
    file("files/sys.txt");
    const auto h = plat::setAttributes("c:\\files\\hid.txt", plat::Attr::Hidden);
    const auto s = plat::setAttributes("c:\\files\\sys.txt", plat::Attr::System);
    // Where the file system cannot store the attributes, the test is skipped; other errors still
    // fail at the checks below.
    if (h == plat::DosError::NotSupported || s == plat::DosError::NotSupported)
        GTEST_SKIP() << "the temporary file system keeps no DOS attributes";
    ASSERT_EQ(h, plat::DosError::None);
    ASSERT_EQ(s, plat::DosError::None);
    // Gives notes two attributes that must not hide it, so the filter is shown to heed only the
    // hidden and system ones.
    ASSERT_EQ(plat::setAttributes("c:\\files\\notes", plat::Attr::ReadOnly | plat::Attr::Archive),
              plat::DosError::None);
    FileListBox f;
    ASSERT_TRUE(f.setPath("c:\\files"));
    const QStringList e = entries(f);
    EXPECT_FALSE(e.contains("hid.txt"));
    EXPECT_FALSE(e.contains("sys.txt"));
    EXPECT_FALSE(e.contains(".profile"));
    EXPECT_FALSE(e.contains("subdir.zip"));
    EXPECT_TRUE(e.contains("notes"));   // read-only and archive files are shown
}

TEST_F(FileListTest, PathChangesAndFailures) {
    FileListBox f;
    f.setPattern("*.zip");
    QSignalSpy spy(&f, &FileListBox::changed);
    ASSERT_TRUE(f.setPath("c:\\files"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(f.setPath("c:\\files"));   // the same path: nothing re-read
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(f.setPath("c:\\missing"));
    EXPECT_EQ(f.lastError(), plat::DosError::PathNotFound);
    EXPECT_EQ(f.path(), "c:\\files");
    // The refused path leaves the old entries in place as well as the old path.
    EXPECT_EQ(entries(f), QStringList({"data.zip"}));
    ASSERT_EQ(plat::DosWorld::instance().changeDirectory("c:\\other"), plat::DosError::None);
    ASSERT_TRUE(f.setPath("c:"));
    EXPECT_EQ(f.path(), "c:\\other");
    // The bare drive leads to the DOS current directory, and the pattern set at the start still
    // applies there.
    EXPECT_EQ(entries(f), QStringList({"only.zip"}));
}

TEST_F(FileListTest, APatternChangeSeesFilesMadeSinceTheLastReading) {
    FileListBox f;
    ASSERT_TRUE(f.setPath("c:\\files"));
    f.setPattern("*.zip");
    // Made after the reading, in a directory whose time says it has not changed for an hour.
    file("files/new.zip");
    // Sets the directory time by hand, so the difference does not hang on how finely the file
    // system keeps time. The two patterns match the same names, so new.zip can only appear through
    // a fresh reading.
    fs::last_write_time(c("files"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    f.setPattern("*.ZIP");   // the directory's time differs from the one read: read again
    EXPECT_EQ(entries(f), QStringList({"data.zip", "new.zip"}));
    fs::remove(c("files/new.zip"));
    // Two hours back, to differ from the one hour back that was seen at the last reading.
    fs::last_write_time(c("files"), fs::file_time_type::clock::now() - std::chrono::hours(2));
    f.setPattern("*.zip");
    EXPECT_EQ(entries(f), QStringList({"data.zip"}));
}

TEST_F(FileListTest, RefreshRereadsAndClearsSelection) {
    FileListBox f;
    f.setMultiSelect(MultiSelect::Simple);
    ASSERT_TRUE(f.setPath("c:\\files"));
    f.setListIndex(0);
    f.setSelected(1, true);
    file("files/zzz.txt");
    // The new file is on disk but not in the list, as the entries stay as they were read until
    // refresh.
    EXPECT_EQ(f.listCount(), 6);
    QSignalSpy sel(&f, &FileListBox::selectionChanged);
    EXPECT_TRUE(f.refresh());
    EXPECT_EQ(f.listCount(), 7);
    EXPECT_EQ(f.list(6), "zzz.txt");
    EXPECT_EQ(f.selCount(), 0);
    EXPECT_EQ(f.listIndex(), -1);
    EXPECT_EQ(f.fileName(), "");
    // Clearing the selection and the highlight together gives one signal.
    EXPECT_EQ(sel.count(), 1);
}

TEST_F(FileListTest, ProgramSelectionAndBatchSelection) {
    FileListBox f;
    f.setMultiSelect(MultiSelect::Simple);
    ASSERT_TRUE(f.setPath("c:\\files"));
    QSignalSpy sel(&f, &FileListBox::selectionChanged);
    f.setSelected(2, true);
    f.setSelected(2, true);   // no change, no signal
    EXPECT_TRUE(f.isSelected(2));
    EXPECT_EQ(sel.count(), 1);
    f.setSelectedWhere([&](int i) { return f.list(i).right(3) == "txt" || f.list(i).right(3) == "exe"; },
                       true);
    EXPECT_EQ(sel.count(), 2);   // one signal for the whole batch
    // data.zip was selected before and stays so; the batch adds readme.txt and setup.exe, which
    // makes 3.
    EXPECT_EQ(f.selCount(), 3);
    f.setAllSelected(false);
    EXPECT_EQ(f.selCount(), 0);
    EXPECT_EQ(sel.count(), 3);
}

TEST_F(FileListTest, ClicksToggleInSimpleModeAndSelectRangesInExtendedMode) {
    FileListBox f;
    f.resize(200, 300);
    f.show();
    ASSERT_TRUE(f.setPath("c:\\files"));
    f.setMultiSelect(MultiSelect::Simple);
    QSignalSpy clicks(&f, &FileListBox::clicked);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, rowPoint(f, 1));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, rowPoint(f, 3));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(f.listIndex(), 3);
    EXPECT_EQ(f.fileName(), "notes");
    EXPECT_TRUE(f.isSelected(1));
    EXPECT_TRUE(f.isSelected(3));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, rowPoint(f, 1));
    EXPECT_FALSE(f.isSelected(1));
    // The last click took row 1 out of the selection but left the highlight on it, so Space
    // selects it again beside row 3.
    QTest::keyClick(&f, Qt::Key_Space);   // toggles the highlighted entry (row 1)
    EXPECT_TRUE(f.isSelected(1));
    EXPECT_EQ(f.selCount(), 2);

    f.setMultiSelect(MultiSelect::Extended);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, rowPoint(f, 0));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(f, 2));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(f, 4));
    // The plain click keeps row 0 alone, Shift extends the selection to rows 0 to 2 and Ctrl adds
    // row 4, which makes 4 and leaves out row 3.
    EXPECT_EQ(f.selCount(), 4);
    EXPECT_FALSE(f.isSelected(3));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, rowPoint(f, 5));
    EXPECT_EQ(f.selCount(), 1);
    EXPECT_TRUE(f.isSelected(5));

    // A click below the last entry does nothing.
    const int before = int(clicks.count());
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, rowPoint(f, 20));
    EXPECT_EQ(clicks.count(), before);
}

// ---- List box ----------------------------------------------------------------------------

TEST(ListBoxTest, IndexSelectionAndEntries) {
    ListBox l;
    EXPECT_EQ(l.listIndex(), -1);
    EXPECT_EQ(l.text(), "");
    l.addItem("one");
    l.addItem("three");
    l.addItem("two", 1);
    EXPECT_EQ(l.listCount(), 3);
    EXPECT_EQ(l.list(1), "two");
    EXPECT_EQ(l.listIndex(), -1);   // adding entries makes none current
    l.setListIndex(2);
    EXPECT_EQ(l.text(), "three");
    EXPECT_TRUE(l.isSelected(2));   // single selection follows the highlight
    l.removeItem(0);
    // Removing an entry above the highlight moves the index from 2 to 1, so the same text stays
    // current.
    EXPECT_EQ(l.listIndex(), 1);
    EXPECT_EQ(l.text(), "three");
    l.removeItem(1);
    // When the current entry itself is removed, none takes its place.
    EXPECT_EQ(l.listIndex(), -1);
    l.clear();
    EXPECT_EQ(l.listCount(), 0);

    l.setMultiSelect(MultiSelect::Extended);
    for (const char* s : {"a", "b", "c"}) l.addItem(s);
    l.setSelected(0, true);
    l.setSelected(2, true);
    EXPECT_EQ(l.selCount(), 2);
    // With multiple selection, selecting entries from the program does not move the highlight.
    EXPECT_EQ(l.listIndex(), -1);
}

TEST(ListBoxTest, SortedAndCapacity) {
    ListBox l;
    // Set while the list is empty, so each addItem has to find the sorted place itself.
    l.setSorted(true);
    for (const char* s : {"pear", "Apple", "fig", "banana"}) l.addItem(s);
    QStringList got;
    for (int i = 0; i < l.listCount(); ++i) got << l.list(i);
    EXPECT_EQ(got, QStringList({"Apple", "banana", "fig", "pear"}));
    l.setCapacity(4);
    // The list already holds as many entries as the capacity allows, so addItem refuses the fifth
    // and changes nothing.
    EXPECT_FALSE(l.addItem("kiwi"));
    EXPECT_EQ(l.listCount(), 4);
}
