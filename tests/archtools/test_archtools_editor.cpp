// "ANSI Editor" and its "Load ZIP comment" / "Save ZIP comment": the exit routine, loading,
// the bytes a save writes, a save that cannot be written, deleting, the clipboard commands.
#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <functional>
#include <gtest/gtest.h>

#include "archtools/comment_editor.h"
#include "archtools/comment_editor_files.h"
#include "core/state.h"
#include "fixture.h"
#include "support/when_shown.h"
#include "platform/screen.h"
#include "support/file_size_limit.h"

using namespace archtools;
using testsupport::ScriptedMessageBoxes;

namespace {

// Gives the index of the first entry equal to `name`, case included, or -1 when the list has none.
// The -1 also serves as a check that a file is gone from the list.
int rowOf(controls::FileListBox* list, const QString& name) {
    for (int i = 0; i < list->listCount(); ++i)
        if (list->list(i) == name) return i;
    return -1;
}

// Each test gets a new prefix with an empty c:\notes as the ZIP comment directory, and the editor
// already open. The dialogs are built on the stack from `e`, and their message boxes are answered
// from `boxes`.
class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = std::make_unique<archtest::ArchPrefix>();
        prefix->mkdir("c:\\notes");
        // Set before the editor opens, because its directory label shows this setting from the
        // start.
        core::G().settings.zipCommentDir = "c:\\notes";
        e = OpenCommentEditor();
    }
    // Dropped here and not left to the destructor: members go in reverse order, so `prefix` would
    // otherwise outlive `boxes`.
    void TearDown() override { prefix.reset(); }

    // Inserts at the cursor, and the editor counts it as a change: isSaved() turns false and the
    // marker appears.
    void type(const QString& text) { e->Text1->insertPlainText(text); }
    // Selects a file by clicking its row. The ASSERT leaves this helper only, so after a missing
    // name the test itself goes on, marked as failed.
    void pick(controls::FileListBox* list, const QString& name) {
        const int i = rowOf(list, name);
        ASSERT_GE(i, 0) << name.toStdString();
        archtest::clickRow(list, i);
    }

    std::unique_ptr<archtest::ArchPrefix> prefix;
    ScriptedMessageBoxes boxes;
    // Not owned: OpenCommentEditor() hands out the same window at a later opening, so one test's
    // editor must not be deleted by the fixture.
    comment* e = nullptr;
};

