// Option buttons, check boxes, text fields, panels and menu entries.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/formbase.h"
#include "controls/menu.h"
#include "controls/textbox.h"
#include "controls/threed.h"

using namespace controls;

TEST(Option3DTest, ProgramSelectionRunsTheClickStepsAtOnce) {
    // The common parent makes the three buttons one group, in which selecting one clears the
    // others.
    Frame3D frame("Restore:");
    auto* zip = new Option3D("ZIP", &frame);
    auto* lzh = new Option3D("LZH", &frame);
    auto* arj = new Option3D("ARJ", &frame);
    QStringList steps;
    QObject::connect(zip, &Option3D::clicked, [&] { steps << "zip"; });
    QObject::connect(lzh, &Option3D::clicked, [&] { steps << "lzh"; });
    QObject::connect(arj, &Option3D::clicked, [&] {
        steps << QString("arj zip=%1").arg(zip->value());   // the others are cleared already
    });

    zip->setValue(true);
    EXPECT_EQ(steps, QStringList({"zip"}));
    // The steps run on a change of selection, not on each call.
    zip->setValue(true);   // already selected: no steps
    EXPECT_EQ(steps.size(), 1);
    arj->setValue(true);
    EXPECT_EQ(steps.last(), "arj zip=0");
    EXPECT_FALSE(zip->value());

    // Clearing selects nothing and runs nothing; every option can then be cleared.
    arj->setValue(false);
    EXPECT_FALSE(zip->value() || lzh->value() || arj->value());
    // Still the two entries from selecting "zip" and "arj".
    EXPECT_EQ(steps.size(), 2);

    // The user's click runs the same steps; a click on the selected button does not.
    frame.resize(200, 100);
    lzh->setGeometry(5, 20, 100, 20);
    frame.show();
    // The point is relative to the button, which needs its geometry and a visible frame to receive
    // the click.
    QTest::mouseClick(lzh, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(steps.last(), "lzh");
    QTest::mouseClick(lzh, Qt::LeftButton, {}, QPoint(8, 10));
    // The third entry is the first click on "lzh"; the second click has added nothing.
    EXPECT_EQ(steps.size(), 3);
}

// The compression dialog has "&No compression" and "&Normal": Alt+N must still choose one.
TEST(Option3DTest, ASharedMnemonicSelectsTheOptionItMovesTo) {
    QWidget dialog;
    auto* none = new Option3D("&No compression", &dialog);
    auto* fast = new Option3D("&Fast", &dialog);
    auto* normal = new Option3D("&Normal", &dialog);
    none->setGeometry(5, 5, 150, 20);
    fast->setGeometry(5, 30, 150, 20);
    normal->setGeometry(5, 55, 150, 20);
    normal->setValue(true);
    QSignalSpy noneClicks(none, &Option3D::clicked);
    dialog.show();
    dialog.activateWindow();
    // Mnemonics work only in the active window, so the key presses have to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Sets where the search for the mnemonic starts: from "normal", the first Alt+N goes to "none"
    // and the next one comes back.
    normal->setFocus();

    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(none->value());
    EXPECT_FALSE(normal->value());
    // The selection by keyboard runs the click steps, and runs them once.
    EXPECT_EQ(noneClicks.count(), 1);
    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(normal->value());

    // A unique mnemonic selects at once; focus from Tab or a click selects nothing by itself.
    QTest::keyClick(&dialog, Qt::Key_F, Qt::AltModifier);
    // The click is finished by a timer, so the value has to be waited for and cannot be checked at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fast->value(); }, 2000));   // an animated click
    // Reaching the option with Tab must not change the choice, otherwise walking through the
    // dialog would alter it.
    none->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(none->value());
}

TEST(Check3DTest, OnlyTheUsersClickRunsTheClickSteps) {
    Check3D box("&Multiple files");
    QSignalSpy spy(&box, &Check3D::clicked);
    box.setValue(1);
    EXPECT_EQ(box.value(), 1);
    // Setting the value from the program is silent here, unlike with Option3D, so a dialog can
    // fill its check boxes without running their steps.
    EXPECT_EQ(spy.count(), 0);
    box.click();   // as a user's click: toggles, then the steps
    EXPECT_EQ(box.value(), 0);
    EXPECT_EQ(spy.count(), 1);
}

TEST(TextBoxTest, SelectionPasswordEnterAndFocus) {
    Form form;
    auto* other = new TextBox(form.body());
    auto* t = new TextBox("BACKUP.ZIP", form.body());
    other->move(0, 0);
    t->move(0, 40);
    // Leaves out the extension: 10 characters less 4 selects the first 6, "BACKUP".
    t->select(0, t->text().size() - 4);
    EXPECT_EQ(t->selStart(), 0);
    EXPECT_EQ(t->selLength(), 6);
    EXPECT_EQ(t->selText(), "BACKUP");
    // Moving the start drops the selection and leaves just the cursor.
    t->setSelStart(3);
    EXPECT_EQ(t->selLength(), 0);
    EXPECT_EQ(t->selStart(), 3);
    // From position 8 only 2 of the 10 characters asked for exist.
    t->select(8, 10);   // cut at the end
    EXPECT_EQ(t->selLength(), 2);

    t->setPasswordChar('*');
    EXPECT_EQ(t->echoMode(), QLineEdit::Password);
    // The password character changes the display alone; the text read by the program stays the
    // same.
    EXPECT_EQ(t->text(), "BACKUP.ZIP");
    // A null character switches the masking off again.
    t->setPasswordChar(QChar());
    EXPECT_EQ(t->echoMode(), QLineEdit::Normal);

    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int focusIns = 0;
    QObject::connect(t, &TextBox::focusIn, [&] {
        ++focusIns;
        // Tab focus makes a line edit select its whole text, so the signal has to come after that
        // or this selection would be lost.
        t->select(0, 6);   // a handler's selection stays
    });
    // Takes the focus away first, so that the next call is a real change of focus and is reported.
    other->setFocus(Qt::OtherFocusReason);
    t->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(focusIns, 1);
    EXPECT_EQ(t->selText(), "BACKUP");
    // By mouse: reported after the click has placed the cursor.
    other->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(focusIns, 2);
    // Placing the cursor clears a selection, so a signal sent before the click was handled would
    // leave nothing selected.
    EXPECT_EQ(t->selText(), "BACKUP");

    QSignalSpy enter(t, &TextBox::enterPressed);
    QTest::keyClick(t, Qt::Key_Return);
    EXPECT_EQ(enter.count(), 1);
}

TEST(Panel3DTest, FloodFillsItsShareOfThePanel) {
    Panel3D panel;
    panel.resize(102, 22);
    panel.setBevelOuter(Panel3D::Bevel::Inset);
    panel.setFloodType(Panel3D::Flood::LeftToRight);
    // Without the percentage no text is drawn that could cover the pixels sampled below.
    panel.setFloodShowPct(false);
    panel.setFloodColor(QColor(0, 0, 160));
    // Values outside 0 to 100 are set to the nearer limit.
    panel.setFloodPercent(150);
    EXPECT_EQ(panel.floodPercent(), 100);
    panel.setFloodPercent(-5);
    EXPECT_EQ(panel.floodPercent(), 0);
    panel.setFloodPercent(50);
    const QImage img = panel.grab().toImage();
    // Half of a panel 102 pixels wide ends near x = 51, so 10 lies inside the flood and 90
    // outside, both well clear of the bevel.
    EXPECT_EQ(img.pixelColor(10, 11), QColor(0, 0, 160));
    EXPECT_NE(img.pixelColor(90, 11), QColor(0, 0, 160));
}

TEST(MenuTest, EntriesKeepTheirCaptionsAndShortcuts) {
    QWidget w;
    QMenuBar bar(&w);
    QMenu* op = addMenu(&bar, "&Operation");
    QAction* backup = addEntry(op, "&Backup       ", QKeySequence(Qt::Key_F5));
    // The caption "-" makes a separator and not an entry with that text.
    QAction* sep = addEntry(op, "-");
    QMenu* restore = addSubmenu(op, "&Restore              ");
    QAction* zip = addEntry(restore, "&ZIP", QKeySequence(Qt::Key_F6));
    // The blanks behind the caption are part of it and must not be trimmed.
    EXPECT_EQ(backup->text(), "&Backup       ");
    EXPECT_EQ(backup->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(sep->isSeparator());
    EXPECT_EQ(restore->title(), "&Restore              ");
    EXPECT_EQ(zip->shortcut(), QKeySequence(Qt::Key_F6));
}
