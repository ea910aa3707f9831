// "FileSearch" (Form43) headless over real trees in a temporary prefix, message boxes scripted:
// the order of the results, the patterns, the highlighted directory, links and loops, an
// unreadable subdirectory, a full list, "&Cancel", closing, and the file manager's F2.
#include <QApplication>
#include <QHideEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "../platform/fs_conditions.h"
#include "file_manager_host.h"
#include "filemgr/file_manager.h"
#include "filemgr/file_search.h"
#include "support/scripted_msgbox.h"
#include "support/session.h"
#include "support/temp_prefix.h"

using filemgr::Form43;
namespace fs = std::filesystem;

namespace {

// Runs the search dialog on a tree of its own for each test. A test lays out files, scripts the
// boxes it expects and calls search(), or sets the dialog up by hand when it needs to act between
// the steps. The prefix and the boxes are held by pointer, so that TearDown() can set the order in
// which they go.
class FileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = std::make_unique<testsupport::TempPrefix>();
        boxes = std::make_unique<testsupport::ScriptedMessageBoxes>();
        dlg = controls::instance<Form43>();
    }
    // The session is reset while the boxes and the prefix still exist, so whatever closing the
    // forms sets off still finds them.
    void TearDown() override {
        testsupport::ResetSession();
        boxes.reset();
        prefix.reset();
    }
    // Takes paths below drive c: with forward slashes; "top/A/a.txt" becomes c:\top\A\a.txt. The
    // contents do not matter here.
    void files(std::initializer_list<const char*> rels) {
        for (const char* r : rels) prefix->writeFile(std::string("drive_c/") + r, "x");
    }
    fs::path c(const std::string& rel) const { return prefix->driveC() / rel; }

    // Keeps the order of the list, because the order of the results is itself under test.
    QStringList found() const {
        QStringList out;
        for (int i = 0; i < dlg->lstFoundFiles->listCount(); ++i) out << dlg->lstFoundFiles->list(i);
        return out;
    }
    // One search from `dir` for `pattern`; the boxes it shows are in `boxes`.
    QStringList search(const QString& dir, const QString& pattern) {
        dlg->prepare("c:", dir);
        dlg->txtSearchSpec->setText(pattern);
        // Returns when the search is over. Events are let in while it runs, so a timer started
        // before this call can act in the middle of it.
        dlg->searchClicked();
        return found();
    }

    std::unique_ptr<testsupport::TempPrefix> prefix;
    std::unique_ptr<testsupport::ScriptedMessageBoxes> boxes;
    Form43* dlg = nullptr;
};

// Pins the idle state, to which the later tests compare the dialog after a search: the exit button
// reads "&Exit", the progress label is hidden and the directory list can be used.
TEST_F(FileSearch, OpensIdleWithItsControls) {
    dlg->prepare("c:", "c:\\");
    EXPECT_EQ(dlg->caption(), "FileSearch");
    EXPECT_EQ(dlg->Label2->caption(), "Search criteria:");
    EXPECT_EQ(dlg->txtSearchSpec->text(), "*.*");
    EXPECT_EQ(dlg->Label1->caption(), "Select directory: (with subdirectories)");
    EXPECT_EQ(dlg->Frame3D2->caption(), "Files found: 0");
    EXPECT_FALSE(dlg->filList->isVisible());
    EXPECT_FALSE(dlg->Label3->isVisible());
    EXPECT_EQ(dlg->Label3->caption(), "Searching:");
    EXPECT_EQ(dlg->Label4->caption(), "");
    EXPECT_EQ(dlg->cmdSearch->caption(), "&Search");
    EXPECT_TRUE(dlg->cmdSearch->isDefault());
    EXPECT_EQ(dlg->cmdExit->caption(), "&Exit");
    EXPECT_TRUE(dlg->cmdExit->isCancel());
    EXPECT_TRUE(dlg->dirList->isEnabled());
}

TEST_F(FileSearch, SubdirectoriesLastFirstThenTheStartAndTheLookAfterwards) {
    files({"top/A/a.txt", "top/B/b.txt", "top/t.txt", "top/A/other.doc"});
    // The walk takes the last subdirectory first and the files of the start directory at the end:
    // B, then A, then top itself. other.doc does not match and is left out.
    EXPECT_EQ(search("c:\\top", "*.txt"),
              (QStringList{"c:\\top\\B\\b.txt", "c:\\top\\A\\a.txt", "c:\\top\\t.txt"}));
    EXPECT_EQ(dlg->Frame3D2->caption(), "Files found: 3");
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_EQ(dlg->cmdExit->caption(), "&Exit");
    EXPECT_FALSE(dlg->Label3->isVisible());
    EXPECT_EQ(dlg->Label4->caption(), "");
    EXPECT_TRUE(dlg->dirList->isEnabled());
    // The list is back on the directory where the search began, not on the last one visited.
    EXPECT_EQ(dlg->dirList->path(), "c:\\top");
    EXPECT_EQ(dlg->filList->pattern(), "*.txt");
}