TEST_F(Editor, OpensAfreshAndQuitsAtOnceWhenNothingWasTyped) {
    EXPECT_EQ(e->caption(), "ANSI Editor");
    EXPECT_EQ(e->directory(), "c:\\notes\\");
    EXPECT_EQ(e->fileName(), "unnamed.txt");
    EXPECT_EQ(e->Label1->x(), e->Label2->x() + e->Label2->width());   // the name follows the directory
    EXPECT_TRUE(e->isSaved());
    EXPECT_FALSE(e->exitAfterSave());
    EXPECT_FALSE(e->markerShown());
    EXPECT_FALSE(e->windowFlags() & Qt::WindowCloseButtonHint);
    // The requested font may not carry the fixed pitch flag itself, so the font Qt really resolved
    // it to counts as well.
    EXPECT_TRUE(e->Text1->font().fixedPitch() || QFontInfo(e->Text1->font()).fixedPitch());

    type("x");
    EXPECT_FALSE(e->isSaved());
    EXPECT_TRUE(e->markerShown());
    boxes.expect(plat::IDNO);
    e->Command1->click();
    EXPECT_FALSE(e->isVisible());
    // The next opening starts afresh.
    EXPECT_EQ(OpenCommentEditor(), e);
    EXPECT_EQ(e->text(), "");
    EXPECT_TRUE(e->isSaved());
    e->Command1->click();   // nothing typed: no question
    EXPECT_FALSE(e->isVisible());
    // The one box is the question answered with No above; the second Quit added none.
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The exit routine, by the "Quit" button and by the desktop closing the window.
TEST_F(Editor, ExitRoutineTable) {
    // What the user does in the save dialog that follows a Yes: saves as note.txt, presses Cancel,
    // or closes the window by its frame. None means that no dialog is expected.
    enum class InSave { None, SaveAsNote, Cancel, Frame };
    struct Row {
        const char* name;
        bool typeText;
        int answer;         // to "Do you want to save?", 0 = no question expected
        InSave inSave;
        bool earlierSave;   // a good save before the text changed again
        bool closed;
        bool fileWritten;
    };
    // The last row guards the exit-after-save flag. A good save leaves it true and the Cancel
    // button clears it, but closing by the frame does not press Cancel. A flag left over from the
    // earlier save must not end the editor and lose the new text.
    const Row rows[] = {
        {.name = "saved", .typeText = false, .answer = 0, .inSave = InSave::None, .earlierSave = false, .closed = true, .fileWritten = false},
        {.name = "No", .typeText = true, .answer = plat::IDNO, .inSave = InSave::None, .earlierSave = false, .closed = true, .fileWritten = false},
        {.name = "Cancel", .typeText = true, .answer = plat::IDCANCEL, .inSave = InSave::None, .earlierSave = false, .closed = false, .fileWritten = false},
        {.name = "Yes, saved", .typeText = true, .answer = plat::IDYES, .inSave = InSave::SaveAsNote, .earlierSave = false, .closed = true, .fileWritten = true},
        {.name = "Yes, save cancelled", .typeText = true, .answer = plat::IDYES, .inSave = InSave::Cancel, .earlierSave = false, .closed = false, .fileWritten = false},
        {.name = "Yes, save dialog closed by its frame after an earlier save", .typeText = true, .answer = plat::IDYES, .inSave = InSave::Frame, .earlierSave = true, .closed = false, .fileWritten = false},
    };
    for (bool byDesktop : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (byDesktop ? " (desktop close)" : " (Quit)"));
            // The rows share one prefix, so note.txt is removed before each of them; otherwise the
            // file of the "Yes, saved" row would still be there for the rows after it.
            prefix->write("c:\\notes\\earlier.txt", "");
            std::filesystem::remove(prefix->host("c:\\notes\\note.txt"));
            e = OpenCommentEditor();
            if (r.earlierSave) {
                Save2 d(e);
                d.Text1->setText("earlier.txt");
                ASSERT_TRUE(d.saveClicked());
            }
            if (r.typeText) type("my comment");
            boxes.clear();
            if (r.answer) boxes.expect(r.answer);
            if (r.inSave != InSave::None)
                testsupport::whenShown<Save2>([&r](Save2* d) {
                    // Runs once the save dialog that the exit routine opens is on screen, so it
                    // has to be registered before the exit is triggered below. It holds `r` by
                    // reference and must run within this pass of the loop.
                    if (r.inSave == InSave::SaveAsNote) {
                        d->Text1->setText("note.txt");
                        d->Command1->click();
                    } else if (r.inSave == InSave::Cancel) {
                        d->Command2->click();
                    } else {
                        d->close();
                    }
                });
            if (byDesktop) {
                // sendEvent only delivers the event to the editor's handler. Hiding an accepted
                // window is the work of QWidget::close(), which is not called here, so the
                // isVisible() check below also proves that the handler hides the window itself.
                QCloseEvent ev;
                QApplication::sendEvent(e, &ev);
            } else {
                e->Command1->click();
            }
            QApplication::processEvents();
            // No scripted answer may be left over: a question that never came would show here.
            EXPECT_EQ(boxes.pending(), 0);
            EXPECT_EQ(boxes.boxes().size(), r.answer ? 1u : 0u);
            if (r.answer) {
                EXPECT_EQ(boxes.boxes()[0].text, "Do you want to save?");
                EXPECT_EQ(boxes.boxes()[0].style, 35);
                EXPECT_EQ(boxes.boxes()[0].title, "Exit editor");
            }
            EXPECT_EQ(e->isVisible(), !r.closed);
            if (!r.closed) { EXPECT_EQ(e->text(), "my comment"); }
            EXPECT_EQ(prefix->exists("c:\\notes\\note.txt"), r.fileWritten);
            if (r.fileWritten) { EXPECT_EQ(prefix->read("c:\\notes\\note.txt"), "my comment\r\n"); }
            // Rows that keep the editor open leave unsaved text in it. Quitting with No closes it,
            // so the next row opens it afresh.
            if (e->isVisible()) {
                boxes.expect(plat::IDNO);
                e->Command1->click();
            }
        }
    }
}

