// The dialogs "Restore" and "Delete files" driven by a stand-in archiver that ends with a
// chosen exit code and writes a chosen listing: every row of the exit tables, the listing-file
// edge cases, the counters, the pattern dialogs and the current-index rule.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

#include "archtools/partial_restore.h"
#include "archtools/delete_members.h"
#include "archtools/memberlistbox.h"
#include "archtools/patterndialog.h"
#include "core/state.h"
#include "fixture.h"
#include "platform/cmdline.h"

using namespace archtools;
using archtest::clickRow;
using testsupport::ScriptedMessageBoxes;

namespace {

// The rows compare this text letter for letter with what the box shows, so its spelling has to
// stay in step with the dialog's own string; a change on one side alone fails the code 1 row of
// each table that uses it.
const QString kWarning = QStringLiteral(
    "Some files was allready existing on the destination path, or some of the files was password "
    "protected or there was a CRC error in the ZIP file!");
const QString kNoPkunzip = QStringLiteral("Can not find PKUNZIP.EXE! Configure program.");

// One row of a table as the user sees it: the message (empty = none) with style and title.
struct Row {
    // This number drives nextCode and also labels each failed check, which is the quickest way to
    // find the row in a long table.
    int code;
    QString text;
    int style;
    QString title;
    // It holds for the listing step alone. A restore that was already started ends the same way
    // for each code, so RestoreTableEveryRowGoesOn does not consult it.
    bool goesOn;     // listing: the dialog opens afterwards
};

// Box titles are compared like the texts. T serves both the listing and the deletion tables, while
// W belongs to the code 1 row only.
const QString T = QStringLiteral("Tolvane");
const QString W = QStringLiteral("PKZIP warning:");

// Codes 345 come from TVNDEXIN when the program cannot be started.
std::vector<Row> listingRows(const QString& text11) {
    // The three callers share these rows except for the text of code 11, which each passes in:
    // restore listing, restore itself and delete listing word it differently. The codes are
    // unsorted because order does not matter; each row sets up its own hosts and code.
    return {
        {0, "", 0, "", true},
        {1, kWarning, 48, W, true},
        {2, "Error in ZIP file. Use Zelkora!", 48, T, true},
        {3, "Error in ZIP file. Use Zelkora!", 48, T, true},
        {50, "Disk full!", 48, T, false},
        {9, "File not found!", 48, T, false},
        {11, text11, 48, T, false},
        {345, kNoPkunzip, 64, T, false},
        {51, "Unexpected EOF in ZIP file!", 48, T, true},
        {255, "Interrupted by user!", 64, T, false},
        {4, "Insufficient memory!", 48, T, false},
        {8, "Insufficient memory!", 48, T, false},
        {10, "An error occured!", 48, T, true},
        {77, "An error occured!", 48, T, true},
    };
}

// The ASSERT leaves only this helper, not the test that called it. Its purpose is to stop the
// three lines below from indexing past the end when fewer boxes appeared than expected.
void expectBox(const ScriptedMessageBoxes& boxes, std::size_t i, const Row& r) {
    ASSERT_LT(i, boxes.boxes().size()) << "code " << r.code;
    EXPECT_EQ(boxes.boxes()[i].text, r.text) << "code " << r.code;
    EXPECT_EQ(boxes.boxes()[i].style, r.style) << "code " << r.code;
    EXPECT_EQ(boxes.boxes()[i].title, r.title) << "code " << r.code;
}

class ArchDialogs : public ::testing::Test {
protected:
    // Each test gets a prefix of its own, so files planted or removed in one do not reach the
    // next. The three names listed here are what the tests count on when they expect "3 file(s)",
    // or C.DOC at row 2, without calling fakeListing themselves.
    void SetUp() override {
        prefix = std::make_unique<archtest::ArchPrefix>();
        prefix->useFakeArchivers();
        prefix->fakeListing("A.TXT\r\nDIR/B.TXT\r\nC.DOC\r\n");
    }
    void TearDown() override { prefix.reset(); }

    // Sets the code for the next job; 345 makes the archiver missing.
    void nextCode(int code) {
        // Both directories change together, so the same helper serves restoring, which needs
        // PKUNZIP, and deleting, which needs PKZIP.
        if (code == 345) {
            core::G().settings.pkunzipDir = "c:\\nothere\\";
            core::G().settings.pkzipDir = "c:\\nothere\\";
        } else {
            // Setting the directories again is needed because a 345 row leaves them pointing
            // nowhere. In the listing table 345 is followed by 51, which would otherwise also
            // report a missing program.
            core::G().settings.pkunzipDir = "c:\\fake\\";
            core::G().settings.pkzipDir = "c:\\fake\\";
            prefix->fakeExit(code);
        }
    }