TEST_F(FileSearch, FromTheRootOneBackslash) {
    files({"rootfile.txt", "sub/s.txt"});
    // "c:\" already ends in a backslash, unlike any other directory, so joining a name to it must
    // not add a second one. The results are checked by contains, as the root may hold other files
    // too.
    const QStringList got = search("c:\\", "*.txt");
    EXPECT_TRUE(got.contains("c:\\rootfile.txt")) << got.join(' ').toStdString();
    EXPECT_TRUE(got.contains("c:\\sub\\s.txt")) << got.join(' ').toStdString();
    EXPECT_EQ(got.filter("\\\\").size(), 0);
}

TEST_F(FileSearch, PatternsInMixedCaseAndNonAsciiNames) {
    files({"m/Brev.TXT", "m/Søknad.Doc", "m/ÅRSRAPPORT.txt", "m/bilde.png", "m/Ærend/ÆBLE.DOC"});
    // Patterns are separated by semicolons, and case is ignored beyond ASCII as well. The
    // subdirectory comes first, then the files of m; bilde.png fits neither pattern.
    EXPECT_EQ(search("c:\\m", "*.TXT;*.doc"),
              (QStringList{"c:\\m\\Ærend\\ÆBLE.DOC", "c:\\m\\Brev.TXT", "c:\\m\\Søknad.Doc",
                           "c:\\m\\ÅRSRAPPORT.txt"}));
    // The blank after the semicolon is not part of the second pattern, and a small letter finds
    // the capital: "års*" matches ÅRSRAPPORT.txt.
    EXPECT_EQ(search("c:\\m", "æ*.doc; års*"),
              (QStringList{"c:\\m\\Ærend\\ÆBLE.DOC", "c:\\m\\ÅRSRAPPORT.txt"}));
}

TEST_F(FileSearch, EmptyCriteriaAndNothingFound) {
    files({"e/a.txt"});
    // Nothing, blanks, and a lone separator between blanks all come to no pattern. That has its
    // own message, apart from the one for a search without results.
    for (const char* empty : {"", "  ", " ; "}) {
        boxes->clear();
        boxes->expect(plat::IDOK);
        EXPECT_TRUE(search("c:\\e", empty).isEmpty()) << empty;
        ASSERT_EQ(boxes->boxes().size(), 1u) << empty;
        EXPECT_EQ(boxes->boxes()[0].text, "No search criteria specified.");
        EXPECT_EQ(boxes->boxes()[0].style, 64);
        EXPECT_EQ(dlg->cmdExit->caption(), "&Exit");
    }
    boxes->clear();
    boxes->expect(plat::IDOK);
    EXPECT_TRUE(search("c:\\e", "*.zip").isEmpty());
    EXPECT_EQ(boxes->texts(), QStringList{"No files found."});
    EXPECT_EQ(boxes->boxes()[0].style, 64);
}

// A press on search with a subdirectory highlighted only opens it; the next press does the
// searching. Index 0 is "sub" and index 1 is "sub2".
TEST_F(FileSearch, AHighlightedSubdirectoryIsOpenedByTheFirstPress) {
    files({"h/sub/in.txt", "h/out.txt", "h/sub2/x.txt"});
    dlg->prepare("c:", "c:\\h");
    dlg->txtSearchSpec->setText("*.txt");
    dlg->dirList->setListIndex(0);   // "sub", highlighted, not opened
    dlg->searchClicked();
    EXPECT_EQ(dlg->dirList->path(), "c:\\h\\sub");
    EXPECT_TRUE(found().isEmpty());
    // Not even "No files found." appears, since no search has taken place.
    EXPECT_TRUE(boxes->boxes().empty());
    dlg->searchClicked();
    EXPECT_EQ(found(), QStringList{"c:\\h\\sub\\in.txt"});

    // Enter in the directory list presses "&Search" (the same two steps); Tab opens it.
    dlg->dirList->setPath("c:\\h");
    dlg->dirList->setListIndex(1);   // "sub2"
    QTest::keyClick(dlg->dirList, Qt::Key_Return);
    EXPECT_EQ(dlg->dirList->path(), "c:\\h\\sub2");
    EXPECT_TRUE(found().isEmpty());
    QTest::keyClick(dlg->dirList, Qt::Key_Return);
    EXPECT_EQ(found(), QStringList{"c:\\h\\sub2\\x.txt"});

    dlg->dirList->setPath("c:\\h");
    // Only a widget in the active window can hold the keyboard focus, and both checks below depend
    // on the focus leaving the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    dlg->dirList->setFocus(Qt::OtherFocusReason);
    dlg->dirList->setListIndex(0);
    QTest::keyClick(dlg->dirList, Qt::Key_Tab);
    EXPECT_EQ(dlg->dirList->path(), "c:\\h\\sub");
    // Leaving it by the mouse (a click on "&Search") does not open it: step 3 still applies.
    dlg->dirList->setPath("c:\\h");
    dlg->dirList->setFocus(Qt::OtherFocusReason);
    dlg->dirList->setListIndex(1);
    // The reason passed along tells a mouse click from the Tab key. Only Tab opens the highlighted
    // directory, so the path stays at c:\h.
    dlg->cmdSearch->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(dlg->dirList->path(), "c:\\h");
}

