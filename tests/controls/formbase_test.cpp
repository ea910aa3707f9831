// The form base.
#include <QCloseEvent>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "controls/basic.h"
#include "controls/formbase.h"
#include "platform/screen.h"

using namespace controls;

namespace {

class Opener : public Form {};

// A dialog with a cancel button that hides it, as the windows' "&Cancel" buttons do.
class Dialog : public Form {
public:
    Dialog() {
        cancel = new CommandButton("&Cancel", body());
        cancel->setCancel(true);
        connect(cancel, &CommandButton::clicked, this, &QWidget::hide);
        built++;
    }
    CommandButton* cancel;
    static inline int built = 0;
};

}  // namespace

TEST(FormTest, ShowFromDisablesTheOpenerUntilClosedInAnyWay) {
    Opener opener;
    auto* field = new CommandButton("x", opener.body());
    opener.show();
    Dialog dlg;

    // Closed by its own button.
    dlg.showFrom(field);
    EXPECT_FALSE(opener.isEnabled());
    EXPECT_EQ(dlg.opener(), &opener);
    dlg.cancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(opener.isEnabled());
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
    EXPECT_EQ(f.width(), 519);
    EXPECT_EQ(f.height(), 472);
    EXPECT_EQ(f.twipsWidth(), 7785);
    EXPECT_EQ(f.twipsHeight(), 7080);
    f.setTwipsHeight(6775);
    EXPECT_EQ(f.twipsHeight(), 6775);
    f.resize(300, 200);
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
    EXPECT_EQ(f.minimumSize(), QSize(200, 200));
    EXPECT_EQ(f.maximumSize(), QSize(200, 200));
    removeCloseButton(&f);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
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

TEST(FormTest, ActivatedEachTimeTheFormBecomesActive) {
    Form a, b;
    QSignalSpy spy(&a, &Form::activated);
    a.show();
    a.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    EXPECT_EQ(spy.count(), 1);
    b.show();
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    a.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    EXPECT_EQ(spy.count(), 2);
}

TEST(FormTest, MenuBarSitsAboveTheBody) {
    Form f;
    f.menuBar()->addMenu("&File");
    f.resize(300, 200);
    f.show();
    QCoreApplication::processEvents();
    EXPECT_GT(f.body()->y(), 0);
    EXPECT_EQ(f.body()->y() + f.body()->height(), f.height());
}