    // Overwrites the host's archive name, so callers set only the other options. A failed opening
    // is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
    // the dialog pointer is returned either way.
    Form23* openRestore(archtest::FakeRestoreHost& host) {
        host.options.archiveName = "b.zip";
        EXPECT_TRUE(RestorePartsOfFile(host));
        return controls::instance<Form23>();
    }

    std::unique_ptr<archtest::ArchPrefix> prefix;
};

TEST_F(ArchDialogs, RestoreListingTable) {
    // Host and box recorder are built anew for each row, so the box count and the enabled state of
    // the main window start from the same point. The dialog is shared between rows and must be
    // closed by hand at the end.
    for (const Row& r : listingRows("No files restored.")) {
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        archtest::FakeRestoreHost host;
        host.options.archiveName = "b.zip";
        nextCode(r.code);
        const bool opened = RestorePartsOfFile(host);
        EXPECT_EQ(opened, r.goesOn) << "code " << r.code;
        if (r.text.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty()) << "code " << r.code;
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u) << "code " << r.code;
            expectBox(boxes, 0, r);
        }
        // A row that stops leaves the result file in place; the others have deleted it.
        EXPECT_EQ(prefix->exists("c:\\tolvane.res"), !r.goesOn) << "code " << r.code;
        // Fetched even when nothing opened, so that a row that stops can be checked for a hidden
        // dialog.
        Form23* f = controls::instance<Form23>();
        EXPECT_EQ(f->isVisible(), r.goesOn) << "code " << r.code;
        // The main window is locked exactly while the dialog is up: code 0 leaves it disabled,
        // code 50 leaves it enabled.
        EXPECT_EQ(host.main->isEnabled(), !r.goesOn) << "code " << r.code;
        if (r.goesOn) {
            EXPECT_EQ(f->List1->listCount(), 3);
            EXPECT_EQ(f->Label2->caption(), "b.zip contains 3 file(s).");
        }
        // Called for rows that never opened as well, which brings each row back to a hidden dialog
        // and an enabled main window before the next one begins.
        f->cancelClicked();
        EXPECT_TRUE(host.main->isEnabled());
        // The rows that stop leave this file behind, and it would spoil the exists check of a
        // following row. For the other rows it is already gone, and remove simply returns false
        // then.
        std::filesystem::remove(prefix->host("c:\\tolvane.res"));
    }
}

TEST_F(ArchDialogs, RestoreTableEveryRowGoesOn) {
    auto rows = listingRows("No files restored. The archive might be password protected!");
    for (const Row& r : rows) {
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        archtest::FakeRestoreHost host;
        // The listing must succeed before there is anything to restore, so code 0 applies to the
        // first job and the row's own code is set only after a member is chosen. After the 345 row
        // this call also brings the archiver directories back.
        nextCode(0);
        Form23* f = openRestore(host);
        // Without a selected row restoreClicked would refuse with "No file selected." and the
        // row's code would never be reached.
        clickRow(f->List1, 1);
        nextCode(r.code);
        f->restoreClicked();
        if (r.text.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty()) << "code " << r.code;
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u) << "code " << r.code;
            expectBox(boxes, 0, r);
        }
        // From here on the outcome is the same for each code, even for 50 or 255, which would have
        // kept the dialog from opening at the listing: result file gone, host refreshed once,
        // dialog closed, main window enabled.
        EXPECT_FALSE(prefix->exists("c:\\tolvane.res")) << "code " << r.code;
        EXPECT_EQ(host.refreshed, 1) << "code " << r.code;
        EXPECT_FALSE(f->isVisible()) << "code " << r.code;
        EXPECT_TRUE(host.main->isEnabled()) << "code " << r.code;
    }
}

