// "File attributes" (Attrib) headless on real files in a temporary prefix, message boxes
// scripted: each bit shown and set by itself and together (39), the hidden/system question, a
// directory, no current file, two names differing only in case, a vanished file, a read-only
// file system and one without user extended attributes.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <memory>

#include "../platform/fs_conditions.h"
#include "core/state.h"
#include "filemgr/file_attributes.h"
#include "file_manager_host.h"
#include "filemgr/file_manager.h"
#include "support/scripted_msgbox.h"
#include "support/session.h"
#include "support/temp_prefix.h"

using filemgr::Attrib;
using plat::Attr;
namespace fs = std::filesystem;

namespace {

const QString kQuestion = QStringLiteral(
    "HIDDEN or SYSTEM attributes selected. With HIDDEN or SYSTEM attributes set, the file will be "
    "invisible for Tolvane FileManager in the future. Continue?");

// Each test starts from a fresh prefix holding one file, a/File.txt with no attributes set. The
// dialog is given DOS paths such as c:\a\File.txt, while the checks also go round it: through plat
// for the attribute word, and through the host path for mode bits and extended attributes.
class FileAttributes : public ::testing::Test {
protected:
    // The prefix comes first because the file is written into it. A skip raised here keeps the
    // test body from running, but TearDown still runs.
    void SetUp() override {
        prefix = std::make_unique<testsupport::TempPrefix>();
        core::InitStartupState();   // the program title, as start-up sets it
        boxes = std::make_unique<testsupport::ScriptedMessageBoxes>();
        prefix->writeFile("drive_c/a/File.txt", "x");
        // The probe is made on the test file itself, since support for user extended attributes
        // depends on the file system the prefix landed on.
        if (::setxattr(c("a/File.txt").c_str(), "user.tvnprobe", "1", 1, 0) != 0)
            GTEST_SKIP() << "the temporary directory keeps no user extended attributes";
    }
    // The session is reset while the message boxes and the prefix still exist; those two then go
    // in the reverse order of their creation.
    void TearDown() override {
        testsupport::ResetSession();
        boxes.reset();
        prefix.reset();
    }
    // A plain path join with no case matching, so a/FILE.TXT and a/File.txt name two different
    // host files.
    fs::path c(const std::string& rel) const { return prefix->driveC() / rel; }
    // A failed read is recorded with EXPECT, not ASSERT, because ASSERT cannot be used in a
    // function that returns a value; the caller's comparison still runs afterwards.
    static Attr attributes(const std::string& dosPath) {
        Attr a = Attr::None;
        EXPECT_EQ(plat::getAttributes(dosPath, &a), plat::DosError::None) << dosPath;
        return a;
    }
    struct Boxes { int read, hidden, system, archive; };
    static Boxes shown(const Attrib& d) {
        return {d.aread->value(), d.ahidden->value(), d.asystem->value(), d.aarchive->value()};
    }
    // Sets all four boxes, so a bit missing from the word is cleared even if load() had ticked it.
    // With 33 (32 + 1), Read only and Archive become 1, Hidden and System 0. Nothing reaches the
    // file until Command1 is clicked.
    static void choose(Attrib& d, Attr word) {
        d.aread->setValue(plat::has(word, Attr::ReadOnly));
        d.ahidden->setValue(plat::has(word, Attr::Hidden));
        d.asystem->setValue(plat::has(word, Attr::System));
        d.aarchive->setValue(plat::has(word, Attr::Archive));
    }