TEST_F(Editor, LoadAddsALineEndToEveryLineAndAsksBeforeClearing) {
    // Loading turns "one\r\ntwo" into "one\ntwo\n": CR LF becomes a plain line feed, and the last
    // line gets the end it lacked. more.txt already ends in one and gains no second.
    prefix->write("c:\\notes\\open.txt", "one\r\ntwo");   // no final line end
    prefix->write("c:\\notes\\more.txt", "three\n");
    {
        Load2 d(e);
        EXPECT_EQ(d.caption(), "Load ZIP comment");
        EXPECT_EQ(d.Dir1->path(), "c:\\notes");
        EXPECT_EQ(d.Label3->caption(), "");
        EXPECT_TRUE(d.Label2->caption().endsWith(" free"));
        pick(d.File1, "open.txt");
        EXPECT_EQ(d.Label3->caption(), "open.txt");
        d.Command1->click();
        EXPECT_TRUE(boxes.boxes().empty());   // an empty editor is not asked about
    }
    EXPECT_EQ(e->text(), "one\ntwo\n");
    // The marker and the saved state are separate: typing changes both, while loading makes the
    // text unsaved without showing the marker.
    EXPECT_FALSE(e->markerShown());
    EXPECT_FALSE(e->isSaved());           // loading is a change; the name stays
    EXPECT_EQ(e->fileName(), "unnamed.txt");

    // No has to come first. It keeps the old text and appends, giving "one\ntwo\nthree\n"; Yes
    // then clears those three lines and leaves "three\n".
    for (int answer : {plat::IDNO, plat::IDYES}) {
        SCOPED_TRACE(answer);
        Load2 d(e);
        pick(d.File1, "more.txt");
        boxes.clear();
        boxes.expect(answer);
        d.Command1->click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Clear the old tekst ?");
        EXPECT_EQ(boxes.boxes()[0].style, 36);
        EXPECT_EQ(e->text(), answer == plat::IDNO ? "one\ntwo\nthree\n" : "three\n");
    }

    // Saving the loaded text adds one more line end at the end.
    Save2 s(e);
    s.Text1->setText("open.txt");
    ASSERT_TRUE(s.saveClicked());
    // The editor holds "three\n". The save adds a line feed and writes both as CR LF, hence the
    // empty line at the end.
    EXPECT_EQ(prefix->read("c:\\notes\\open.txt"), "three\r\n\r\n");
}