TEST_F(ArchDialogs, RestoreWritesSelectionAndAsksToClearPassword) {
    ScriptedMessageBoxes boxes;
    // The names hold a comma, a blank and a letter of two UTF-8 bytes. The same bytes have to come
    // back in "c:\tvn2.tmp", so neither splitting at commas nor a change of encoding on the way
    // would go unnoticed.
    prefix->fakeListing("a,b.txt\r\nmy dir/k\xC3\xA4se.txt\r\nC.DOC\r\n");
    archtest::FakeRestoreHost host;
    host.options.sourceDir = "c:\\my arch";
    host.options.destinationDir = "c:\\out";
    host.options.password = "se cret";
    // This choice is what appears as "-en" in the expected arguments below.
    host.options.sort = SortOrder::Name;
    Form23* f = openRestore(host);
    ASSERT_EQ(f->List1->listCount(), 3);
    EXPECT_EQ(f->List1->list(0), "a,b.txt");
    // The label has three forms that differ in more than the number: no full stop at 0, singular
    // at 1, plural with a full stop from 2 on.
    EXPECT_EQ(f->Label1->caption(), "0 files selected");

    clickRow(f->List1, 0);
    EXPECT_EQ(f->Label1->caption(), "1 file selected.");
    clickRow(f->List1, 1);
    EXPECT_EQ(f->Label1->caption(), "2 files selected.");

    // The answer has to be queued before the click, because the box is raised and answered inside
    // restoreClicked.
    boxes.expect(plat::IDNO);   // "Clear password?"
    f->restoreClicked();
    // The job itself adds no box, so the question about the password is the only one, and
    // answering No must leave the host's counter at 0.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Clear password?");
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(host.passwordCleared, 0);
    EXPECT_EQ(prefix->read("c:\\tvn2.tmp"), "a,b.txt\r\nmy dir/k\xC3\xA4se.txt\r\n");
    // What the DOS program received, split as it splits its command tail.
    const auto args = plat::splitCrtLine(prefix->fakeLog());
    // Password and archive path contain blanks and still have to arrive as one argument each: "se
    // cret" becomes "-sse cret". The destination "c:\out" gains a closing backslash, and the
    // members travel in a file named after "@" instead of on the line.
    const std::vector<std::string> expected = {"-d", "-sse cret", "-en", "c:\\my arch\\b.zip",
                                               "c:\\out\\", "@c:\\tvn2.tmp"};
    EXPECT_EQ(args, expected);

    // Again, answering Yes: the password field is emptied.
    boxes.clear();
    f = openRestore(host);
    clickRow(f->List1, 2);
    boxes.expect(plat::IDYES);
    f->restoreClicked();
    EXPECT_EQ(host.passwordCleared, 1);
    // The list file is written from scratch for each restore; the two names of the first run must
    // not remain in front of C.DOC.
    EXPECT_EQ(prefix->read("c:\\tvn2.tmp"), "C.DOC\r\n");
}

TEST_F(ArchDialogs, RestoreRefusals) {
    ScriptedMessageBoxes boxes;
    archtest::FakeRestoreHost host;
    // An empty name, a wildcard and a leading blank are all turned away before any program runs,
    // with the same message.
    for (const QString name : {"", "*.zip", " b.zip"}) {
        host.options.archiveName = name;
        boxes.expect(plat::IDOK);
        EXPECT_FALSE(RestorePartsOfFile(host));
        // The boxes add up over the whole test, so the latest one is looked at instead of a fixed
        // index.
        EXPECT_EQ(boxes.boxes().back().text, "No file selected.");
        EXPECT_EQ(boxes.boxes().back().style, 48);
    }
    EXPECT_EQ(prefix->fakeLog(), "");   // nothing ran

    // Busy: nothing runs, the list file is left alone.
    prefix->write("c:\\tvn.tmp", "OLD\r\n");
    host.options.archiveName = "b.zip";
    // The flag is global and the test plays the running job itself. It has to be set back to 0
    // below, or openRestore would be refused too.
    core::G().jobBusy = 1;
    boxes.expect(plat::IDOK);
    EXPECT_FALSE(RestorePartsOfFile(host));
    EXPECT_EQ(boxes.boxes().back().text, "Shell already running.\rPlease wait to shell has finished");
    EXPECT_EQ(prefix->read("c:\\tvn.tmp"), "OLD\r\n");
    core::G().jobBusy = 0;

    // Nothing selected at "&Restore": the dialog stays open, nothing runs.
    Form23* f = openRestore(host);
    // The listing made by openRestore has left its command in the log. Removing it means that an
    // empty log further down proves that the restore click started nothing.
    std::filesystem::remove(prefix->root() / "fake.log");
    boxes.expect(plat::IDOK);
    f->restoreClicked();
    EXPECT_EQ(boxes.boxes().back().text, "No file selected.");
    // The text is the same as for a bad archive name, but the style is 64 here and 48 there, so
    // the two refusals cannot share one expectation.
    EXPECT_EQ(boxes.boxes().back().style, 64);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(prefix->fakeLog(), "");
    EXPECT_TRUE(prefix->exists("c:\\tvn2.tmp"));   // created anew, empty
    EXPECT_EQ(prefix->read("c:\\tvn2.tmp"), "");

    // TVNDEXIN missing: beep and the start message; the dialog stays open.
    clickRow(f->List1, 0);
    // Removed only after the dialog is open, since the listing needs the program as well. Nothing
    // puts it back, so a later job in this test could not start.
    std::filesystem::remove(prefix->driveC() / "tolvane" / "tvndexin.exe");
    boxes.expect(plat::IDOK);
    f->restoreClicked();
    EXPECT_EQ(boxes.boxes().back().text, "Not enough memory, or TVNDEXIN.EXE is missing!");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(host.refreshed, 0);
}

