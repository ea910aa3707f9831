// Copying, moving, deleting, renaming and the directory commands of the file manager, through
// its real dialogs, headless, in a temporary prefix; message boxes scripted. Other file
// systems are tmpfs mounts of the test's own (as root) or /dev/shm; a full disk is a small
// tmpfs, else a file-size limit.
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "core/shared.h"
#include "core/state.h"
#include "filemgr/copy_move.h"
#include "filemgr/file_manager.h"
#include "filemgr/tree_commands.h"
#include "platform/dospath.h"
#include "platform/fileops.h"
#include "platform/prefix.h"
#include "support/scripted_msgbox.h"
#include "support/session.h"
#include "support/temp_prefix.h"

using namespace filemgr;
using testsupport::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace {

// Owns its form on the heap, so the pointer mainWindow() hands out stays good for the life of the
// Host. The calls the file manager makes back to its owner do nothing here, and the view password
// is an empty string.
class Host : public FileManagerHost {
public:
    Host() : main(std::make_unique<controls::Form>()) { main->show(); }
    controls::Form* mainWindow() override { return main.get(); }
    void refreshPanelLists() override {}
    void resetSelectionCounter() override {}
    QString viewPassword() override { return {}; }
    std::unique_ptr<controls::Form> main;
};

// Uses lstat, so a symbolic link is described itself and not what it points to. A failed call is
// not reported: the structure was zeroed first, so the fields of a missing file read as 0. The
// return type needs the word struct because stat is also the name of a function.
struct stat statOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

// Directory iteration has no fixed order, so the names are sorted, by byte value: capitals come
// before small letters, and "B.TXT" stands before "a.txt". Dot files are listed too, which lets a
// test see a leftover temporary file.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a fresh prefix with c:\data as the source and c:\dest as the usual destination.
// A test writes its files, calls open(), marks rows with select(), scripts the expected boxes in
// the order they will come, and starts a run with copyTo() or moveTo(). The files must be there
// before open(), which fills the list. Afterwards it compares the boxes, the files on the disk and
// the state of the dialogs.
class FileOperations : public ::testing::Test {
protected:
    // The prefix comes first, since both directories are made inside it. The form is borrowed from
    // controls::instance, which gives the same object at each call, so nothing here deletes it.
    void SetUp() override {
        prefix = std::make_unique<testsupport::TempPrefix>();
        prefix->mkdir("c:\\data");
        prefix->mkdir("c:\\dest");
        fm = controls::instance<Form12>();
    }
    // The order matters: the session is reset while the prefix and the mounts still exist, then
    // the mounts go, then the prefix that holds their mount points. A directory with a file system
    // still mounted on it cannot be removed.
    void TearDown() override {
        testsupport::ResetSession();
        // MNT_DETACH takes the mount out of the tree at once, even when some file on it is still
        // open; a plain unmount would fail as busy.
        for (const fs::path& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
        // These directories lie in /dev/shm, outside the prefix, so they do not go with it.
        for (const fs::path& d : removeAfter) fs::remove_all(d);
        prefix.reset();
    }

    // The drive is the first two characters, "c:" of "c:\data". A failed ASSERT in a helper such
    // as this returns from the helper only; the test itself goes on and may then report further
    // failures that follow from it.
    void open(const QString& dir = "c:\\data") {
        ASSERT_TRUE(fm->openFrom(&host, dir.left(2), dir));
    }
    // The comparison heeds case, so "b.txt" does not find "B.TXT". The result is -1 when the name
    // is not listed, which select() turns into a failure that gives the name.
    int rowOf(const QString& name) {
        for (int i = 0; i < fm->File1->listCount(); ++i)
            if (fm->File1->hostName(i) == name) return i;
        return -1;
    }
    // Adds to the selection and clears nothing: "a.txt" in one call and "b.txt", "c.txt" in the
    // next leave three files selected.
    void select(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const int r = rowOf(n);
            ASSERT_GE(r, 0) << n;
            fm->File1->setSelected(r, true);
        }
    }
    // A drive letter for a host directory.
    void linkDrive(char letter, const fs::path& target) {
        const fs::path link = plat::dosDevicesDir() / (std::string(1, letter) + ":");
        // Creating a link fails when the name is taken, so an old one goes first. fs::remove takes
        // away the link itself and leaves the directory it points to alone.
        fs::remove(link);
        fs::create_directory_symlink(target, link);
    }
    // Another file system for drive `letter`: a tmpfs of our own (root), else /dev/shm.
    fs::path otherFileSystem(char letter, const char* size = "64m") {
        // The size counts only for a tmpfs mounted here; the /dev/shm directory ignores it. That
        // directory could also lie on the same file system as the prefix, which is why callers
        // check the result with onOtherFileSystem().
        fs::path dir = prefix->root() / ("mnt_" + std::string(1, letter));
        fs::create_directories(dir);
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0) {
            mounts.push_back(dir);
        } else {
            // The process number and the letter keep test processes that run at the same time out
            // of each other's directories.
            dir = fs::path("/dev/shm") / ("tvn-test-" + std::to_string(::getpid()) + letter);
            fs::create_directories(dir);
            removeAfter.push_back(dir);
        }
        linkDrive(letter, dir);
        return dir;
    }
    // Two paths are on one file system exactly when their device numbers agree. This is also what
    // decides whether a plain rename can move a file between them.
    bool onOtherFileSystem(const fs::path& dir) {
        return statOf(dir).st_dev != statOf(prefix->driveC()).st_dev;
    }

    // "&Copy files..." / "&Move files..." to `dest`, then "&Copy" / "&Move".
    void copyTo(const QString& dest) {
        // The drive is set before the path, which has to lie on it. The run is over when the last
        // click returns, so the boxes it will show must be scripted before this call, and the
        // caller can check the results at once.
        fm->Command5->click();
        auto* d = controls::instance<Form14>();
        ASSERT_TRUE(d->isVisible());
        d->Drive1->setDrive(dest.left(2));
        ASSERT_TRUE(d->browser()->setPath(dest));
        d->Command1->click();
    }
    // The same steps as copyTo() through the move dialog, where the button that starts the run is
    // Command3 and not Command1.
    void moveTo(const QString& dest) {
        fm->Command6->click();
        auto* d = controls::instance<Form16>();
        ASSERT_TRUE(d->isVisible());
        d->Drive1->setDrive(dest.left(2));
        ASSERT_TRUE(d->browser()->setPath(dest));
        d->Command3->click();
    }
    // Builds the closing message: 1 gives "1 file has been copied to", 2 gives "2 files have been
    // copied to", then two carriage returns and the destination. The caller passes the destination
    // with its closing backslash, "c:\dest\", as the message shows it.
    QString summary(int n, const char* verb, const QString& dest) {
        return QString::number(n) + (n == 1 ? " file has been " : " files have been ") + verb +
               " to\r\r" + dest;
    }

    std::unique_ptr<testsupport::TempPrefix> prefix;
    // What TearDown() has to undo by hand: file systems to unmount, and directories outside the
    // prefix to delete.
    std::vector<fs::path> mounts, removeAfter;
    // A member and not a local of open(), because the file manager is given its address and uses
    // it after open() has returned. It is still alive when TearDown() resets the session.
    Host host;
    Form12* fm = nullptr;
    ScriptedMessageBoxes boxes;
};

