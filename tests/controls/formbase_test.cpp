// The form base.
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "controls/basic.h"
#include "controls/textbox.h"
#include "controls/formbase.h"
#include "platform/screen.h"

using namespace controls;

namespace {

// Exercises the form base: centring, twips against pixels, window frames, default and cancel
// buttons, and the single instances kept per form type. The two small forms here play the caller
// and the dialog: showFrom disables the caller, and hiding the dialog enables it again. The
// instance tests share process-wide state, so they set the build counter to 0 before reading it
// and unload what they made before they end.
class Opener : public Form {};

// A dialog with a cancel button that hides it, as the windows' "&Cancel" buttons do.
class Dialog : public Form {
public:
    // The cancel role lets Esc press the button. A click only hides the dialog, so the same object
    // can be shown again, which the opener test does three times.
    Dialog() {
        cancel = new CommandButton("&Cancel", body());
        cancel->setCancel(true);
        connect(cancel, &CommandButton::clicked, this, &QWidget::hide);
        built++;
    }
    CommandButton* cancel;
    // Counts every construction, also of dialogs that other tests put on the stack, so a test has
    // to reset it before relying on its value.
    static inline int built = 0;
};

TEST(CenterWidget, IntegerDivisionMayGoNegative) {
    const int sw = plat::screenWidthPixels(), sh = plat::screenHeightPixels();
    QWidget w;
    w.resize(301, 200);
    controls::centerWidget(&w);
    EXPECT_EQ(w.pos(), QPoint((sw - 301) / 2, (sh - 200) / 2));
    EXPECT_EQ(w.size(), QSize(301, 200));

    w.resize(sw + 201, sh + 100);   // larger than the screen
    controls::centerWidget(&w);
    EXPECT_EQ(w.pos(), QPoint(-100, -50));   // -201 / 2 truncates to -100
    EXPECT_EQ(w.size(), QSize(sw + 201, sh + 100));
}

TEST(TrimSystemMenuFunction, OnlyMovingAndClosing) {
    QDialog plain;
    plain.resize(320, 240);
    controls::trimSystemMenu(&plain);
    const Qt::WindowFlags f = plain.windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f & Qt::WindowTitleHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(plain.windowType(), Qt::Dialog);
    // Without a layout, the size the dialog had when trimmed becomes both its minimum and its
    // maximum.
    EXPECT_EQ(plain.minimumSize(), QSize(320, 240));
    EXPECT_EQ(plain.maximumSize(), QSize(320, 240));

    QDialog laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    layout->addWidget(new QLabel("text"));
    laidOut.show();
    controls::trimSystemMenu(&laidOut);
    // Qt hides a visible window when its flags are changed, so trimming has to show the dialog
    // again.
    EXPECT_TRUE(laidOut.isVisible());
    EXPECT_EQ(laidOut.minimumSize(), laidOut.maximumSize());
    EXPECT_FALSE(laidOut.windowFlags() & Qt::WindowMaximizeButtonHint);
}

}  // namespace

TEST(FormTest, ShowFromDisablesTheOpenerUntilClosedInAnyWay) {
    Opener opener;
    auto* field = new CommandButton("x", opener.body());
    opener.show();
    Dialog dlg;

    // Closed by its own button.
    dlg.showFrom(field);
    // showFrom was given a button inside the opener, yet the whole window around it is disabled
    // and reported by opener().
    EXPECT_FALSE(opener.isEnabled());
    EXPECT_EQ(dlg.opener(), &opener);
    dlg.cancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(opener.isEnabled());
    // Hiding also drops the link to the opener, so the next showFrom starts afresh.
    EXPECT_EQ(dlg.opener(), nullptr);

    // Closed by the window frame.
    dlg.showFrom(&opener);
    EXPECT_FALSE(opener.isEnabled());
    EXPECT_TRUE(dlg.close());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(opener.isEnabled());

    // Esc presses the cancel button.
    dlg.showFrom(&opener);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(opener.isEnabled());

    // Esc without a cancel button leaves the form open.
    Opener plain;
    plain.showFrom(&opener);
    QTest::keyClick(&plain, Qt::Key_Escape);
    EXPECT_TRUE(plain.isVisible());
    plain.hide();
    EXPECT_TRUE(opener.isEnabled());
}