TEST_F(ArchDialogs, ListingFileEdgeCases) {
    ScriptedMessageBoxes boxes;
    archtest::FakeRestoreHost host;
    host.options.archiveName = "b.zip";

    // No line at all: the dialog stays shut.
    prefix->fakeListing("");
    boxes.expect(plat::IDOK);
    EXPECT_FALSE(RestorePartsOfFile(host));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "b.zip does not exist.");
    EXPECT_EQ(boxes.boxes()[0].style, 48);

    // A list left behind by an earlier run is never shown.
    unsetenv("TVN_FAKE_LIST");
    prefix->write("c:\\tvn.tmp", "STALE.TXT\r\n");
    boxes.expect(plat::IDOK);
    EXPECT_FALSE(RestorePartsOfFile(host));
    EXPECT_EQ(boxes.boxes().back().text, "b.zip does not exist.");

    // One line.
    prefix->fakeListing("ONLY.TXT\r\n");
    EXPECT_TRUE(RestorePartsOfFile(host));
    // The pointer is kept and used again after the next opening, which relies on
    // controls::instance handing out one and the same dialog.
    Form23* f = controls::instance<Form23>();
    EXPECT_EQ(f->Label2->caption(), "b.zip contains 1 file(s).");
    EXPECT_EQ(f->Label1->caption(), "0 files selected");
    f->cancelClicked();

    // Commas, blanks and quotes stay inside their line.
    prefix->fakeListing("a, b.txt\r\n\"x\",y\r\n");
    // Two lines with a comma in each must give two rows. Reading by comma-separated fields would
    // give four and strip the quotes.
    EXPECT_TRUE(RestorePartsOfFile(host));
    ASSERT_EQ(f->List1->listCount(), 2);
    EXPECT_EQ(f->List1->list(0), "a, b.txt");
    EXPECT_EQ(f->List1->list(1), "\"x\",y");
    f->cancelClicked();

    // The same for "Delete files".
    archtest::FakeDeleteHost del;
    del.name = "b.zip";
    prefix->fakeListing("");
    boxes.expect(plat::IDOK);
    EXPECT_FALSE(DeleteFilesInArchive(del));
    EXPECT_EQ(boxes.boxes().back().text, "b.zip does not exist.");
    prefix->fakeListing("ONE,TWO.TXT\r\n");
    EXPECT_TRUE(DeleteFilesInArchive(del));
    Form30* d = controls::instance<Form30>();
    EXPECT_EQ(d->Label2->caption(), "The file b.zip contains 1 files.");
    EXPECT_EQ(d->List1->list(0), "ONE,TWO.TXT");
}