// Three runs after one another: a single new file, then three files of which one is replaced, one
// declined and one new, then both commands with nothing selected. Each file holds its own name as
// text, so a wrong copy shows in the contents.
TEST_F(FileOperations, CopySummariesCountWhatWasCopiedAndDeclinedTargetsStay) {
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) prefix->write(std::string("c:\\data\\") + n, n);
    // The target differs from b.txt in case only, so the question must come from a lookup that
    // ignores case, and it must name the file as it is spelled on the disk.
    prefix->write("c:\\dest\\B.TXT", "old");
    open();
    EXPECT_EQ(fm->Command5->isEnabled(), true);
    select({"a.txt"});
    boxes.expect(plat::IDOK);
    copyTo("c:\\dest");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, summary(1, "copied", "c:\\dest\\"));
    EXPECT_EQ(boxes.boxes()[0].title, "File is copied:");
    EXPECT_FALSE(controls::instance<Form14>()->isVisible());
    EXPECT_TRUE(fm->isEnabled());
    EXPECT_EQ(fm->selectedCount(), 1);   // a copy leaves the selection as it was

    // Forgets the boxes of the first run, so the indexes below count from 0 again. The row of
    // a.txt is still selected, which makes three files with the two added next.
    boxes.clear();
    select({"b.txt", "c.txt"});
    boxes.expect(plat::IDYES);  // a.txt, copied before: replaced
    boxes.expect(plat::IDNO);   // "B.TXT" is the target of b.txt: kept
    boxes.expect(plat::IDOK);
    // New contents tell a real replacement from the copy left by the first run.
    prefix->write("c:\\data\\a.txt", "a, again");
    // The menu item opens the same dialog as the button. copyTo() is not used here because the
    // destination must still be set from the run before.
    fm->kopier->trigger();
    EXPECT_EQ(controls::instance<Form14>()->Label2->caption(), "Copy 3 files to:");
    EXPECT_EQ(controls::instance<Form14>()->Label3->caption(), "c:\\dest\\");   // remembered
    controls::instance<Form14>()->Command1->click();
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[1].text,
              "The file c:\\dest\\B.TXT allready exists.\rDo you wish to write ower the old file?");
    EXPECT_EQ(boxes.boxes()[1].style, 20);
    // Three were offered but b.txt was declined, so the summary counts a.txt and c.txt only.
    EXPECT_EQ(boxes.boxes()[2].text, summary(2, "copied", "c:\\dest\\"));
    EXPECT_EQ(boxes.boxes()[2].title, "Files are copied:");
    EXPECT_EQ(prefix->read("c:\\dest\\B.TXT"), "old");
    EXPECT_EQ(prefix->read("c:\\dest\\a.txt"), "a, again");
    EXPECT_EQ(namesIn(prefix->host("c:\\dest")), (std::vector<std::string>{"B.TXT", "a.txt", "c.txt"}));
    EXPECT_EQ(core::G().copyFailed, 0);   // the last file was copied

    // Nothing selected.
    fm->rereadDrive();
    boxes.clear();
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    fm->Command5->click();
    fm->Command6->click();
    // The two commands word this differently: the copy says "file", the move says "files".
    EXPECT_EQ(boxes.texts(), (QStringList{"No file selected.", "No files selected."}));
    EXPECT_EQ(boxes.boxes()[0].title, "");
}