TEST(FormTest, ShowModalReturnsWhenHidden) {
    Dialog dlg;
    // showModal does not return until the dialog is hidden, so the click has to be queued before
    // the call. The zero timer fires once the modal event loop runs; without it the test would
    // hang.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.isModal());
        dlg.cancel->click();
    });
    dlg.showModal();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.isModal());
}

TEST(FormTest, TwipsAndCentring) {
    Form f;
    f.setTwipsSize(7785, 7080);
    // A pixel is 15 twips here: 7785 / 15 = 519 and 7080 / 15 = 472.
    EXPECT_EQ(f.width(), 519);
    EXPECT_EQ(f.height(), 472);
    EXPECT_EQ(f.twipsWidth(), 7785);
    EXPECT_EQ(f.twipsHeight(), 7080);
    f.setTwipsHeight(6775);
    // 6775 / 15 is no whole number of pixels, so working back from the pixel height could not give
    // 6775. The value that was set has to be remembered.
    EXPECT_EQ(f.twipsHeight(), 6775);
    f.resize(300, 200);
    // After a resize in pixels the twips follow the real width: 300 * 15 = 4500, not the 7785 set
    // before.
    EXPECT_EQ(f.twipsWidth(), 4500);

    const int sw = plat::screenWidthPixels(), sh = plat::screenHeightPixels();
    f.resize(301, 201);
    f.centerForm();
    EXPECT_EQ(f.x(), (sw - 301) / 2);
    EXPECT_EQ(f.y(), (sh - 201) / 2);

    // Larger than the screen: negative coordinates, the size unchanged.
    f.resize(sw + 201, sh + 101);
    f.centerForm();
    EXPECT_EQ(f.x(), -100);
    // -101 / 2 is truncated toward zero as well, giving -50 and not -51.
    EXPECT_EQ(f.y(), -50);
    EXPECT_EQ(f.width(), sw + 201);
}