TEST_F(ArchDialogs, PatternDialogsOfRestore) {
    ScriptedMessageBoxes boxes;
    // The list is built for the pattern "txt": upper and lower case, a name inside a directory,
    // D.TX as a near miss, a bare TXT without a dot, and E.DOC with a different ending.
    prefix->fakeListing("A.TXT\r\nDIR/B.TXT\r\nc.txt\r\nD.TX\r\nTXT\r\nE.DOC\r\n");
    archtest::FakeRestoreHost host;
    Form23* f = openRestore(host);

    f->plusClicked();
    Form29* sel = controls::instance<Form29>();
    EXPECT_TRUE(sel->isVisible());
    EXPECT_EQ(sel->caption(), "Select files");
    // The restore dialog is locked while the pattern dialog is up and has to be released on each
    // way out, whether by OK, by Cancel or by the button for all files.
    EXPECT_FALSE(f->isEnabled());
    sel->Text1->setText("txt");
    sel->okClicked();
    EXPECT_FALSE(sel->isVisible());
    EXPECT_TRUE(f->isEnabled());
    // The field is emptied on closing, so the pattern typed last time does not reappear at the
    // next opening.
    EXPECT_EQ(sel->Text1->text(), "");
    // Rows 0, 1, 2 and 4 share the ending without regard to case. Row 3, D.TX, is left out, while
    // row 4 shows that no dot is required before the ending.
    EXPECT_EQ(f->List1->selectedRows(), (std::vector<int>{0, 1, 2, 4}));   // "c.txt" too
    // The counter waits for the next click in the list.
    EXPECT_EQ(f->Label1->caption(), "0 files selected");

    f->minusClicked();
    Form28* unsel = controls::instance<Form28>();
    EXPECT_EQ(unsel->caption(), "Unselect files");
    // Mixed case on purpose: it has to clear the same four rows, "c.txt" and "A.TXT" alike.
    unsel->Text1->setText("TxT");
    unsel->okClicked();
    EXPECT_TRUE(f->List1->selectedRows().empty());

    f->plusClicked();
    // "doc" would select row 5, so an empty selection after Cancel proves that the typed pattern
    // was not applied.
    sel->Text1->setText("doc");
    sel->cancelClicked();            // changes nothing
    EXPECT_TRUE(f->List1->selectedRows().empty());
    EXPECT_EQ(sel->Text1->text(), "");
    f->plusClicked();
    sel->allClicked();
    EXPECT_EQ(f->List1->selCount(), 6);
    f->minusClicked();
    unsel->allClicked();
    EXPECT_EQ(f->List1->selCount(), 0);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ArchDialogs, DeleteListingTable) {
    // These are the rows of the restore listing with another text for code 11. What is new is the
    // second window, which stays visible only when the dialog opens.
    for (const Row& r : listingRows("No files found in archive.")) {
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        archtest::FakeDeleteHost host;
        host.name = "b.zip";
        nextCode(r.code);
        const bool opened = DeleteFilesInArchive(host);
        EXPECT_EQ(opened, r.goesOn) << "code " << r.code;
        if (r.text.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty()) << "code " << r.code;
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u) << "code " << r.code;
            expectBox(boxes, 0, r);
        }
        EXPECT_EQ(prefix->exists("c:\\tolvane.res"), !r.goesOn) << "code " << r.code;
        Form30* f = controls::instance<Form30>();
        EXPECT_EQ(f->isVisible(), r.goesOn) << "code " << r.code;
        // Closing rows hide "Advanced functions:" and give the main window back.
        EXPECT_EQ(host.advanced->isVisible(), r.goesOn) << "code " << r.code;
        EXPECT_EQ(host.main->isEnabled(), !r.goesOn) << "code " << r.code;
        if (r.goesOn) {
            EXPECT_EQ(f->Label2->caption(), "The file b.zip contains 3 files.");
            EXPECT_EQ(f->Label1->caption(), "0 files selected");
        }
        // Cancelling has to hide both windows and unlock the main one. It also runs after rows
        // that closed by themselves, where it must change nothing, and so prepares the next row.
        f->cancelClicked();
        EXPECT_FALSE(f->isVisible());
        EXPECT_FALSE(host.advanced->isVisible());
        EXPECT_TRUE(host.main->isEnabled());
        std::filesystem::remove(prefix->host("c:\\tolvane.res"));
    }
}