// Five ways to reach the file that is already there. The drive alias and the hard link have other
// path texts than the source, so comparing strings would miss them; only the identity of the
// directory or the file shows it. If one got through, the run could overwrite or delete the very
// file it reads.
TEST_F(FileOperations, TheSameDirectoryOrFileUnderAnySpellingTouchesNothing) {
    prefix->write("c:\\data\\a.txt", "A");
    prefix->mkdir("c:\\other");
    // Both names now lead to one inode, with a link count of 2. The capitals make the target match
    // in DOS terms though the host names differ.
    ASSERT_EQ(::link(prefix->host("c:\\data\\a.txt").c_str(), prefix->host("c:\\other\\A.TXT").c_str()), 0);
    linkDrive('e', prefix->host("c:\\data"));   // e:\ is c:\data under another name
    open();
    struct Case { const char* how; QString dest; bool move; };
    for (const Case& c : {Case{"text", "c:\\data", false}, Case{"drive alias", "e:\\", false},
                          Case{"hard link", "c:\\other", false}, Case{"alias, move", "e:\\", true},
                          Case{"hard link, move", "c:\\other", true}}) {
        boxes.clear();
        select({"a.txt"});
        boxes.expect(plat::IDOK);
        c.move ? moveTo(c.dest) : copyTo(c.dest);
        ASSERT_EQ(boxes.texts().size(), 1) << c.how;
        EXPECT_EQ(boxes.texts()[0], c.move ? "You can not move to the same directory!"
                                           : "You can not copy to the same directory!") << c.how;
        EXPECT_EQ(boxes.boxes()[0].style, 64);
        controls::Form* d = c.move ? static_cast<controls::Form*>(controls::instance<Form16>())
                                   : controls::instance<Form14>();
        EXPECT_TRUE(d->isVisible()) << c.how;   // the dialog stays open
        // Closed by hand, since the refusal leaves it up and the next case opens a dialog afresh.
        d->close();
        EXPECT_EQ(prefix->read("c:\\data\\a.txt"), "A") << c.how;
        EXPECT_EQ(prefix->read("c:\\other\\A.TXT"), "A") << c.how;
        // Still 2 means that neither name was deleted or given a new file: a copy put in place of
        // one of them would have left each with a count of 1.
        EXPECT_EQ(statOf(prefix->host("c:\\data\\a.txt")).st_nlink, 2u) << c.how;
    }
}

// A timer of zero delay fires when events are next processed, which happens inside the run that
// copyTo() starts. It has to be queued before that call, as the call returns only after the run.
TEST_F(FileOperations, CancelStopsAfterTheCurrentFile) {
    for (int i = 1; i <= 5; ++i) prefix->write("c:\\data\\f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
    open();
    select({"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"});
    // The cancel arrives while the first file is being copied.
    QTimer::singleShot(0, [] { controls::instance<Form25>()->Command1->click(); });
    boxes.expect(plat::IDOK);
    copyTo("c:\\dest");
    ASSERT_EQ(boxes.texts().size(), 1);
    // The file in hand is finished and counted, so one of the five arrives whole and no partial
    // file is left.
    EXPECT_EQ(boxes.texts()[0], summary(1, "copied", "c:\\dest\\"));
    EXPECT_EQ(namesIn(prefix->host("c:\\dest")), std::vector<std::string>{"f1.txt"});
    EXPECT_FALSE(controls::instance<Form25>()->isVisible());
}

// A rename cannot cross file systems, so each file has to be copied and its source deleted
// afterwards. The three files check one thing each: a.txt the DOS attributes, b.txt the
// modification time, ro.txt the mode and a source that cannot be deleted.
TEST_F(FileOperations, MoveAcrossFileSystemsKeepsAttributesAndDeletesTheSources) {
    const fs::path other = otherFileSystem('d');
    // Without a second file system the move would be a rename and the checks below would prove
    // nothing.
    ASSERT_TRUE(onOtherFileSystem(other));
    prefix->write("c:\\data\\a.txt", "A");
    prefix->write("c:\\data\\b.txt", "B");
    prefix->write("c:\\data\\ro.txt", "R");
    ASSERT_EQ(plat::setAttributes("c:\\data\\a.txt", plat::Attr::Archive), plat::DosError::None);
    ::chmod(prefix->host("c:\\data\\ro.txt").c_str(), 0444);
    // A time 1000 seconds back cannot be mistaken for the time of the copy, so it is found on the
    // target only if it was carried over.
    const auto mtime = statOf(prefix->host("c:\\data\\b.txt")).st_mtim.tv_sec - 1000;
    // The first entry is the access time, the second the modification time.
    timespec t[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, prefix->host("c:\\data\\b.txt").c_str(), t, 0);
    open();
    select({"a.txt", "b.txt", "ro.txt"});
    boxes.expect(plat::IDOK);   // the read-only source stays where it was
    // The summary comes last, after any message about a single file.
    boxes.expect(plat::IDOK);
    moveTo("d:\\");
    // The progress form is hidden again by now, so isVisible() would be false for everything on
    // it. isVisibleTo() tells whether the panel would show along with its form.
    EXPECT_TRUE(controls::instance<Form25>()->Panel3D1->isVisibleTo(controls::instance<Form25>()));
    EXPECT_EQ(controls::instance<Form25>()->caption(), "Moving files");
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[0], "Could not delete c:\\data\\ro.txt from its original location. File might be read-only");
    EXPECT_EQ(boxes.boxes()[0].style, 0);
    // The count is of files that reached the destination, so ro.txt is among the three although
    // its source is still there.
    EXPECT_EQ(boxes.texts()[1], summary(3, "moved", "d:\\"));
    EXPECT_EQ(boxes.boxes()[1].title, "Files are moved:");

    EXPECT_FALSE(prefix->exists("c:\\data\\a.txt"));
    EXPECT_FALSE(prefix->exists("c:\\data\\b.txt"));
    EXPECT_EQ(prefix->read("c:\\data\\ro.txt"), "R");
    EXPECT_EQ(prefix->read("d:\\ro.txt"), "R");
    EXPECT_EQ(statOf(other / "ro.txt").st_mode & 0777, 0444u);
    EXPECT_EQ(statOf(other / "b.txt").st_mtim.tv_sec, mtime);
    plat::Attr attrs{};
    ASSERT_EQ(plat::getAttributes("d:\\a.txt", &attrs), plat::DosError::None);
    char probe[8];
    // A length of 0 asks for the size only, and nothing is written to probe. A missing attribute
    // gives another error than ENOTSUP, so the comparison is left out only where the file system
    // cannot hold user attributes at all.
    if (::getxattr(other.c_str(), "user.x", probe, 0) >= 0 || errno != ENOTSUP) {
        EXPECT_EQ(attrs, plat::Attr::Archive);
    }
    // The exact list also shows that no temporary file stayed behind.
    EXPECT_EQ(namesIn(other), (std::vector<std::string>{"a.txt", "b.txt", "ro.txt"}));
    // The file manager shows the directory re-read with nothing selected.
    EXPECT_EQ(fm->File1->listCount(), 1);
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
}