TEST_F(FileSearch, ALinkLoopEndsWithEachFileOnce) {
    files({"loop/a.txt", "loop/sub/b.txt", "target/t.txt"});
    // Points back to its own ancestor, so a walk that entered it would go round without end.
    fs::create_directory_symlink(c("loop"), c("loop/sub/back"));
    fs::create_directory_symlink(c("target"), c("loop/linkdir"));
    // t.txt is missing from the results as well: linked directories are not entered, even where
    // they lead to no loop.
    EXPECT_EQ(search("c:\\loop", "*.txt"), (QStringList{"c:\\loop\\sub\\b.txt", "c:\\loop\\a.txt"}));
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(FileSearch, UnreadableSubdirectoriesGiveOneSummary) {
    files({"u/a.txt", "u/locked/x.txt", "u/locked2/y.txt", "u/open/b.txt"});
    ::chmod(c("u/locked").c_str(), 0);
    ::chmod(c("u/locked2").c_str(), 0);
    QStringList got;
    {
        // Mode 0 does not keep out root, so the search runs without those rights. The block ends
        // that state before the modes are put back.
        testsupport::WithoutFileCapabilities asAUser;
        // Two directories fail but one box is expected: failures are collected and reported at the
        // end.
        boxes->expect(plat::IDOK);
        got = search("c:\\u", "*.txt");
    }
    ::chmod(c("u/locked").c_str(), 0755);
    ::chmod(c("u/locked2").c_str(), 0755);
    // The modes are already restored at this point, so a failed check cannot leave directories
    // behind that resist cleaning up.
    EXPECT_EQ(got, (QStringList{"c:\\u\\open\\b.txt", "c:\\u\\a.txt"}));
    ASSERT_EQ(boxes->boxes().size(), 1u) << boxes->texts().join('|').toStdString();
    // The count, then the directories by name.
    EXPECT_EQ(boxes->boxes()[0].text, "2 directories could not be read; they were left out of the search."
                                      "\rc:\\u\\locked2\rc:\\u\\locked");
    EXPECT_EQ(boxes->boxes()[0].style, 48);
}

TEST_F(FileSearch, TheUnreadableSummaryNamesTheFirstFive) {
    for (int i = 1; i <= 7; ++i) prefix->writeFile("drive_c/m/d" + std::to_string(i) + "/x.txt", "x");
    for (int i = 1; i <= 7; ++i) ::chmod(c("m/d" + std::to_string(i)).c_str(), 0);
    {
        testsupport::WithoutFileCapabilities asAUser;
        boxes->expect(plat::IDOK);
        // Each file lies in an unreadable directory, so nothing is found and the usual message
        // follows the summary.
        boxes->expect(plat::IDOK);   // "No files found."
        search("c:\\m", "*.txt");
    }
    for (int i = 1; i <= 7; ++i) ::chmod(c("m/d" + std::to_string(i)).c_str(), 0755);
    ASSERT_EQ(boxes->boxes().size(), 2u);
    const QStringList lines = boxes->boxes()[0].text.split('\r');
    // With seven failures the text has 1 + 5 + 1 lines. The walk goes from d7 downwards, so the
    // five names are d7 to d3, and the dots stand for d2 and d1.
    ASSERT_EQ(lines.size(), 7);   // the count, five names, "..."
    EXPECT_EQ(lines[0], "7 directories could not be read; they were left out of the search.");
    EXPECT_EQ(lines[1], "c:\\m\\d7");
    EXPECT_EQ(lines[5], "c:\\m\\d3");
    EXPECT_EQ(lines[6], "...");
}

TEST_F(FileSearch, ADriveThatIsNotReadyEndsTheSearchWithTheSystemsText) {
    files({"gone/a.txt"});
    dlg->prepare("c:", "c:\\gone");
    dlg->txtSearchSpec->setText("*.txt");
    const fs::path link = prefix->root() / "dosdevices" / "c:";
    const fs::path target = fs::read_symlink(link);
    // Removed only after prepare(), so the dialog opens on a good drive and loses it before the
    // search. The target was read first, so that the link can be made again.
    fs::remove(link);
    boxes->expect(plat::IDOK);
    boxes->expect(plat::IDOK);
    dlg->searchClicked();
    // Put back before the checks, so that drive c: works again even if one of them fails.
    fs::create_directory_symlink(target, link);
    EXPECT_EQ(boxes->texts(), (QStringList{"Drive not ready", "No files found."}));
    EXPECT_EQ(boxes->boxes()[0].style, 0);
    EXPECT_EQ(dlg->cmdExit->caption(), "&Exit");
    EXPECT_TRUE(dlg->dirList->isEnabled());
}

TEST_F(FileSearch, AFullListAbandonsTheSearch) {
    files({"f/a/1.txt", "f/a/2.txt", "f/b/3.txt", "f/b/4.txt", "f/5.txt"});
    // Room for three of five files. The walk takes b before a, so 3.txt, 4.txt and 1.txt fill the
    // list and 2.txt is the one that no longer fits.
    dlg->lstFoundFiles->setCapacity(3);
    boxes->expect(plat::IDOK);
    const QStringList got = search("c:\\f", "*.txt");
    EXPECT_EQ(got, (QStringList{"c:\\f\\b\\3.txt", "c:\\f\\b\\4.txt", "c:\\f\\a\\1.txt"}));
    // One box only: giving up on a full list is not followed by another message.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "The list box is full. Abandoning search...");
    EXPECT_EQ(boxes->boxes()[0].style, 0);
    EXPECT_EQ(dlg->Frame3D2->caption(), "Files found: 3");
    EXPECT_EQ(dlg->cmdExit->caption(), "&Exit");
}

TEST_F(FileSearch, CancelKeepsWhatWasFound) {
    for (int i = 0; i < 60; ++i) prefix->writeFile("drive_c/big/d" + std::to_string(100 + i) + "/f.txt", "x");
    dlg->setYieldInterval(0);   // the window system gets in after every directory
    QTimer canceller;
    int captionWhileSearching = 0;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        // Waits until there are results to keep. The timer has no delay, so it gets a turn each
        // time the search lets events in.
        if (dlg->lstFoundFiles->listCount() < 5) return;
        // Adds 1 if all four signs of a running search hold at this moment, else 0. The expected
        // total of 1 means that they did.
        captionWhileSearching += dlg->cmdExit->caption() == "&Cancel" && dlg->Label3->isVisible() &&
                                 !dlg->dirList->isEnabled() && dlg->Label4->caption().startsWith("c:\\big");
        dlg->cmdExit->click();
        // Another click on the same button after the search would close the dialog, so the timer
        // must not fire again.
        canceller.stop();
    });
    canceller.start(0);
    const QStringList got = search("c:\\big", "*.txt");
    EXPECT_EQ(captionWhileSearching, 1);
    EXPECT_GE(got.size(), 5);
    EXPECT_LT(got.size(), 60);
    // The directories run from d100 to d159 and the last is taken first.
    EXPECT_EQ(got.first(), "c:\\big\\d159\\f.txt");
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->cmdExit->caption(), "&Exit");

    // Cancelled before anything was found: "No files found." follows.
    QTimer::singleShot(0, dlg, [this] { dlg->cmdExit->click(); });
    boxes->expect(plat::IDOK);
    EXPECT_TRUE(search("c:\\big", "*.txt").isEmpty());
    EXPECT_EQ(boxes->texts(), QStringList{"No files found."});
}

