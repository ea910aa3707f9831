/*
 * Checks message boxes in two ways, with scripted answers and as real Qt dialogs, and ends with a
 * few screen and clipboard facts. In the scripted tests a ScriptedMessageBoxes object takes the
 * calls to plat::MsgBox, gives the queued answers in order and records what was asked. In the real
 * tests MsgBox blocks until the box closes, so a QTimer started beforehand fires inside the
 * dialog's event loop, reads the box and closes it.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include "platform/msgbox.h"
#include "platform/screen.h"
#include "support/scripted_msgbox.h"

namespace {

TEST(MsgBoxSeam, RecordsBoxesAndAnswersFromTheQueue) {
    testsupport::ScriptedMessageBoxes boxes;
    boxes.expect(plat::IDNO);
    boxes.expect(plat::IDCANCEL);
    boxes.expect(plat::IDOK);
    EXPECT_EQ(plat::MsgBox("Overwrite\rc:\\a.zip?", 36), plat::IDNO);
    EXPECT_EQ(plat::MsgBox("Really?", 17, "Zip2exe"), plat::IDCANCEL);
    EXPECT_EQ(plat::MsgBox("Untitled", 16, QStringLiteral("")), plat::IDOK);
    // Guards the indexing below; each record must match its call in order.
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text, "Overwrite\rc:\\a.zip?");
    EXPECT_EQ(boxes.boxes()[0].style, 36);
    EXPECT_EQ(boxes.boxes()[0].title, "Tolvane");  // no title: the program name
    EXPECT_EQ(boxes.boxes()[1].title, "Zip2exe");
    EXPECT_TRUE(boxes.boxes()[2].title.isEmpty());   // an empty title asked for stays empty
    EXPECT_EQ(boxes.pending(), 0);
}

TEST(MsgBoxSeam, AnUnexpectedBoxFailsTheTest) {
    // The macro wants exactly one failure, containing "Surprise", so the inner comparison must
    // itself hold: a box without a queued answer returns IDCANCEL for style 35. The script object
    // lives inside the block, so a failure reported by its destructor is caught too.
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::ScriptedMessageBoxes boxes;
            EXPECT_EQ(plat::MsgBox("Surprise", 35), plat::IDCANCEL);
        },
        "Surprise");
}

TEST(MsgBoxSeam, EscapeAnswers) {
    // Rows in pairs show that the icon part of the style does not matter: 4 and 36 both give IDNO,
    // 3 and 35 both give IDCANCEL.
    struct Case {
        int style, answer;
    } cases[] = {{0, plat::IDOK},      {64, plat::IDOK},  {1, plat::IDCANCEL}, {49, plat::IDCANCEL},
                 {3, plat::IDCANCEL}, {35, plat::IDCANCEL}, {4, plat::IDNO}, {36, plat::IDNO}};
    for (const auto& c : cases) EXPECT_EQ(plat::escapeAnswer(c.style), c.answer) << c.style;
}

// The real box (offscreen): icon, buttons, line breaks, title, and Escape.
TEST(MsgBoxReal, ShowsTheStyleAndEscapeGivesTheEscapeAnswer) {
    struct Case {
        int style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        int escape;
    } cases[] = {
        {36, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, plat::IDNO},
        {35, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, plat::IDCANCEL},
        {17, QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, plat::IDCANCEL},
        {48, QMessageBox::Warning, QMessageBox::Ok, plat::IDOK},
        {64, QMessageBox::Information, QMessageBox::Ok, plat::IDOK},
    };
    for (const auto& c : cases) {
        QString seenText, seenTitle;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The first ticks may come before the box is up; the timer keeps running until one
            // finds it.
            if (!box) return;
            // Stopped before the key is sent, so no later tick acts on a box that is already
            // closing.
            timer.stop();
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack.
            QApplication::sendEvent(box, &esc);
        });
        timer.start();
        int answer = plat::MsgBox("Line one\rLine two", c.style);
        EXPECT_EQ(answer, c.escape) << c.style;
        // The carriage return of the caller's text must reach Qt as a line feed.
        EXPECT_EQ(seenText, "Line one\nLine two");
        EXPECT_EQ(seenTitle, "Tolvane");
        EXPECT_EQ(seenIcon, c.icon) << c.style;
        EXPECT_EQ(seenButtons, c.buttons) << c.style;
    }
}

// A short text does not shrink the box below its title.
TEST(MsgBoxReal, WideEnoughForItsTitle) {
    const QString title = QStringLiteral("File(s) deleted and a long title besides");
    int width = 0, titleWidth = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer.stop();
        width = box->width();
        titleWidth = box->fontMetrics().horizontalAdvance(title);
        // Closes the box whatever its buttons; the answer is not looked at in this test.
        box->done(0);
    });
    timer.start();
    plat::MsgBox("OK!", 64, title);
    EXPECT_GT(titleWidth, 0);
    // The title is measured in the box's own font, and 100 pixels must remain beside it: a title
    // 250 pixels wide needs a box of at least 350.
    EXPECT_GE(width, titleWidth + 100);
}

TEST(ScreenFacts, ComeFromTheScreen) {
    EXPECT_GT(plat::screenWidthPixels(), 0);
    EXPECT_GT(plat::screenHeightPixels(), 0);
    EXPECT_EQ(plat::colorPlanes(), 1);
    EXPECT_GT(plat::bitsPerPixel(), 0);
    plat::setClipboardText("clip");
    EXPECT_EQ(plat::clipboardText(), "clip");
}

}  // namespace