// Covers the three ends a file can come to on one file system: declined, refused because the
// target is read-only, and renamed. The source directory and c:\dest share drive c:, so no data
// has to be copied and the panel with the bar stays hidden.
TEST_F(FileOperations, MoveOnOneFileSystemRenamesWithoutABarAndNoKeepsBoth) {
    prefix->write("c:\\data\\a.txt", "new");
    prefix->write("c:\\data\\b.txt", "B");
    prefix->write("c:\\dest\\a.txt", "old");
    prefix->write("c:\\dest\\RO.TXT", "old ro");
    prefix->write("c:\\data\\ro.txt", "R");
    ::chmod(prefix->host("c:\\dest\\RO.TXT").c_str(), 0444);
    // A rename keeps the inode and a copy gets a new one, so this number tells the two apart
    // afterwards.
    const ino_t ino = statOf(prefix->host("c:\\data\\b.txt")).st_ino;
    open();
    select({"a.txt", "b.txt", "ro.txt"});
    boxes.expect(plat::IDNO);    // a.txt: both stay
    // A rename on Linux asks for rights to the directory and not to the file it replaces, so the
    // refusal has to come from a look at the target's own mode.
    boxes.expect(plat::IDYES);   // RO.TXT: a read-only target is refused
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    moveTo("c:\\dest");
    EXPECT_FALSE(controls::instance<Form25>()->Panel3D1->isVisibleTo(controls::instance<Form25>()));
    ASSERT_EQ(boxes.texts().size(), 4);
    // Texts 0 and 1 are the two questions, so the error is the third box. It does not end the run:
    // the summary still follows.
    EXPECT_EQ(boxes.texts()[2], "Error moving c:\\data\\ro.txt\rThe disk is full or maybe write-protected.");
    // Of three files only b.txt went.
    EXPECT_EQ(boxes.texts()[3], summary(1, "moved", "c:\\dest\\"));
    EXPECT_EQ(boxes.boxes()[3].title, "File is moved:");
    EXPECT_EQ(prefix->read("c:\\data\\a.txt"), "new");
    EXPECT_EQ(prefix->read("c:\\dest\\a.txt"), "old");
    EXPECT_EQ(prefix->read("c:\\data\\ro.txt"), "R");
    EXPECT_EQ(prefix->read("c:\\dest\\RO.TXT"), "old ro");
    EXPECT_EQ(statOf(prefix->host("c:\\dest\\b.txt")).st_ino, ino);   // renamed, not copied
}