// A minimise is no close: neither during a search nor after it are results lost; the lists
// that name where the search goes cannot be changed while it runs.
TEST_F(FileSearch, AMinimiseLosesNoResultsAndTheListsStayPutWhileSearching) {
    for (int i = 0; i < 60; ++i) prefix->writeFile("drive_c/min/d" + std::to_string(100 + i) + "/f.txt", "x");
    dlg->setYieldInterval(0);
    QTimer minimiser;
    bool listsLocked = false;
    QObject::connect(&minimiser, &QTimer::timeout, [&] {
        if (dlg->lstFoundFiles->listCount() < 5) return;
        listsLocked = !dlg->drvList->isEnabled() && !dlg->dirList->isEnabled();
        dlg->setWindowState(Qt::WindowMinimized);
        // A hide event is sent straight to the dialog while the search runs. It must not be taken
        // for a close, which would empty the list.
        QHideEvent hide;   // what some desktops send with it
        QCoreApplication::sendEvent(dlg, &hide);
        minimiser.stop();
    });
    minimiser.start(0);
    const QStringList got = search("c:\\min", "*.txt");
    EXPECT_TRUE(listsLocked);
    // All 60 files, so the minimise neither stopped the search nor cost a result.
    EXPECT_EQ(got.size(), 60);
    EXPECT_EQ(dlg->Frame3D2->caption(), "Files found: 60");
    EXPECT_TRUE(dlg->drvList->isEnabled());
    EXPECT_EQ(dlg->drvList->drive().left(2), "c:");

    // Afterwards: minimised and restored, the list is still there.
    dlg->setWindowState(Qt::WindowMinimized);
    // Gives the window system a moment to deliver the change of state before the window is
    // restored.
    QTest::qWait(20);
    dlg->restoreNormal();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(found().size(), 60);
    EXPECT_EQ(dlg->Frame3D2->caption(), "Files found: 60");
}