TEST_F(Editor, LoadWithoutANameOrFromAnUnreadableFile) {
    prefix->write("c:\\notes\\keep.txt", "x");
    // A FIFO without a writer would block a plain open for reading for ever, so a load that does
    // not guard against this hangs the test instead of failing it.
    ASSERT_EQ(::mkfifo(prefix->host("c:\\notes\\pipe.txt").c_str(), 0644), 0);
    type("old");
    Load2 d(e);
    d.show();
    boxes.expect(plat::IDOK);
    // keep.txt is in the list but was not clicked, so the load must not pick a file by itself.
    d.Command1->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No file selected");
    EXPECT_EQ(boxes.boxes()[0].style, 64);

    for (const char* name : {"pipe.txt", "gone.txt"}) {
        SCOPED_TRACE(name);
        // Label3 holds the name that gets loaded. Setting it directly reaches names that cannot be
        // clicked, such as gone.txt, which does not exist.
        d.Label3->setCaption(name);
        boxes.clear();
        boxes.expect(plat::IDOK);
        d.Command1->click();
        // The editor has text, yet the single box is the error: a file that cannot be read is
        // reported without the question about clearing, and the old text stays.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Error");
        EXPECT_EQ(boxes.boxes()[0].style, 64);
        EXPECT_EQ(e->text(), "old");
        EXPECT_TRUE(d.isVisible());
    }
    d.Command2->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_F(Editor, LoadTakesThePatternAsTypedSaveInLowerCase) {
    prefix->write("c:\\notes\\a.txt", "a");
    Load2 l(e);
    l.Text1->setText("*.TXT");
    EXPECT_EQ(l.File1->pattern(), "*.TXT");
    Save2 s(e);
    s.Text2->setText("*.TXT");
    EXPECT_EQ(s.File1->pattern(), "*.txt");
    // Entering the name selects it without its extension; a shorter name selects nothing.
    s.Text1->setText("report.txt");
    s.nameEntered();
    EXPECT_EQ(s.Text1->selText(), "report");
    s.Text1->setText("ab");
    s.nameEntered();
    EXPECT_EQ(s.Text1->selText(), "");
}

TEST_F(Editor, DialogsStartOnDriveCWhenTheCommentDirectoryIsMissing) {
    // Changed after the editor was opened: the dialogs take the directory from the settings when
    // they are constructed.
    core::G().settings.zipCommentDir = "c:\\nowhere\\";
    Load2 l(e);
    EXPECT_EQ(l.Dir1->path(), "c:\\");
    EXPECT_EQ(l.File1->path(), "c:\\");
    Save2 s(e);
    EXPECT_EQ(s.Dir1->path(), "c:\\");
}

// A comment written on Windows (code page 1252): its euro sign, curly quotes and trade mark
// are read as such and saved as the same signs in UTF-8, not as invisible control characters.
TEST_F(Editor, AWindowsAnsiFileIsLoadedAndSavedWithItsSigns) {
    prefix->write("c:\\notes\\ansi.txt", "\x84Price\x93 \x80 5\x99\r\n\xA3 \xE9\r\n");
    {
        Load2 d(e);
        pick(d.File1, "ansi.txt");
        d.Command1->click();
    }
    const QString want = QString::fromUtf8("\xE2\x80\x9EPrice\xE2\x80\x9C \xE2\x82\xAC 5\xE2\x84\xA2\n\xC2\xA3 \xC3\xA9\n");
    EXPECT_EQ(e->text(), want);
    // Unicode has control characters from U+0080 to U+009F, where code page 1252 has most of its
    // extra signs. A byte-for-byte Latin-1 reading would leave such characters here.
    for (QChar c : e->text()) EXPECT_FALSE(c.unicode() >= 0x80 && c.unicode() < 0xA0) << int(c.unicode());
    Save2 s(e);
    s.Text1->setText("utf8.txt");
    ASSERT_TRUE(s.saveClicked());
    // The save adds a final line end. `want` holds no carriage returns, so replacing its line
    // feeds cannot double one.
    QString saved = want + "\n";
    saved.replace("\n", "\r\n");
    EXPECT_EQ(prefix->read("c:\\notes\\utf8.txt"), saved.toUtf8().toStdString());
}

TEST_F(Editor, SaveWritesTheTextWithCrLfAndMarksItSaved) {
    type(QString::fromUtf8("First line\nna\xC3\xAFve"));
    Save2 d(e);
    EXPECT_EQ(d.caption(), "Save ZIP comment");
    EXPECT_EQ(d.Text1->text(), "unnamed.txt");   // the editor's name
    // Shown first, so that the later check for a hidden dialog means that the save closed it.
    d.show();
    d.Text1->setText("cmt.txt");
    ASSERT_TRUE(d.saveClicked());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(prefix->read("c:\\notes\\cmt.txt"), "First line\r\nna\xC3\xAFve\r\n");
    EXPECT_EQ(e->fileName(), "cmt.txt");
    EXPECT_TRUE(e->isSaved());
    EXPECT_TRUE(e->exitAfterSave());
    EXPECT_FALSE(e->markerShown());
    // cmt.txt did not exist when the dialog was built, so finding it proves the second reading.
    EXPECT_GE(rowOf(d.File1, "cmt.txt"), 0);   // the file list was read anew
    EXPECT_TRUE(boxes.boxes().empty());

    // "&Cancel" clears the exit-after-save flag.
    Save2 c(e);
    c.Command2->click();
    EXPECT_FALSE(e->exitAfterSave());
}

TEST_F(Editor, ALongerTextThanAZipCommentIsSavedWithAWarning) {
    type(QString(70000, u'x'));
    Save2 d(e);
    d.Text1->setText("long.txt");
    // A ZIP archive stores the comment's length in 16 bits, so 65535 bytes is the most it can
    // hold. The box warns but does not stop the save.
    boxes.expect(plat::IDOK);
    ASSERT_TRUE(d.saveClicked());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("65535"));
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    // 70000 characters of one byte each, and the final CR LF.
    EXPECT_EQ(prefix->read("c:\\notes\\long.txt").size(), 70002u);
}