// The file system holds 256 KB. a.bin with 1024 bytes fits; big.bin and the three others have
// 614400 bytes each and do not. The run should copy one file, fail at big.bin, and leave x1.bin to
// x3.bin untried.
TEST_F(FileOperations, AFullDiskEndsTheRunOnceAndKeepsTheOldTarget) {
    fs::path full = prefix->root() / "full";
    fs::create_directories(full);
    // Mounting needs privileges. The result is kept because the limit that stands in for it must
    // be both set and taken back below.
    bool mounted = ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (mounted) mounts.push_back(full);
    linkDrive('f', full);
    // Stands on the small disk before the run. It must survive although its replacement is agreed
    // to.
    std::ofstream(full / "big.bin") << "the old target";
    prefix->write("c:\\data\\a.bin", std::string(1024, 'a'));   // fits
    prefix->write("c:\\data\\big.bin", std::string(600 * 1024, 'b'));
    for (const char* n : {"x1.bin", "x2.bin", "x3.bin"}) prefix->write(std::string("c:\\data\\") + n, std::string(600 * 1024, 'x'));
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    if (!mounted) {   // no mount of our own: a file-size limit stands for the full disk
        // Only the soft limit is lowered, so the process can raise it again without privileges. At
        // 204800 bytes a file, a.bin passes and big.bin fails, as on the small tmpfs. The limit
        // holds for the whole process, so the large sources are written before it is set.
        rlimit small = old;
        small.rlim_cur = 200 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    open();
    select({"a.bin", "big.bin", "x1.bin", "x2.bin", "x3.bin"});
    boxes.expect(plat::IDYES);   // replace big.bin
    boxes.expect(plat::IDOK);
    copyTo("f:\\");
    // Taken back before the first check: a failed ASSERT leaves the test at once, and the limit
    // would stay on for the tests after it.
    if (!mounted) ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(" | ").toStdString();
    // One box for the run, none for the files after it.
    EXPECT_EQ(boxes.texts()[1], "Could not copy file!\rThe disk is full, or a file with\rthe same name exists.\r1 file(s) copied.");
    EXPECT_EQ(boxes.boxes()[1].style, 48);
    // The old file is intact after a copy that failed part of the way, so the new data may not be
    // written over it directly.
    EXPECT_EQ(testsupport::TempPrefix::readHost(full / "big.bin"), "the old target");
    // Neither a cut-off big.bin nor a temporary file takes up room on the full disk.
    EXPECT_EQ(namesIn(full), (std::vector<std::string>{"a.bin", "big.bin"}));
    EXPECT_FALSE(controls::instance<Form14>()->isVisible());
    EXPECT_TRUE(fm->isEnabled());
}

// The write-protected destination has its own message, once, and the run ends there.
TEST_F(FileOperations, AWriteProtectedDestinationEndsTheRunWithItsOwnMessage) {
    for (const char* n : {"a.txt", "b.txt"}) prefix->write(std::string("c:\\data\\") + n, n);
    prefix->mkdir("c:\\locked");
    ::chmod(prefix->host("c:\\locked").c_str(), 0555);
    open();
    select({"a.txt", "b.txt"});
    // One box for two files: the run stops at a.txt and b.txt is never tried, so there is no
    // second error and no summary.
    boxes.expect(plat::IDOK);
    copyTo("c:\\locked");
    EXPECT_EQ(boxes.texts(), QStringList{"Error copying/moving c:\\data\\a.txt\rExisting target file may be "
                                         "read-only, or the disk may be write-protected."});
    // The same destination again with a move, which has another text for the failure.
    boxes.clear();
    boxes.expect(plat::IDOK);
    select({"a.txt", "b.txt"});
    moveTo("c:\\locked");
    EXPECT_EQ(boxes.texts(), QStringList{"Error moving c:\\data\\a.txt\rThe disk is full or maybe write-protected."});
    // Mode 0555 lets the directory be listed, so it can be seen that nothing was created in it.
    EXPECT_TRUE(namesIn(prefix->host("c:\\locked")).empty());
    EXPECT_TRUE(prefix->exists("c:\\data\\a.txt"));
    ::chmod(prefix->host("c:\\locked").c_str(), 0755);
}

// The size is 5368709120 bytes, above the 4294967296 that 32 bits can count, so sizes, offsets and
// the percentage must all be worked out in 64 bits. Only the first five and the last three bytes
// hold data.
TEST_F(FileOperations, ASparseFileOfFiveGigabytesCopiesWithItsProgress) {
    // The conversion comes before the shift: as a plain int, 5 shifted by 30 would overflow.
    const std::int64_t size = std::int64_t(5) << 30;
    {
        // The block closes the stream, and so writes the text out, before the file is made longer.
        std::ofstream(prefix->host("c:\\data") / "huge.img") << "start";
    }
    const fs::path src = prefix->host("c:\\data\\huge.img");
    // Growing a file this way adds a hole: the length changes but no blocks are taken.
    ASSERT_EQ(::truncate(src.c_str(), size), 0);
    {
        // Opening for reading as well as writing keeps the contents; for writing alone the stream
        // would cut the file to nothing.
        std::fstream f(src, std::ios::in | std::ios::out | std::ios::binary);
        // Three bytes before the end, so that "end" fills the last three and the length stays as
        // it was.
        f.seekp(size - 3);
        f << "end";
    }
    open();
    select({"huge.img"});
    EXPECT_EQ(fm->Label2->caption(), SelectedSizeText(size));
    boxes.expect(plat::IDOK);
    copyTo("c:\\dest");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0], summary(1, "copied", "c:\\dest\\"));
    const struct stat st = statOf(prefix->host("c:\\dest\\huge.img"));
    EXPECT_EQ(st.st_size, size);
    // st_blocks counts units of 512 bytes whatever the block size of the file system. The bound is
    // 64 MB on the disk, against 5 GB had the zeros been written out.
    EXPECT_LT(std::int64_t(st.st_blocks) * 512, std::int64_t(64) << 20);   // the holes stayed holes
    EXPECT_EQ(controls::instance<Form25>()->highestPercent(), 100);
    std::ifstream in(prefix->host("c:\\dest\\huge.img"), std::ios::binary);
    std::string head(5, 0), tail(3, 0);
    in.read(head.data(), 5);
    // Reading the tail at its exact offset shows that the hole was skipped with its right length
    // and the data after it not shifted.
    in.seekg(size - 3);
    in.read(tail.data(), 3);
    EXPECT_EQ(head, "start");
    EXPECT_EQ(tail, "end");
}

// Deletion with nothing selected, then cancelled, then carried out. Linux lets a read-only file be
// deleted when its directory is writable, so the refusal for ro.txt rests on a look at the file's
// mode.
TEST_F(FileOperations, DeletingReportsAReadOnlyFileAndDeletesTheRest) {
    prefix->write("c:\\data\\a.txt", "A");
    prefix->write("c:\\data\\ro.txt", "R");
    ::chmod(prefix->host("c:\\data\\ro.txt").c_str(), 0444);
    open();
    boxes.expect(plat::IDOK);
    fm->Command2->click();
    EXPECT_EQ(boxes.texts(), QStringList{"No files selected."});
    boxes.clear();
    select({"a.txt", "ro.txt"});
    fm->slettefil->trigger();
    auto* q = controls::instance<Form15>();
    ASSERT_TRUE(q->isVisible());
    EXPECT_EQ(q->caption(), "Delete files");
    EXPECT_EQ(q->Label1->caption(), "Delete 2 files!");
    q->Command2->click();   // cancel: nothing goes
    EXPECT_TRUE(prefix->exists("c:\\data\\a.txt"));
    // The selection outlives the cancel, so the button asks about the same two files. q is still
    // the right form, as there is only one of its type.
    fm->Command2->click();
    // One box, for ro.txt. A deletion that goes well says nothing, and no summary follows.
    boxes.expect(plat::IDOK);
    q->Command1->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Could not delete c:\\data\\ro.txt\rFile may be read-only"});
    EXPECT_FALSE(prefix->exists("c:\\data\\a.txt"));
    EXPECT_TRUE(prefix->exists("c:\\data\\ro.txt"));
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
    EXPECT_EQ(fm->File1->listCount(), 1);
    EXPECT_TRUE(fm->isEnabled());
}