TEST(FormTest, TrimSystemMenuLeavesMoveAndClose) {
    Form f;
    f.setTwipsSize(3000, 1500);
    f.trimSystemMenu();
    const Qt::WindowFlags fl = f.windowFlags();
    EXPECT_TRUE(fl & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(fl & Qt::WindowTitleHint);
    EXPECT_FALSE(fl & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(fl & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    f.setTwipsSize(3000, 3000);   // a trimmed form stays fixed at its new size
    // 3000 / 15 = 200. The old limits of 200 by 100 have to move with the size, or Qt would hold
    // the height at 100.
    EXPECT_EQ(f.minimumSize(), QSize(200, 200));
    EXPECT_EQ(f.maximumSize(), QSize(200, 200));
    removeCloseButton(&f);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
}

// A form with a field and two buttons. Neither is a default unless the form says so.
struct EnterForm : Form {
    // The clicks are only counted and neither button hides the form, so a test can check after
    // Enter that the form is still open.
    EnterForm() {
        field = new TextBox(body());
        first = new CommandButton("&OK", body());
        second = new CommandButton("&Cancel", body());
        first->move(0, 40);
        second->move(0, 80);
        connect(first, &CommandButton::clicked, [this] { ++firstPressed; });
        connect(second, &CommandButton::clicked, [this] { ++secondPressed; });
    }
    TextBox* field;
    CommandButton* first;
    CommandButton* second;
    int firstPressed = 0;
    int secondPressed = 0;
};

TEST(FormTest, EnterPressesOnlyANamedDefaultOrTheFocusedButton) {
    EnterForm f;
    f.show();
    f.activateWindow();
    // Focus and key handling depend on an active window, so the test stops here if the form does
    // not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // No default named: shown, the form has none, and Enter in the field presses nothing.
    EXPECT_FALSE(f.first->isDefault());
    EXPECT_FALSE(f.second->isDefault());
    f.field->setFocus();
    QTest::keyClicks(f.field, "txt");
    QTest::keyClick(f.field, Qt::Key_Return);
    // Qt reports the main Enter key and the keypad one as different keys, so both are tried.
    QTest::keyClick(f.field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.firstPressed + f.secondPressed, 0);
    EXPECT_TRUE(f.isVisible());
    // A focused button is pressed by Enter, and does not become the default by the focus.
    f.second->setFocus();
    QTest::keyClick(f.second, Qt::Key_Return);
    EXPECT_EQ(f.secondPressed, 1);
    EXPECT_FALSE(f.second->isDefault());
    f.field->setFocus();
    QTest::keyClick(f.field, Qt::Key_Return);
    // The button pressed a moment ago has lost the focus, so Enter in the field must leave its
    // count at 1.
    EXPECT_EQ(f.secondPressed, 1);
    // A disabled focused button is not pressed.
    f.second->setFocus();
    f.second->setEnabled(false);
    // A disabled widget takes no key input, so the key is sent to the form itself.
    QTest::keyClick(&f, Qt::Key_Return);
    EXPECT_EQ(f.secondPressed, 1);
    // The named default is pressed by Enter in the field.
    f.first->setDefault(true);
    f.field->setFocus();
    QTest::keyClick(f.field, Qt::Key_Return);
    EXPECT_EQ(f.firstPressed, 1);
}

TEST(FormTest, EachFrameOffersItsButtonsOnly) {
    struct Case {
        Frame frame;
        Qt::WindowType type;
        bool title, close, minimise;
    };
    const Case cases[] = {
        {.frame = Frame::Close, .type = Qt::Dialog, .title = true, .close = true,
         .minimise = false},
        {.frame = Frame::NoButtons, .type = Qt::Dialog, .title = true, .close = false,
         .minimise = false},
        {.frame = Frame::MinimiseAndClose, .type = Qt::Window, .title = true, .close = true,
         .minimise = true},
        {.frame = Frame::None, .type = Qt::Dialog, .title = false, .close = false,
         .minimise = false},
    };
    for (const Case& c : cases) {
        Form f;
        f.setTwipsSize(3000, 1500);
        // Shown before setFrame on purpose: changing the flags makes Qt hide the window, and the
        // visibility check below proves that setFrame brings it back.
        f.show();
        f.setFrame(c.frame);
        // Adds the number of the frame to a failure message, as all cases share the same checks.
        SCOPED_TRACE(static_cast<int>(c.frame));
        const Qt::WindowFlags fl = f.windowFlags();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.windowType(), c.type);
        EXPECT_EQ(bool(fl & Qt::WindowTitleHint), c.title);
        EXPECT_EQ(bool(fl & Qt::WindowCloseButtonHint), c.close);
        EXPECT_EQ(bool(fl & Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_FALSE(fl & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(bool(fl & Qt::FramelessWindowHint), c.frame == Frame::None);
        // The size is fixed for every frame, whichever buttons it has: 3000 / 15 = 200 and 1500 /
        // 15 = 100.
        EXPECT_EQ(f.minimumSize(), QSize(200, 100));
        EXPECT_EQ(f.maximumSize(), QSize(200, 100));
    }
}

// A desktop may minimise a dialog from its title bar although the dialog offers no such button:
// the dialog comes back, so its disabled opener is not left alone; the main window stays down.
TEST(FormTest, AWindowWithoutMinimiseComesBackFromTheDesktopsMinimise) {
    Opener opener;
    opener.setFrame(Frame::MinimiseAndClose);
    opener.show();
    Dialog dlg;
    dlg.trimSystemMenu();
    dlg.showFrom(&opener);
    dlg.setWindowState(Qt::WindowMinimized);
    // Runs the event loop for 20 ms, so that the state change and the form's answer to it are
    // handled before the checks.
    QTest::qWait(20);
    EXPECT_FALSE(dlg.isMinimized());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(opener.isEnabled());
    // Hiding the dialog enables the opener again, so its own minimise is tried with no dialog
    // open.
    dlg.cancel->click();
    opener.setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    EXPECT_TRUE(opener.isMinimized());
}

TEST(FormTest, InstanceIsBuiltOnceUntilUnloaded) {
    Dialog::built = 0;
    Dialog* a = instance<Dialog>();
    EXPECT_EQ(instance<Dialog>(), a);
    EXPECT_EQ(Dialog::built, 1);
    EXPECT_TRUE(isLoaded<Dialog>());
    unload<Dialog>();
    EXPECT_FALSE(isLoaded<Dialog>());
    instance<Dialog>();
    EXPECT_EQ(Dialog::built, 2);
    unload<Dialog>();
}

TEST(FormTest, UnloadAllDestroysEveryBuiltWindowTheLatestFirst) {
    // Local classes cannot use the automatic variables of the function around them, so the record
    // is static. It outlives one run of the test and is therefore cleared first.
    static std::vector<int> destroyedOrder;
    destroyedOrder.clear();
    struct First : Form {
        ~First() override { destroyedOrder.push_back(1); }
    };
    struct Second : Form {
        ~Second() override { destroyedOrder.push_back(2); }
    };
    instance<First>();
    instance<Second>();
    unload<Dialog>();   // one already gone does not matter
    instance<Dialog>();
    unload<Dialog>();
    unloadAll();
    // Second was built after First and so goes first. The dialog built and unloaded in between
    // must not upset the order or be destroyed twice.
    EXPECT_EQ(destroyedOrder, (std::vector<int>{2, 1}));
    EXPECT_FALSE(isLoaded<First>());
    EXPECT_FALSE(isLoaded<Second>());
    Dialog::built = 0;
    instance<Dialog>();
    EXPECT_EQ(Dialog::built, 1);   // built anew
    unloadAll();
    EXPECT_FALSE(isLoaded<Dialog>());
}

TEST(FormTest, ActivatedEachTimeTheFormBecomesActive) {
    Form a, b;
    QSignalSpy spy(&a, &Form::activated);
    a.show();
    a.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    // Showing and activating the form together count as one activation.
    EXPECT_EQ(spy.count(), 1);
    b.show();
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    a.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    // Activating b adds nothing to the count for a; only the return to a raises it to 2.
    EXPECT_EQ(spy.count(), 2);
}

TEST(FormTest, MenuBarSitsAboveTheBody) {
    Form f;
    f.menuBar()->addMenu("&File");
    f.resize(300, 200);
    f.show();
    QCoreApplication::processEvents();
    EXPECT_GT(f.body()->y(), 0);
    // The body takes the whole height left under the menu bar, down to the lower edge of the form.
    EXPECT_EQ(f.body()->y() + f.body()->height(), f.height());
}

// ---- the lifecycle: a hide is never a close; a waiting window refuses the close request ----

namespace {

// Counts the closes the form base reports.
struct Counted : Dialog {
    Counted() { connect(this, &Form::closed, this, [this] { ++closes; }); }
    int closes = 0;
};

bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

}  // namespace

TEST(FormLifecycle, AMinimiseOrAFrameChangeIsNoClose) {
    Opener opener;
    opener.setFrame(Frame::MinimiseAndClose);
    opener.show();
    for (Frame frame : {Frame::Close, Frame::MinimiseAndClose}) {
        SCOPED_TRACE(int(frame));
        Counted dlg;
        dlg.setFrame(frame);
        dlg.showFrom(&opener);
        // The desktop's minimise (also as the spontaneous hide some desktops send with it).
        dlg.setWindowState(Qt::WindowMinimized);
        QHideEvent hide;
        QCoreApplication::sendEvent(&dlg, &hide);
        QTest::qWait(20);
        EXPECT_EQ(dlg.closes, 0);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(opener.isEnabled()) << "the opener still waits";
        EXPECT_EQ(dlg.opener(), &opener);
        if (frame == Frame::Close) { EXPECT_FALSE(dlg.isMinimized()) << "it came straight back"; }
        dlg.setFrame(Frame::Close);   // re-creates the window: no close either
        EXPECT_EQ(dlg.closes, 0);
        EXPECT_FALSE(opener.isEnabled());
        dlg.cancel->click();   // its own routine closes it
        EXPECT_EQ(dlg.closes, 1);
        EXPECT_TRUE(opener.isEnabled());
    }
}

TEST(FormLifecycle, AWindowWaitingForAnotherRefusesTheCloseRequestAndBringsItForward) {
    Opener main;
    main.setFrame(Frame::MinimiseAndClose);
    main.show();
    Counted manager;
    manager.setFrame(Frame::MinimiseAndClose);
    manager.showFrom(&main);
    Counted question;
    question.showFrom(&manager);
    ASSERT_FALSE(main.isEnabled());
    ASSERT_FALSE(manager.isEnabled());
    EXPECT_EQ(main.openChild(), &manager);
    EXPECT_EQ(main.waitingFor(), &question);   // followed down to the last window

    // The frame's close of the manager and of the main window: refused, nothing closes, nothing
    // is enabled behind the open question.
    for (Form* f : {static_cast<Form*>(&manager), static_cast<Form*>(&main)}) {
        EXPECT_TRUE(f->closeRefused());
        EXPECT_FALSE(f->close());
        EXPECT_TRUE(f->isVisible());
    }
    EXPECT_EQ(manager.closes, 0);
    EXPECT_TRUE(question.isVisible());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(manager.isEnabled());

    // The question answered: the manager is enabled, the main window still waits for it.
    question.cancel->click();
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(main.closeRefused());
    EXPECT_FALSE(manager.closeRefused());
    EXPECT_TRUE(manager.close());
    EXPECT_EQ(manager.closes, 1);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(main.closeRefused());
}

TEST(FormLifecycle, TheOpenerStaysDisabledUntilTheLastWindowItOpenedCloses) {
    Opener main;
    main.show();
    Counted a, b;
    a.showFrom(&main);
    b.showFrom(&main);
    a.cancel->click();
    EXPECT_FALSE(main.isEnabled()) << "b is still open";
    b.cancel->click();
    EXPECT_TRUE(main.isEnabled());
}

TEST(FormLifecycle, AModalWindowOverAFormRefusesItsClose) {
    Opener main;
    main.show();
    bool refused = false, stillShown = false;
    Dialog modal;
    QTimer::singleShot(0, &modal, [&] {
        refused = main.closeRefused() && !main.close();
        stillShown = main.isVisible();
        modal.cancel->click();
    });
    modal.showModal(&main);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(stillShown);
    EXPECT_FALSE(main.closeRefused());
}

TEST(FormLifecycle, ActivatingTheGreyedOpenerBringsItsMinimisedChildBack) {
    Opener main;
    main.setFrame(Frame::MinimiseAndClose);
    main.show();
    Counted manager;
    manager.setFrame(Frame::MinimiseAndClose);   // a window that may be minimised
    manager.showFrom(&main);
    manager.setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    ASSERT_TRUE(manager.isMinimized());
    // The desktop activates the greyed main window on its own: the manager stays down.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&main, &activate);
    QTest::qWait(20);
    EXPECT_TRUE(manager.isMinimized());
    // A click on the greyed main window brings it back, and so does a key (F2).
    QTest::mouseClick(&main, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !manager.isMinimized(); }));
    manager.setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    ASSERT_TRUE(manager.isMinimized());
    QTest::keyClick(&main, Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return !manager.isMinimized(); }));
    EXPECT_TRUE(manager.isVisible());
    EXPECT_EQ(manager.closes, 0);
    EXPECT_FALSE(main.isEnabled());
    manager.cancel->click();
}

TEST(FormLifecycle, AWindowWaitingForAChildComesBackFromAMinimise) {
    Opener main;
    main.show();
    Counted manager;
    manager.setFrame(Frame::MinimiseAndClose);
    manager.showFrom(&main);
    Counted question;
    question.showFrom(&manager);
    manager.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(waitUntil([&] { return !manager.isMinimized(); }));
    EXPECT_TRUE(question.isVisible());
    EXPECT_FALSE(question.isMinimized());
    question.cancel->click();
    manager.cancel->click();
    EXPECT_TRUE(main.isEnabled());
}