TEST_F(ArchDialogs, DeletionThroughZipResultTable) {
    // Deletion reads the codes differently from the listing. Code 11 means memory here and missing
    // files there, code 4 has style 64 instead of 48, and code 0 is not silent but reports "OK!"
    // under a title of its own.
    const Row rows[] = {
        {.code = 0, .text = "OK!", .style = 64, .title = "File(s) deleted", .goesOn = true},
        {.code = 2, .text = "Error in ZIP file. Use Zelkora!", .style = 48, .title = T,
         .goesOn = true},
        {.code = 3, .text = "Error in ZIP file. Use Zelkora!", .style = 48, .title = T,
         .goesOn = true},
        {.code = 21,
         .text = "Not enough memory, or too many files in ZIP-archive.\rFurther information: TOLVANE.HLP -Limitations of Tolvane", .style = 48, .title = T, .goesOn = true},
        {.code = 22,
         .text = "Not enough memory, or too many files in ZIP-archive.\rFurther information: TOLVANE.HLP -Limitations of Tolvane", .style = 48, .title = T, .goesOn = true},
        {.code = 14, .text = "Disk full!", .style = 48, .title = T, .goesOn = true},
        {.code = 15, .text = "ZIP file is read-only!", .style = 48, .title = T, .goesOn = true},
        {.code = 18, .text = "Could not open ZIP file!", .style = 48, .title = T, .goesOn = true},
        {.code = 345, .text = "Could not find PKZIP.EXE. Configure program.", .style = 64,
         .title = T, .goesOn = true},
        {.code = 255, .text = "Interrupted by user!", .style = 64, .title = T, .goesOn = true},
        {.code = 4, .text = "Insufficient memory!", .style = 64, .title = T, .goesOn = true},
        {.code = 11, .text = "Insufficient memory!", .style = 64, .title = T, .goesOn = true},
        {.code = 1, .text = "An error occured!", .style = 48, .title = T, .goesOn = true},
        {.code = 12, .text = "An error occured!", .style = 48, .title = T, .goesOn = true},
    };
    for (const Row& r : rows) {
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        archtest::FakeDeleteHost host;
        host.name = "b.zip";
        host.dir = "c:\\arch";
        // As with restoring, the list must load with code 0 first; the row's code then applies to
        // the deletion alone.
        nextCode(0);
        ASSERT_TRUE(DeleteFilesInArchive(host));
        Form30* f = controls::instance<Form30>();
        clickRow(f->List1, 2);
        EXPECT_EQ(f->Label1->caption(), "1 file(s) selected.");
        nextCode(r.code);
        f->deleteClicked();
        // Success raises a box too, so exactly one is expected for each row without the special
        // case for an empty text that the listing tables need.
        ASSERT_EQ(boxes.boxes().size(), 1u) << "code " << r.code;
        expectBox(boxes, 0, r);
        EXPECT_FALSE(prefix->exists("c:\\tolvane.res")) << "code " << r.code;
        EXPECT_FALSE(f->isVisible());
        EXPECT_FALSE(host.advanced->isVisible());
        EXPECT_TRUE(host.main->isEnabled());
        // Command and list file are compared for the successful row only. The directory "c:\arch"
        // and the name "b.zip" are joined with a backslash, and row 2 of the default listing gives
        // C.DOC. The log shows just the deletion although a listing ran before it.
        if (r.code == 0) {
            EXPECT_EQ(prefix->read("c:\\tvn2.tmp"), "C.DOC\r\n");
            EXPECT_EQ(plat::splitCrtLine(prefix->fakeLog()),
                      (std::vector<std::string>{"-d", "c:\\arch\\b.zip", "@c:\\tvn2.tmp"}));
        }
    }
}

TEST_F(ArchDialogs, DeletionNeedsASelectedEntryAndSendsThePassword) {
    ScriptedMessageBoxes boxes;
    archtest::FakeDeleteHost host;
    host.name = "b.zip";
    host.pass = "pw 1";
    ASSERT_TRUE(DeleteFilesInArchive(host));
    Form30* f = controls::instance<Form30>();
    // Clears the trace of the listing, so the empty log checked after both refused clicks shows
    // that neither started a job.
    std::filesystem::remove(prefix->root() / "fake.log");

    // Nothing selected yet.
    boxes.expect(plat::IDOK);
    f->deleteClicked();
    EXPECT_EQ(boxes.boxes().back().text, "No files selected.");
    EXPECT_EQ(boxes.boxes().back().style, 64);

    // Clicked and clicked again: current, but nothing selected.
    clickRow(f->List1, 1);
    EXPECT_EQ(f->Label1->caption(), "1 file(s) selected.");
    // A second click on the same row takes the selection back but leaves the row current. A check
    // of the current index would therefore let the deletion through, while a check of the
    // selection refuses it.
    clickRow(f->List1, 1);
    EXPECT_EQ(f->Label1->caption(), "0 file(s) selected.");
    boxes.expect(plat::IDOK);
    f->deleteClicked();
    EXPECT_EQ(boxes.boxes().back().text, "No files selected.");
    EXPECT_EQ(boxes.boxes().back().style, 64);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(prefix->fakeLog(), "");

    // The password goes first, as one switch.
    f->plusClicked();
    Form32* sel = controls::instance<Form32>();
    sel->Text1->setText("txt");
    sel->okClicked();
    boxes.expect(plat::IDOK);   // "OK!"
    f->deleteClicked();
    EXPECT_EQ(boxes.boxes().back().text, "OK!");
    EXPECT_EQ(plat::splitCrtLine(prefix->fakeLog()),
              (std::vector<std::string>{"-spw 1", "-d", "c:\\b.zip", "@c:\\tvn2.tmp"}));
    // Row 1 was switched off by hand and is selected again by the pattern. C.DOC does not end in
    // "txt" and stays in the archive.
    EXPECT_EQ(prefix->read("c:\\tvn2.tmp"), "A.TXT\r\nDIR/B.TXT\r\n");
}