// The boxes at the end of a search show with the count already up to date.
TEST_F(FileSearch, TheCountIsCurrentWhileTheEndOfSearchBoxesAreUp) {
    for (int i = 0; i < 3; ++i) prefix->writeFile("drive_c/cnt/d" + std::to_string(i) + "/f.txt", "x");
    prefix->writeFile("drive_c/cnt/locked/f.txt", "x");
    ::chmod(c("cnt/locked").c_str(), 0);
    // Notes the caption at the moment a box is shown. Reading it after the search would not tell
    // whether it was already right while the box was up.
    struct CaptionAtBox : plat::MessageBoxHandler {
        Form43* dlg;
        QStringList captions;
        int show(const QString&, int, const QString&) override {
            captions << dlg->Frame3D2->caption();
            return plat::IDOK;
        }
    } handler;
    handler.dlg = dlg;
    plat::MessageBoxHandler* previous = plat::setMessageBoxHandler(&handler);
    // At this interval the walk does not refresh the caption on the way, so the number seen must
    // have been set just before the box.
    dlg->setYieldInterval(60000);   // no caption from the walk itself
    {
        testsupport::WithoutFileCapabilities asAUser;
        search("c:\\cnt", "*.txt");
    }
    // The handler is a local object, so the former one must be back in place before the test
    // returns.
    plat::setMessageBoxHandler(previous);
    ::chmod(c("cnt/locked").c_str(), 0755);
    // One entry, for the unreadable directory, with the three files already counted.
    EXPECT_EQ(handler.captions, QStringList{"Files found: 3"});
}

TEST_F(FileSearch, ClosingEmptiesTheResultsAndKeepsTheRest) {
    files({"k/a.txt"});
    search("c:\\k", "*.txt");
    ASSERT_EQ(found().size(), 1);
    dlg->exitClicked();
    EXPECT_FALSE(dlg->isVisible());
    // Opening the dialog again shows what a close leaves: the results and the count are gone, the
    // pattern typed before stays.
    dlg->prepare("c:", "c:\\k");
    EXPECT_TRUE(found().isEmpty());
    EXPECT_EQ(dlg->Frame3D2->caption(), "Files found: 0");
    EXPECT_EQ(dlg->txtSearchSpec->text(), "*.txt");
}

TEST_F(FileSearch, F2InTheFileManagerOpensItModalOnItsDirectory) {
    files({"fm/x.txt"});
    filemgrtest::QuietHost host;
    auto* fm = controls::instance<filemgr::Form12>();
    ASSERT_TRUE(fm->openFrom(&host, "c:", "c:\\fm"));
    QString openedOn;
    bool modal = false;
    QStringList results;
    // The dialog is modal, so the trigger below does not return until it is closed. Everything
    // that happens inside is queued beforehand, and the values are kept in locals to be checked
    // afterwards.
    QTimer::singleShot(0, dlg, [&] {
        openedOn = dlg->dirList->path();
        modal = QApplication::activeModalWidget() == dlg;
        dlg->txtSearchSpec->setText("*.txt");
        dlg->cmdSearch->click();
        results = found();
        // This click ends the modal loop; without it the trigger would never return.
        dlg->cmdExit->click();
    });
    fm->mnufilesearch->trigger();
    EXPECT_EQ(openedOn, "c:\\fm");
    EXPECT_TRUE(modal);
    EXPECT_EQ(results, QStringList{"c:\\fm\\x.txt"});
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(fm->Command11->isEnabled(), true);
}

}  // namespace