TEST_F(Editor, ASaveThatCannotBeWrittenLeavesTheOldFileAndTheDialog) {
    const std::string old = "the old comment, every byte of it\r\n";
    prefix->write("c:\\notes\\cmt.txt", old);
    // With its line end this comes to 4002 bytes, far over the limit of 64 set below, so the write
    // breaks off partway. Writing straight over cmt.txt would destroy the old comment.
    type(QString(4000, u'n'));
    Save2 d(e);
    d.show();
    d.Text1->setText("cmt.txt");

    // A full disk: no more than 64 bytes go into a file.
    boxes.expect(plat::IDOK);
    const bool ok = testsupport::WithFileSizeLimit(64, [&] { return d.saveClicked(); });

    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Illegal filename, or disk is full.");
    EXPECT_EQ(boxes.boxes()[0].style, 64);
    EXPECT_EQ(prefix->read("c:\\notes\\cmt.txt"), old);
    EXPECT_FALSE(e->isSaved());
    EXPECT_EQ(e->fileName(), "unnamed.txt");
    EXPECT_TRUE(d.isVisible());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(prefix->host("c:\\notes")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"cmt.txt"});   // no temporary file left behind

    // A read-only file stays as it is.
    ::chmod(prefix->host("c:\\notes\\cmt.txt").c_str(), 0444);
    boxes.clear();
    boxes.expect(plat::IDOK);
    // Renaming a new file over an old one needs write permission on the directory, not on the old
    // file. The read-only mode alone would not stop such a save, so it has to be refused
    // explicitly.
    EXPECT_FALSE(d.saveClicked());
    EXPECT_EQ(boxes.texts(), QStringList{"Illegal filename, or disk is full."});
    EXPECT_EQ(prefix->read("c:\\notes\\cmt.txt"), old);

    // Names the DOS world cannot create.
    for (const char* name : {".txt", "", "a*.txt", "sub\\a.txt"}) {
        SCOPED_TRACE(name);
        // In turn: an extension without a name, nothing at all, a wildcard, and a path into a
        // subdirectory.
        d.Text1->setText(name);
        boxes.clear();
        boxes.expect(plat::IDOK);
        EXPECT_FALSE(d.saveClicked());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Illegal filename, or disk is full.");
    }
}

TEST_F(Editor, DeleteAsksAndRefusesReadOnlyFiles) {
    prefix->write("c:\\notes\\a.txt", "a");
    prefix->write("c:\\notes\\b.txt", "b");
    Save2 d(e);
    // A typed name is no selection: Delete goes by the file list and reports that nothing is
    // selected.
    d.Text1->setText("keep.txt");

    boxes.expect(plat::IDOK);
    d.Command3->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No file selected");

    pick(d.File1, "a.txt");
    boxes.clear();
    boxes.expect(plat::IDCANCEL);
    d.Command3->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Are you sure you want to delete a.txt");
    EXPECT_EQ(boxes.boxes()[0].style, 49);
    EXPECT_TRUE(prefix->exists("c:\\notes\\a.txt"));

    boxes.clear();
    boxes.expect(plat::IDOK);
    // Not picked again: the selection survives the cancelled question.
    d.Command3->click();
    EXPECT_FALSE(prefix->exists("c:\\notes\\a.txt"));
    // The name is emptied down to its extension, which a save refuses until a name is typed in
    // front of it.
    EXPECT_EQ(d.Text1->text(), ".txt");
    EXPECT_EQ(rowOf(d.File1, "a.txt"), -1);

    // A read-only file stays.
    ::chmod(prefix->host("c:\\notes\\b.txt").c_str(), 0444);
    Load2 l(e);
    pick(l.File1, "b.txt");
    boxes.clear();
    // Two answers: the first confirms the deletion, the second closes the error box. On Linux the
    // directory's permissions decide whether a file can be removed, so the file's own read-only
    // mode has to be checked separately.
    boxes.expect(plat::IDOK);
    boxes.expect(plat::IDOK);
    l.Command3->click();
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, "Illegal filename");
    EXPECT_EQ(boxes.boxes()[1].style, 64);
    EXPECT_TRUE(prefix->exists("c:\\notes\\b.txt"));
}

TEST_F(Editor, CutAndCopyWithNothingSelectedKeepTheClipboard) {
    // A known content, so that a cut or copy that overwrites the clipboard with an empty text is
    // noticed.
    plat::setClipboardText("kept");
    type("hello world");
    e->cutClicked();
    e->copyClicked();
    EXPECT_EQ(plat::clipboardText(), "kept");
    EXPECT_EQ(e->text(), "hello world");

    QTextCursor c = e->Text1->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection takes effect only once it is set back.
    e->Text1->setTextCursor(c);
    e->copyClicked();
    EXPECT_EQ(plat::clipboardText(), "hello");
    e->cutClicked();
    EXPECT_EQ(e->text(), " world");
    c = e->Text1->textCursor();
    // Selects "world" in " world", positions 1 to 6. Pasting replaces the selection with the
    // "hello" cut before and keeps the leading space.
    c.setPosition(1);
    c.setPosition(6, QTextCursor::KeepAnchor);
    e->Text1->setTextCursor(c);
    e->pasteClicked();   // the menu's "&Paste" and the picture do the same
    EXPECT_EQ(e->text(), " hello");
}

}  // namespace