    std::unique_ptr<testsupport::TempPrefix> prefix;
    std::unique_ptr<testsupport::ScriptedMessageBoxes> boxes;
};

TEST_F(FileAttributes, EachBitShownByItself) {
    // The words are sums of 1 (Read only), 2 (Hidden), 4 (System) and 32 (Archive): 33 is 32 + 1,
    // 6 is 4 + 2, and 39 is all four.
    struct Case { int word; Boxes want; };
    const Case cases[] = {
        {.word = 0, .want = {0, 0, 0, 0}},  {.word = 1, .want = {1, 0, 0, 0}},
        {.word = 2, .want = {0, 1, 0, 0}},  {.word = 4, .want = {0, 0, 1, 0}},
        {.word = 32, .want = {0, 0, 0, 1}}, {.word = 33, .want = {1, 0, 0, 1}},
        {.word = 39, .want = {1, 1, 1, 1}}, {.word = 6, .want = {0, 1, 1, 0}},
    };
    for (const Case& k : cases) {
        // Written through plat and not through the dialog, so that this test covers reading alone.
        // Each word replaces the one before: going from 39 to 6 must drop Read only and Archive.
        ASSERT_EQ(plat::setAttributes("c:\\a\\File.txt", Attr(k.word)), plat::DosError::None);
        // A new dialog for each word, so a ticked box cannot carry over from the previous case.
        Attrib d;
        ASSERT_TRUE(d.load("c:\\a\\File.txt"));
        EXPECT_EQ(d.Label1->caption(), "c:\\a\\File.txt");
        const Boxes b = shown(d);
        // Boxes has no comparison operator; as vectors the four values are compared at once and
        // printed on failure.
        EXPECT_EQ(std::vector<int>({b.read, b.hidden, b.system, b.archive}),
                  std::vector<int>({k.want.read, k.want.hidden, k.want.system, k.want.archive}))
            << "word " << k.word;
    }
    // A directory (16) shows none of the four, a hidden one only "&Hidden".
    fs::create_directory(c("a/Dir"));
    Attrib plain;
    ASSERT_TRUE(plain.load("c:\\a\\Dir"));
    EXPECT_EQ(plain.chosen(), Attr::None);
    ::setxattr(c("a/Dir").c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    // The mark was put on the directory as the three characters 0x2 without a terminating zero, so
    // load() is held to that stored form. chosen() gives Hidden alone, without the Directory bit.
    Attrib hidden;
    ASSERT_TRUE(hidden.load("c:\\a\\Dir"));
    EXPECT_EQ(hidden.chosen(), Attr::Hidden);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(FileAttributes, SetNewSetsEachBitAndTheirSum) {
    // The same file goes through all the words, so each step also clears what the last one set.
    // The step from 39 to 33 removes Hidden and System, and must do so without the question.
    for (const int word : {1, 32, 2, 4, 39, 33, 0}) {
        Attrib d;
        ASSERT_TRUE(d.load("c:\\a\\File.txt"));
        d.show();
        choose(d, Attr(word));
        // The question depends on the chosen word, not on what the file had: 39 & 6 is 6 and asks,
        // 33 & 6 is 0 and does not.
        const bool asks = word & 6;
        boxes->clear();
        // The answer is queued before the click, because the question comes up and is answered
        // inside click().
        if (asks) boxes->expect(plat::IDYES);
        d.Command1->click();
        EXPECT_EQ(int(attributes("c:\\a\\File.txt")), word);
        EXPECT_FALSE(d.isVisible()) << word;
        ASSERT_EQ(boxes->boxes().size(), asks ? 1u : 0u) << word;
        if (asks) {
            EXPECT_EQ(boxes->boxes()[0].text, kQuestion);
            EXPECT_EQ(boxes->boxes()[0].style, 36);
            EXPECT_EQ(boxes->boxes()[0].title, "Tolvane v3.0");   // the program's title
        }
    }
    // A directory: its bits are set, the directory stays one.
    fs::create_directory(c("a/Dir"));
    Attrib d;
    ASSERT_TRUE(d.load("c:\\a\\Dir"));
    // Directory is not among the chosen bits, yet it must be there on reading back: 32 chosen, 48
    // (32 + 16) read. No answer is queued since Archive alone asks nothing.
    choose(d, Attr::Archive);
    d.Command1->click();
    EXPECT_EQ(attributes("c:\\a\\Dir"), Attr::Archive | Attr::Directory);
}

// Answering No returns to the open dialog with the choice still ticked and the file unchanged.
TEST_F(FileAttributes, NoToTheQuestionChangesNothing) {
    Attrib d;
    ASSERT_TRUE(d.load("c:\\a\\File.txt"));
    d.show();
    d.ahidden->setValue(1);
    boxes->expect(plat::IDNO);
    d.Command1->click();
    EXPECT_EQ(boxes->texts(), QStringList{kQuestion});
    EXPECT_EQ(attributes("c:\\a\\File.txt"), Attr::None);
    EXPECT_TRUE(d.isVisible());
    // Hidden is still ticked at this point, so the check below also proves that Cancel drops a
    // pending choice instead of writing it.
    d.Command2->click();   // "&Cancel"
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(attributes("c:\\a\\File.txt"), Attr::None);
}

TEST_F(FileAttributes, CtrlAInTheFileManagerTakesTheChosenOfTwoNames) {
    prefix->writeFile("drive_c/a/FILE.TXT", "y");
    filemgrtest::QuietHost host;
    auto* fm = controls::instance<filemgr::Form12>();
    ASSERT_TRUE(fm->openFrom(&host, "c:", "c:\\a"));

    // No current file: a message and no dialog.
    fm->File1->setListIndex(-1);
    boxes->expect(plat::IDOK);
    fm->mnuattrib->trigger();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "No file selected.");
    EXPECT_EQ(boxes->boxes()[0].style, 48);
    boxes->clear();

    // The row is looked up by its exact host name, so the test does not depend on how the list
    // sorts the two names. If the name is not listed, row stays -1 and the ASSERT stops the test.
    int row = -1;
    for (int i = 0; i < fm->File1->listCount(); ++i)
        if (fm->File1->hostName(i) == "FILE.TXT") row = i;
    ASSERT_GE(row, 0);
    fm->File1->setListIndex(row);
    QString shownPath;
    bool modal = false;
    // The timer must be set before the menu is triggered, because trigger() does not return until
    // the modal dialog closes. It fires in the dialog's own event loop and clicks there; without
    // it the test would hang. The locals captured by reference are still alive then, and modal
    // stays false if no Attrib was open.
    QTimer::singleShot(0, fm, [&] {
        auto* d = qobject_cast<Attrib*>(QApplication::activeModalWidget());
        if (!d) return;
        modal = true;
        shownPath = d->Label1->caption();
        d->aread->setValue(1);
        d->Command1->click();
    });
    fm->mnuattrib->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(shownPath, "c:\\a\\FILE.TXT");
    EXPECT_EQ(attributes("c:\\a\\FILE.TXT"), Attr::ReadOnly);
    EXPECT_EQ(attributes("c:\\a\\File.txt"), Attr::None);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(FileAttributes, AFileMadeHiddenLeavesTheListAtTheNextReRead) {
    filemgrtest::QuietHost host;
    auto* fm = controls::instance<filemgr::Form12>();
    ASSERT_TRUE(fm->openFrom(&host, "c:", "c:\\a"));
    ASSERT_EQ(fm->File1->listCount(), 1);
    fm->File1->setListIndex(0);
    QTimer::singleShot(0, fm, [&] {
        if (auto* d = qobject_cast<Attrib*>(QApplication::activeModalWidget())) {
            d->ahidden->setValue(1);
            d->Command1->click();
        }
    });
    // Queued ahead of trigger(), since the question appears while the timer's click runs inside
    // it.
    boxes->expect(plat::IDYES);
    fm->mnuattrib->trigger();
    EXPECT_EQ(boxes->texts(), QStringList{kQuestion});
    EXPECT_EQ(attributes("c:\\a\\File.txt"), Attr::Hidden);
    EXPECT_EQ(fm->File1->listCount(), 1);   // not re-read by the dialog
    // Only this re-read drops the hidden file, taking the list from one row to none.
    fm->mnureread->trigger();
    EXPECT_EQ(fm->File1->listCount(), 0);
}

// Each refusal must give one message naming the path and the reason, and leave the dialog open.
// The recorded boxes are cleared between the steps because texts() is compared as a whole list.
TEST_F(FileAttributes, RefusedChangesAreNamedAndTheDialogStays) {
    // A file that went away after the dialog opened.
    {
        prefix->writeFile("drive_c/a/gone.txt", "x");
        Attrib d;
        ASSERT_TRUE(d.load("c:\\a\\gone.txt"));
        d.show();
        // Removed on the host between load() and the click, so the dialog holds a path that was
        // valid when it opened.
        fs::remove(c("a/gone.txt"));
        d.aarchive->setValue(1);
        boxes->expect(plat::IDOK);
        d.Command1->click();
        EXPECT_EQ(boxes->texts(),
                  QStringList{"Could not set the attributes of c:\\a\\gone.txt: the file is no longer there."});
        EXPECT_EQ(boxes->boxes()[0].style, 48);
        EXPECT_TRUE(d.isVisible());
        boxes->clear();
        Attrib again;
        boxes->expect(plat::IDOK);
        EXPECT_FALSE(again.load("c:\\a\\gone.txt"));
        EXPECT_EQ(boxes->texts(),
                  QStringList{"Could not read the attributes of c:\\a\\gone.txt: the file is no longer there."});
        boxes->clear();
    }

    // A read-only file system.
    testsupport::ScratchMount ro(c("ro"), "tmpfs");
    // Without the right to mount, the rest of this test is skipped; the vanished file above has
    // been checked by then.
    if (!ro.ok()) GTEST_SKIP() << "mounting a file system needs root";
    // The file has to exist before readOnly() is called, as nothing can be created on the mount
    // afterwards.
    prefix->writeFile("drive_c/ro/f.txt", "x");
    ASSERT_TRUE(ro.readOnly());
    {
        Attrib d;
        ASSERT_TRUE(d.load("c:\\ro\\f.txt"));
        d.show();
        d.aarchive->setValue(1);
        d.aread->setValue(1);
        boxes->expect(plat::IDOK);
        d.Command1->click();
        EXPECT_EQ(boxes->texts(),
                  QStringList{"Could not set the attributes of c:\\ro\\f.txt: the disk is write-protected."});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(attributes("c:\\ro\\f.txt"), Attr::None);
        boxes->clear();
    }

    // A file system without user extended attributes: Read only still works, the rest is named.
    testsupport::ScratchMount ram(c("ram"), "ramfs");
    ASSERT_TRUE(ram.ok());
    prefix->writeFile("drive_c/ram/f.txt", "x");
    {
        Attrib d;
        ASSERT_TRUE(d.load("c:\\ram\\f.txt"));
        d.show();
        // Read only needs no extended attribute, so it succeeds here without any message.
        d.aread->setValue(1);
        d.Command1->click();
        EXPECT_TRUE(boxes->boxes().empty());
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(attributes("c:\\ram\\f.txt"), Attr::ReadOnly);
    }
    {
        // Starts from the Read only file the block above left. Clearing that bit would work here
        // but Archive cannot be kept, so the whole change is refused and the file must still read
        // back as Read only.
        Attrib d;
        ASSERT_TRUE(d.load("c:\\ram\\f.txt"));
        d.show();
        d.aread->setValue(0);
        d.aarchive->setValue(1);
        boxes->expect(plat::IDOK);
        d.Command1->click();
        EXPECT_EQ(boxes->texts(),
                  QStringList{"Could not set the attributes of c:\\ram\\f.txt: the file system cannot keep "
                              "the Hidden, System and Archive attributes."});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(attributes("c:\\ram\\f.txt"), Attr::ReadOnly);   // nothing half done
    }
}

}  // namespace

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
// 0644. The zeroed struct makes a failed stat come back as 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// As an ordinary user, on one's own read-only file: Archive, Hidden and System are set while it
// keeps Read only (the write bit lifted for the change and put back).
TEST_F(FileAttributes, AnOwnReadOnlyFileTakesTheOtherBitsAndStaysReadOnly) {
    const fs::path f = c("a/File.txt");
    ::chmod(f.c_str(), 0444);
    // Root is not held back by mode 0444, so the capabilities are dropped for the rest of the
    // scope; otherwise the write bit would not matter here.
    testsupport::WithoutFileCapabilities asAUser;
    Attrib d;
    ASSERT_TRUE(d.load("c:\\a\\File.txt"));
    d.show();
    choose(d, Attr::ReadOnly | Attr::Archive | Attr::Hidden | Attr::System);
    boxes->expect(plat::IDYES);   // the hidden/system question
    d.Command1->click();
    EXPECT_EQ(boxes->texts(), QStringList{kQuestion});
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(attributes("c:\\a\\File.txt"), Attr::ReadOnly | Attr::Archive | Attr::Hidden | Attr::System);
    EXPECT_EQ(modeOf(f), mode_t(0444));
}

// Read only set and cleared gives back exactly the write bits it took.
TEST_F(FileAttributes, ClearingReadOnlyGivesBackTheWriteBitsSettingItTook) {
    const fs::path f = c("a/File.txt");
    // The start modes differ in who may write, so a fixed mode put back would fail. For example
    // 0620 becomes 0400 under Read only and must return to 0620, with group write but no group
    // read.
    for (mode_t start : {mode_t(0664), mode_t(0644), mode_t(0666), mode_t(0620)}) {
        SCOPED_TRACE(start);
        ::chmod(f.c_str(), start);
        ASSERT_EQ(plat::setAttributes("c:\\a\\File.txt", Attr::ReadOnly), plat::DosError::None);
        EXPECT_EQ(modeOf(f), start & ~mode_t(0222));
        // The word replaces the whole set, so giving Archive alone also clears Read only, which is
        // what brings the write bits back.
        ASSERT_EQ(plat::setAttributes("c:\\a\\File.txt", Attr::Archive), plat::DosError::None);
        EXPECT_EQ(modeOf(f), start);
        // A size of 0 asks only for the length; a negative result means the attribute is gone.
        EXPECT_LT(::getxattr(f.c_str(), "user.tolvane.writebits", nullptr, 0), 0) << "the note stays behind";
    }
    // A file made read-only elsewhere (no note): the owner's bit comes back.
    ::chmod(f.c_str(), 0444);
    ASSERT_EQ(plat::setAttributes("c:\\a\\File.txt", Attr::None), plat::DosError::None);
    // With no note to go by, only 0200 is added: 0444 becomes 0644, and group and others gain
    // nothing.
    EXPECT_EQ(modeOf(f), mode_t(0644));
}

// A refused Read only leaves Archive as it was: a change is whole or not at all.
TEST_F(FileAttributes, ARefusedReadOnlyLeavesNothingOfTheChange) {
    const fs::path f = c("a/File.txt");
    // Another user's file we may write to but not chmod.
    if (::chown(f.c_str(), 4321, 4321) != 0) GTEST_SKIP() << "giving a file away needs root";
    ::chmod(f.c_str(), 0666);
    // Dropped only after chown and chmod, which need root. From here on, mode 0666 lets the test
    // write to the file, but changing its mode is left to the owner.
    testsupport::WithoutFileCapabilities asAUser;
    Attrib d;
    ASSERT_TRUE(d.load("c:\\a\\File.txt"));
    d.show();
    // Archive on its own could be written to this file, Read only could not. Together they show
    // whether the part that works is undone when the other is refused.
    choose(d, Attr::ReadOnly | Attr::Archive);
    boxes->expect(plat::IDOK);
    d.Command1->click();
    EXPECT_EQ(boxes->texts(), QStringList{"Could not set the attributes of c:\\a\\File.txt: access denied."});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(attributes("c:\\a\\File.txt"), Attr::None) << "Archive was left written";
    EXPECT_EQ(modeOf(f), mode_t(0666));
}

// Deleted after the dialog opened, with a case twin beside it: the twin is not touched.
TEST_F(FileAttributes, ACaseTwinNeverGetsTheAttributesOfTheDeletedFile) {
    prefix->writeFile("drive_c/a/FILE.TXT", "twin");
    // Where case is folded, both names reach one file and there is no twin to protect.
    if (!fs::exists(c("a/FILE.TXT")) || fs::equivalent(c("a/FILE.TXT"), c("a/File.txt")))
        GTEST_SKIP() << "the file system folds case";
    Attrib d;
    ASSERT_TRUE(d.load("c:\\a\\File.txt"));
    d.show();
    // Only FILE.TXT is left now, which a lookup ignoring case would find for c:\a\File.txt.
    fs::remove(c("a/File.txt"));
    choose(d, Attr::ReadOnly | Attr::Archive);
    boxes->expect(plat::IDOK);
    d.Command1->click();
    EXPECT_EQ(boxes->texts(),
              QStringList{"Could not set the attributes of c:\\a\\File.txt: the file is no longer there."});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(attributes("c:\\a\\FILE.TXT"), Attr::None);
    // The owner's write bit is checked as well, since setting Read only on the twin would have
    // taken it away.
    EXPECT_EQ(modeOf(c("a/FILE.TXT")) & 0200, mode_t(0200));
}

}  // namespace