// Entries selected by "+" and "*.*" alone are selected although none of them became the current
// entry: all of them are deleted.
TEST_F(ArchDialogs, DeletionOfEntriesSelectedByPatternOnly) {
    ScriptedMessageBoxes boxes;
    archtest::FakeDeleteHost host;
    host.name = "b.zip";
    ASSERT_TRUE(DeleteFilesInArchive(host));
    Form30* f = controls::instance<Form30>();
    std::filesystem::remove(prefix->root() / "fake.log");
    f->plusClicked();
    controls::instance<Form32>()->allClicked();
    EXPECT_EQ(f->List1->selCount(), 3);
    // No row was clicked, so there is no current index. The deletion has to go by the three
    // selected rows, or it would refuse here.
    EXPECT_EQ(f->List1->listIndex(), -1);
    boxes.expect(plat::IDOK);   // "OK!"
    f->deleteClicked();
    EXPECT_EQ(boxes.texts(), QStringList{"OK!"});
    EXPECT_EQ(plat::splitCrtLine(prefix->fakeLog()),
              (std::vector<std::string>{"-d", "c:\\b.zip", "@c:\\tvn2.tmp"}));
    EXPECT_EQ(prefix->read("c:\\tvn2.tmp"), "A.TXT\r\nDIR/B.TXT\r\nC.DOC\r\n");
    EXPECT_FALSE(f->isVisible());
}

// The dialog stays live while PKZIP deletes: a second "&Delete" pressed during the job meets the
// busy message, leaves "c:\tvn2.tmp" as the running job reads it and starts nothing; other
// actions see the busy flag meanwhile, and it is 0 again afterwards.
TEST_F(ArchDialogs, DeletePressedAgainDuringTheJob) {
    ScriptedMessageBoxes boxes;
    boxes.allowAll();
    archtest::FakeDeleteHost host;
    host.name = "b.zip";
    ASSERT_TRUE(DeleteFilesInArchive(host));
    Form30* f = controls::instance<Form30>();
    clickRow(f->List1, 2);
    // The job lasts at least 700 ms and the timer fires at 250 ms, so the second click falls well
    // inside the run. Shortening one without the other can move the click past the end of the job.
    setenv("TVN_FAKE_SLEEP_MS", "700", 1);
    // Starts at a value the flag never takes here, so a timer that did not fire is told apart from
    // a flag that was 0.
    int busyDuringJob = -1;
    // The lambda can run only if deleteClicked keeps handling events while it waits. It refers to
    // local variables, which is sound because the outer click does not return before the job is
    // over.
    QTimer::singleShot(250, f, [&] {
        busyDuringJob = core::G().jobBusy;
        clickRow(f->List1, 0);   // a different choice, which must not reach the running job
        f->deleteClicked();
    });
    f->deleteClicked();
    // The environment belongs to the whole process, so the delay would slow down the tests that
    // follow.
    unsetenv("TVN_FAKE_SLEEP_MS");
    EXPECT_EQ(busyDuringJob, 1);
    EXPECT_EQ(core::G().jobBusy, 0);
    // The order tells the story: the refusal comes from the inner click during the job, "OK!" from
    // the outer one after it.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, "Shell already running.\rPlease wait to shell has finished");
    EXPECT_EQ(boxes.boxes()[1].text, "OK!");
    // By now row 0 is selected as well. Had the second click rewritten the file, A.TXT would stand
    // in it before C.DOC.
    EXPECT_EQ(prefix->read("c:\\tvn2.tmp"), "C.DOC\r\n");
    EXPECT_FALSE(prefix->exists("c:\\tolvane.res"));
    EXPECT_FALSE(f->isVisible());
}

TEST_F(ArchDialogs, DeleteRefusals) {
    ScriptedMessageBoxes boxes;
    archtest::FakeDeleteHost host;
    for (const QString name : {"", "*.ZIP", " x.zip"}) {
        host.name = name;
        boxes.expect(plat::IDOK);
        EXPECT_FALSE(DeleteFilesInArchive(host));
        EXPECT_EQ(boxes.boxes().back().text, "No files selected.");
        EXPECT_EQ(boxes.boxes().back().style, 48);
    }
    host.name = "b.zip";
    core::G().jobBusy = 1;
    boxes.expect(plat::IDOK);
    EXPECT_FALSE(DeleteFilesInArchive(host));
    EXPECT_EQ(boxes.boxes().back().text, "Shell already running.\rPlease wait to shell has finished");
    core::G().jobBusy = 0;
    // One look at the log covers the three bad names and the busy case together, since nothing had
    // run in this prefix before.
    EXPECT_EQ(prefix->fakeLog(), "");
    EXPECT_TRUE(host.advanced->isVisible());

    // The listing clears the second list file first.
    prefix->write("c:\\tvn2.tmp", "OLD\r\n");
    EXPECT_TRUE(DeleteFilesInArchive(host));
    EXPECT_FALSE(prefix->exists("c:\\tvn2.tmp"));
}