// First four names are tried in the make dialog, then removal is tried on the open directory, a
// full one, an empty one and a link to a directory.
TEST_F(FileOperations, MakingAndRemovingDirectories) {
    prefix->mkdir("c:\\data\\full");
    // One dot file is enough to make the directory not empty, so its removal has to fail.
    prefix->write("c:\\data\\full\\.hidden", "");
    prefix->mkdir("c:\\data\\empty");
    prefix->mkdir("c:\\target");
    prefix->write("c:\\target\\keep.txt", "K");
    // Removing this must take the link alone; following it would reach keep.txt.
    ASSERT_EQ(::symlink(prefix->host("c:\\target").c_str(), prefix->host("c:\\data\\link").c_str()), 0);
    open();
    auto* make = controls::instance<Form13>();
    struct Make { const char* name; bool made; const char* where; };
    for (const Make& m : {Make{"new dir", true, "c:\\data\\new dir"}, Make{"EMPTY", false, ""},
                          Make{"a*b", false, ""}, Make{"..\\up", true, "c:\\up"}}) {
        boxes.clear();
        fm->mkat->trigger();
        ASSERT_TRUE(make->isVisible());
        EXPECT_EQ(make->Label2->caption(), "c:\\data\\");
        make->Text1->setText(m.name);
        if (!m.made) boxes.expect(plat::IDOK);
        make->Command1->click();
        // This dialog closes and empties its text after a failure too, unlike the one for
        // renaming, which stays open for another try.
        EXPECT_FALSE(make->isVisible()) << m.name;
        EXPECT_EQ(make->Text1->text(), "") << m.name;
        EXPECT_EQ(boxes.texts(), m.made ? QStringList{} : QStringList{"Could NOT create directory!"}) << m.name;
        if (m.made) { EXPECT_TRUE(plat::directoryExists(m.where)) << m.name; }
    }

    // Highlights the entry with this full path, case ignored, without opening it. Returns false
    // when there is none, so that a test stops before it removes whatever was highlighted earlier.
    auto highlight = [this](const QString& path) {
        for (int i = 0; i < fm->Dir1->listCount(); ++i)
            if (fm->Dir1->list(i).compare(path, Qt::CaseInsensitive) == 0) {
                fm->Dir1->setListIndex(i);
                return true;
            }
        return false;
    };
    auto* rd = controls::instance<Form17>();
    // The open directory itself.
    fm->Dir1->setListIndex(-1);
    boxes.clear();
    boxes.expect(plat::IDOK);
    // With no entry highlighted the command means the directory that is open. That is refused
    // before the confirmation dialog appears.
    fm->rdir->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{"Unable to delete current directory."});
    EXPECT_FALSE(rd->isVisible());
    struct Remove { const char* path; bool removed; };
    for (const Remove& r : {Remove{"c:\\data\\full", false}, Remove{"c:\\data\\empty", true},
                            Remove{"c:\\data\\link", true}}) {
        boxes.clear();
        ASSERT_TRUE(highlight(r.path)) << r.path;
        fm->Command4->click();
        ASSERT_TRUE(rd->isVisible()) << r.path;
        EXPECT_EQ(rd->Label1->caption(), QString("Delete ") + r.path);
        if (!r.removed) boxes.expect(plat::IDOK);
        rd->Command1->click();
        EXPECT_EQ(boxes.texts(), r.removed ? QStringList{} : QStringList{"Directory could not be deleted."}) << r.path;
        // symlink_status looks at the entry itself; a plain exists() would follow the link and
        // answer for its target.
        EXPECT_EQ(fs::exists(fs::symlink_status(prefix->host(r.path))), !r.removed) << r.path;
        EXPECT_TRUE(fm->isEnabled());
    }
    EXPECT_EQ(prefix->read("c:\\target\\keep.txt"), "K");   // the link's target is untouched
    EXPECT_TRUE(prefix->exists("c:\\data\\full\\.hidden"));
}

