// "ZIP-comment text-file": where it starts, how a file is picked, and what it leaves in the
// program-wide comment file and the check box.
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include "archtools/comment_file_dialog.h"
#include "core/state.h"
#include "fixture.h"

using namespace archtools;
using testsupport::ScriptedMessageBoxes;

namespace {

// Each test gets its own prefix with two text files and a .doc that the *.txt pattern must leave
// out. The form's callback adds to unticked, so the count tells how often the form asked for the
// check box to be cleared.
class ArchComment : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = std::make_unique<archtest::ArchPrefix>();
        prefix->write("c:\\notes\\first.txt", "first comment\r\n");
        prefix->write("c:\\notes\\Second.TXT", "second\r\n");
        prefix->write("c:\\notes\\other.doc", "x");
        core::G().settings.zipCommentDir = "c:\\notes\\";
        main.show();
    }
    void TearDown() override {
        // No event loop runs here, so pending deferred deletions are delivered by hand, before the
        // prefix goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prefix.reset();
    }
    Form44* open() {
        return Form44::open(&main, [this] { ++unticked; });
    }
    static QStringList files(Form44* f) {
        QStringList l;
        for (int i = 0; i < f->File1->listCount(); ++i) l << f->File1->list(i);
        return l;
    }

    std::unique_ptr<archtest::ArchPrefix> prefix;
    QWidget main;
    int unticked = 0;
};

TEST_F(ArchComment, PickAFileAndAccept) {
    ScriptedMessageBoxes boxes;
    QPointer<Form44> f = open();
    EXPECT_EQ(f->caption(), "ZIP-comment text-file");
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(f->Text2->text(), "*.txt");
    EXPECT_EQ(f->Dir1->path(), "c:\\notes");
    EXPECT_EQ(files(f), (QStringList{"first.txt", "second.txt"}));
    // An upper-case pattern lists the same files.
    f->Text2->setText("*.TXT");
    EXPECT_EQ(files(f), (QStringList{"first.txt", "second.txt"}));

    archtest::clickRow(f->File1, 1);
    // The list shows second.txt, yet the path keeps the file's own spelling, Second.TXT.
    EXPECT_EQ(f->Text1->text(), "c:\\notes\\Second.TXT");
    f->okClicked();
    EXPECT_EQ(core::G().session.commentFile, "c:\\notes\\Second.TXT");
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(unticked, 0);
    // The closed form lives on until this delivery; only then does the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());   // made anew each time
    EXPECT_TRUE(boxes.boxes().empty());
}

// Both ways out without a file run the callback once, so the count goes from 0 to 1 to 2, and the
// earlier comment file stays in force.
TEST_F(ArchComment, EmptyPathAndCancelUntickButKeepTheFile) {
    ScriptedMessageBoxes boxes;
    core::G().session.commentFile = "c:\\notes\\first.txt";

    Form44* f = open();
    boxes.expect(plat::IDOK);
    f->okClicked();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "No comment file chosen.");
    EXPECT_EQ(boxes.boxes()[0].style, 64);
    EXPECT_EQ(unticked, 1);
    EXPECT_EQ(core::G().session.commentFile, "c:\\notes\\first.txt");
    EXPECT_TRUE(main.isEnabled());

    f = open();
    f->Text1->setText("c:\\notes\\Second.TXT");
    // Text1 holds a path at this point, so the unchanged comment file shows that Cancel ignores
    // it.
    f->cancelClicked();
    EXPECT_EQ(unticked, 2);
    EXPECT_EQ(core::G().session.commentFile, "c:\\notes\\first.txt");
    EXPECT_TRUE(main.isEnabled());

    // A typed path is taken as it is.
    f = open();
    // SetUp makes no c:\elsewhere, so acceptance here shows that the path is stored without the
    // file having to exist.
    f->Text1->setText("c:\\elsewhere\\typed.txt");
    f->okClicked();
    EXPECT_EQ(core::G().session.commentFile, "c:\\elsewhere\\typed.txt");
}

TEST_F(ArchComment, DoubleClickAccepts) {
    ScriptedMessageBoxes boxes;
    QPointer<Form44> f = open();
    f->File1->setListIndex(0);
    f->fileDoubleClicked();
    EXPECT_EQ(core::G().session.commentFile, "c:\\notes\\first.txt");
    // The deferred deletion has not been delivered yet, so the closed form can still be asked.
    EXPECT_FALSE(f->isVisible());
}

TEST_F(ArchComment, MissingCommentDirectory) {
    ScriptedMessageBoxes boxes;
    core::G().settings.zipCommentDir = "c:\\gone\\";
    // The reply is queued before open() because the message comes up while the form is opening,
    // not on OK.
    boxes.expect(plat::IDOK);
    Form44* f = open();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Can not find c:\\gone\\");
    EXPECT_EQ(boxes.boxes()[0].style, 64);
    EXPECT_TRUE(f->isVisible());
    f->cancelClicked();
}

}  // namespace