// A job that cannot be started, or whose result file cannot be read: the start message, with a
// beep except for the listing of "Restore", and the dialogs stay as they stood.
TEST_F(ArchDialogs, FailedJobsLeaveTheDialogs) {
    // Static storage lets the handler count without capturing anything. The number is set to 0
    // again in each case.
    static int beeps = 0;
    const core::BeepHandler previous = core::SetErrorBeepHandler([] { ++beeps; });
    const std::filesystem::path tvndexin = prefix->driveC() / "tolvane" / "tvndexin.exe";
    // The program is moved here and back instead of being deleted, because later cases need it
    // again.
    const std::filesystem::path aside = prefix->root() / "tvndexin.aside";
    enum class Step { RestoreListing, DeleteListing, Deletion };
    enum class Fault { NoTvndexin, UnreadableResult };
    // The second fault puts a directory where the result file belongs, so the name exists but
    // cannot be read as a file.
    struct Case {
        Step step;
        Fault fault;
        int beeps;
    };
    const Case cases[] = {
        {.step = Step::RestoreListing, .fault = Fault::NoTvndexin, .beeps = 0},
        {.step = Step::RestoreListing, .fault = Fault::UnreadableResult, .beeps = 0},
        {.step = Step::DeleteListing, .fault = Fault::NoTvndexin, .beeps = 1},
        {.step = Step::DeleteListing, .fault = Fault::UnreadableResult, .beeps = 1},
        {.step = Step::Deletion, .fault = Fault::NoTvndexin, .beeps = 1},
        {.step = Step::Deletion, .fault = Fault::UnreadableResult, .beeps = 1},
    };
    for (const Case& c : cases) {
        const std::string what = "step " + std::to_string(int(c.step)) + " fault " +
                                 std::to_string(int(c.fault));
        ScriptedMessageBoxes boxes;
        boxes.allowAll();
        nextCode(0);
        archtest::FakeRestoreHost restoreHost;
        restoreHost.options.archiveName = "b.zip";
        archtest::FakeDeleteHost deleteHost;
        deleteHost.name = "b.zip";
        Form30* del = controls::instance<Form30>();
        // A deletion needs an open dialog and a selected row. Both are prepared before the fault
        // is brought in, so that the listing still succeeds.
        if (c.step == Step::Deletion) {
            ASSERT_TRUE(DeleteFilesInArchive(deleteHost)) << what;
            clickRow(del->List1, 0);
        }
        // Reset after the preparation, so only the step under test is counted.
        beeps = 0;
        if (c.fault == Fault::NoTvndexin) std::filesystem::rename(tvndexin, aside);
        else std::filesystem::create_directory(prefix->host("c:\\tolvane.res"));

        switch (c.step) {
        case Step::RestoreListing: EXPECT_FALSE(RestorePartsOfFile(restoreHost)) << what; break;
        case Step::DeleteListing: EXPECT_FALSE(DeleteFilesInArchive(deleteHost)) << what; break;
        case Step::Deletion: del->deleteClicked(); break;
        }
        // Both faults end in the same single message; the steps differ only in the beep and in
        // which windows remain.
        EXPECT_EQ(boxes.texts(), QStringList{"Not enough memory, or TVNDEXIN.EXE is missing!"})
            << what;
        EXPECT_EQ(beeps, c.beeps) << what;
        EXPECT_EQ(core::G().jobBusy, 0) << what;
        EXPECT_FALSE(controls::instance<Form23>()->isVisible()) << what;
        EXPECT_TRUE(restoreHost.main->isEnabled()) << what;
        // "Delete files" stays open over "Advanced functions:" after a failed deletion; a
        // failed listing leaves "Advanced functions:" open over the disabled main window.
        EXPECT_EQ(del->isVisible(), c.step == Step::Deletion) << what;
        EXPECT_TRUE(deleteHost.advanced->isVisible()) << what;
        EXPECT_FALSE(deleteHost.main->isEnabled()) << what;

        if (c.fault == Fault::NoTvndexin) std::filesystem::rename(aside, tvndexin);
        else std::filesystem::remove(prefix->host("c:\\tolvane.res"));
        // Closing the dialog here matters because deleteHost goes out of scope at the end of the
        // pass. In the restore cases the dialog was never given this host, so it is left alone.
        if (c.step != Step::RestoreListing) del->cancelClicked();   // its host is this one
    }
    core::SetErrorBeepHandler(previous);
}

}  // namespace