// Starts with a selection that has no focused row, goes through names that must be refused, and
// ends with three renames that must work. The dialog stays open after each refusal, so the bad
// names are tried in one go.
TEST_F(FileOperations, RenamingNeverReplacesAndTakesTheFocusedOrFirstSelectedFile) {
    prefix->write("c:\\data\\a.txt", "A");
    prefix->write("c:\\data\\b.txt", "B");
    prefix->write("c:\\data\\c.txt", "C");
    open();
    boxes.expect(plat::IDOK);
    fm->omdope->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{"No files selected."});
    EXPECT_EQ(boxes.boxes()[0].style, 64);

    // Selected with "+" only: no entry has the focus, the first selected one is renamed.
    fm->File1->setListIndex(-1);
    // The selection dialog marks the files that match "txt", here all three, without giving any
    // row the focus.
    fm->plusClicked();
    controls::instance<FileManagerSelect>()->Text1->setText("txt");
    controls::instance<FileManagerSelect>()->okClicked();
    fm->Command9->click();
    auto* ren = controls::instance<Form22>();
    ASSERT_TRUE(ren->isVisible());
    ASSERT_EQ(fm->File1->listIndex(), -1);
    EXPECT_EQ(ren->Label1->caption(), "c:\\data\\a.txt");
    struct Try { const char* name; const char* result; };
    // In turn: a name that exists, the same in other case, a wildcard, no name at all, the parent
    // directory, and a control character. Each gives the same message.
    for (const Try& t : {Try{"b.txt", "Illegal filename."}, Try{"B.TXT", "Illegal filename."},
                         Try{"a*b", "Illegal filename."}, Try{"", "Illegal filename."},
                         Try{"..", "Illegal filename."}, Try{"x\x01", "Illegal filename."}}) {
        boxes.clear();
        boxes.expect(plat::IDOK);
        ren->Text1->setText(t.name);
        ren->Command1->click();
        EXPECT_EQ(boxes.texts(), QStringList{t.result}) << t.name;
        EXPECT_TRUE(ren->isVisible()) << t.name;   // open for a corrected name
    }
    EXPECT_EQ(prefix->read("c:\\data\\b.txt"), "B");
    boxes.clear();
    // Kept before the rename, because the check further down needs the old full path,
    // c:\data\a.txt.
    const QString renamed = ren->Label1->caption();
    ren->Text1->setText("Ärger und Blanks.TXT");
    ren->Command1->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_FALSE(ren->isVisible());
    EXPECT_TRUE(plat::fileExists("c:\\data\\Ärger und Blanks.TXT"));
    EXPECT_FALSE(plat::fileExists(renamed.toStdString()));
    EXPECT_EQ(fm->Label1->caption(), "0 files selected");
    EXPECT_TRUE(fs::exists(prefix->host("c:\\data")));   // the directory was never renamed

    // A change of case, and a name with a path ("..\x" lands in the parent).
    select({"c.txt"});
    // select() only marks the row. The focus is set as well, since the command prefers the focused
    // file to the first selected one.
    fm->File1->setListIndex(rowOf("c.txt"));
    fm->Command9->click();
    // A lookup that ignores case finds the source itself under the new name, and this must not
    // count as a file in the way.
    ren->Text1->setText("C.TXT");
    ren->Command1->click();
    // Read from the host directory, as a lookup that ignores case could not tell the two spellings
    // apart.
    const auto after = namesIn(prefix->host("c:\\data"));
    EXPECT_NE(std::find(after.begin(), after.end(), "C.TXT"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "c.txt"), after.end());
    select({"C.TXT"});
    fm->File1->setListIndex(rowOf("C.TXT"));
    fm->Command9->click();
    ren->Text1->setText("..\\x.txt");
    ren->Command1->click();
    // The contents show that it is the former c.txt, now one directory up from c:\data.
    EXPECT_EQ(prefix->read("c:\\x.txt"), "C");
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Names that differ only in case, in one run: the first goes, the second is skipped and named,
// nothing is asked, and the summary counts what is there. Copy and move alike.
TEST_F(FileOperations, ACaseTwinInOneRunIsSkippedAndNamedNeverOverwritten) {
    // The host file system heeds case, so these are two files, while under DOS rules they share
    // one name. They are written by host path, as c:\data\x.txt could lead to X.txt.
    std::ofstream(prefix->host("c:\\data") / "X.txt") << "upper";
    std::ofstream(prefix->host("c:\\data") / "x.txt") << "lower";
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        // The copy round leaves a file here, and the move round would then ask about replacing it.
        // The sources are still complete, since a copy does not touch them.
        fs::remove_all(prefix->host("c:\\dest"));
        prefix->mkdir("c:\\dest");
        open();
        select({"X.txt", "x.txt"});
        boxes.expect(plat::IDOK);   // the skipped one named
        boxes.expect(plat::IDOK);   // the summary
        if (move) moveTo("c:\\dest");
        else copyTo("c:\\dest");
        const std::vector<std::string> there = namesIn(prefix->host("c:\\dest"));
        ASSERT_EQ(there.size(), 1u);
        const std::string first = there[0];
        // Which of the two goes first depends on the order of the list, so the test takes the one
        // that arrived as first and expects the message about the other.
        const std::string second = first == "X.txt" ? "x.txt" : "X.txt";
        const char* verb = move ? "moved" : "copied";
        ASSERT_EQ(boxes.boxes().size(), 2u) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts()[0], QString("c:\\data\\%1 was not %2: c:\\dest\\%3 has just been %2 there "
                                            "from a file of the same name.")
                                        .arg(QString::fromStdString(second), verb, QString::fromStdString(first)));
        EXPECT_EQ(boxes.texts()[1], summary(1, verb, "c:\\dest\\"));
        // The skipped one is where it was, with its own bytes.
        EXPECT_TRUE(fs::exists(prefix->host("c:\\data") / second));
        // The name and the contents must belong together; the second file written over the first
        // would show here.
        EXPECT_EQ(prefix->read("c:\\dest\\" + first), first == "X.txt" ? "upper" : "lower");
        boxes.clear();
        // Brings the moved file home, so that c:\data holds both names again.
        if (move) fs::rename(prefix->host("c:\\dest") / first, prefix->host("c:\\data") / first);
    }
}

// A hard link of one selected file in the destination: only that file is left; the rest go.
TEST_F(FileOperations, AHardLinkInTheDestinationSkipsOnlyThatFile) {
    prefix->write("c:\\data\\a.txt", "a");
    prefix->write("c:\\data\\b.txt", "b");
    // The destination already holds a.txt as a second name of the source, so copying it would mean
    // writing a file over itself.
    ASSERT_EQ(::link(prefix->host("c:\\data\\a.txt").c_str(), (prefix->host("c:\\dest") / "a.txt").c_str()), 0);
    open();
    select({"a.txt", "b.txt"});
    // Two boxes: the skipped file by name, then the summary, which counts b.txt alone.
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    copyTo("c:\\dest");
    EXPECT_EQ(boxes.texts(), (QStringList{"c:\\data\\a.txt was not copied: it is the same file as c:\\dest\\a.txt.",
                                          summary(1, "copied", "c:\\dest\\")}));
    EXPECT_EQ(prefix->read("c:\\dest\\b.txt"), "b");
    // The same inode as before: the link was not replaced by a separate copy.
    EXPECT_EQ(statOf(prefix->host("c:\\dest\\a.txt")).st_ino, statOf(prefix->host("c:\\data\\a.txt")).st_ino);
    // Every selected file the same: the run's own message, nothing touched.
    boxes.clear();
    select({"a.txt"});
    boxes.expect(plat::IDOK);
    // The copy left b.txt selected, so all marks are cleared and a.txt alone is set again. With no
    // other file in the run the whole run is refused, in place of the message for one file.
    fm->File1->setAllSelected(false);
    select({"a.txt"});
    fm->updateTotals();
    copyTo("c:\\dest");
    EXPECT_EQ(boxes.texts(), QStringList{"You can not copy to the same directory!"});
    // The refusal leaves the dialog open, so it is cancelled here.
    controls::instance<Form14>()->cancelClicked();
}

// A link moved to another file system arrives as the same link, as `mv` moves it.
TEST_F(FileOperations, ALinkMovedToAnotherFileSystemStaysALink) {
    const fs::path other = otherFileSystem('e');
    // On one file system the link would simply be renamed, and the case meant here would not
    // occur.
    if (!onOtherFileSystem(other)) GTEST_SKIP() << "no second file system";
    prefix->write("c:\\data\\real.txt", "content");
    fs::create_symlink("real.txt", prefix->host("c:\\data") / "link.txt");
    open();
    select({"link.txt"});
    boxes.expect(plat::IDOK);
    moveTo("e:\\");
    EXPECT_EQ(boxes.texts(), QStringList{summary(1, "moved", "e:\\")});
    EXPECT_TRUE(fs::is_symlink(other / "link.txt"));
    EXPECT_EQ(fs::read_symlink(other / "link.txt"), "real.txt");
    // Looks at the link itself: the source link must be gone, while the file it pointed to stays,
    // as the next check shows.
    EXPECT_FALSE(fs::exists(fs::symlink_status(prefix->host("c:\\data") / "link.txt")));
    EXPECT_TRUE(fs::exists(prefix->host("c:\\data\\real.txt")));
    // A search backwards from position 0 can match only at the start of the name, so npos means
    // that the name does not begin with that text.
    for (const auto& e : fs::directory_iterator(other))
        EXPECT_EQ(e.path().filename().string().rfind(".tvncopy", 0), std::string::npos) << "left behind";
}

// A name that is not UTF-8 is copied, moved, renamed and deleted as any other.
TEST_F(FileOperations, ANameThatIsNotUtf8IsHandledByEveryCommand) {
    // The byte E9 followed by a dot is not valid UTF-8. The escape ends at the dot, which is no
    // hexadecimal digit.
    const std::string latin1 = "caf\xE9.txt";
    {
        std::ofstream(prefix->host("c:\\data") / latin1) << "bytes";
    }
    open();
    // rowOf() takes text and cannot express this name, so the row is found by comparing the bytes
    // the list entry stands for. ASSERT cannot be used in a lambda that returns a value, so the
    // check comes after it.
    const int row = [&] {
        for (int i = 0; i < fm->File1->listCount(); ++i)
            if (controls::nameBytes(fm->File1->hostName(i)) == latin1) return i;
        return -1;
    }();
    ASSERT_GE(row, 0) << "listed";
    fm->File1->setSelected(row, true);
    // Rows set from code are followed by a refresh of the totals, which the label check and the
    // command go by. The file holds five bytes, the word "bytes".
    fm->updateTotals();
    EXPECT_EQ(fm->Label2->caption(), "5 bytes selected");
    boxes.expect(plat::IDOK);
    copyTo("c:\\dest");
    EXPECT_EQ(boxes.texts().last(), summary(1, "copied", "c:\\dest\\"));
    std::ifstream copied(prefix->host("c:\\dest") / latin1);
    std::string got;
    std::getline(copied, got);
    EXPECT_EQ(got, "bytes");
    // Deleted through "&Delete files".
    boxes.clear();
    // The row number is still right, because copying to c:\dest leaves the list of c:\data as it
    // was.
    fm->File1->setAllSelected(false);
    fm->File1->setSelected(row, true);
    fm->updateTotals();
    fm->Command2->click();
    auto* q = controls::instance<filemgr::Form15>();
    ASSERT_TRUE(q->isVisible());
    q->Command1->click();
    // No box at all: a name turned into other bytes on its way to the disk would not be found, and
    // the failure would be reported.
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts().join('|').toStdString();
    EXPECT_FALSE(fs::exists(prefix->host("c:\\data") / latin1));
}

}  // namespace
