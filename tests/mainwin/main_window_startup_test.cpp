// Start-up of the main window with and without a settings file, the start-up picture, the
// help line's heights and shut-down.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <QMenu>
#include <QMouseEvent>
#include <filesystem>

#include <QImage>
#include <set>

#include "main_window_fixture.h"
#include "mainwin/pictures.h"

namespace mainwindowtest {
namespace {

namespace fs = std::filesystem;
using controls::twipsToPixels;

// Takes Form1 from a fresh prefix through start-up, the start-up picture, the menus and exit. The
// cases built on Form1Test put files and expected answers in place first and then start the
// window, because reading the settings and asking the first-run questions happen during that call.
// Afterwards they compare the program state with what the window and its panels show. The Pictures
// case needs no window and only counts colours. The text below is compared whole with the second
// first-run box, so its blanks, empty lines and bare carriage returns all matter.
const char* const kHelpQuestion =
    "Tolvane help-file contains some of the following topics:\r"
    "\r"
    "      -How to configure\r"
    "      -How to backup\r"
    "      -Special examples and range of uses\r"
    "      -Features of Tolvane\r"
    "      -What's new\r"
    "      -Disclaimers\r"
    "      -How to speed up Tolvane\r"
    "      -Limitations of Tolvane\r"
    "\r"
    "\r"
    "Do you want to open the help file?\r"
    "You can later read it by pressing [F1]";

TEST_F(Form1Test, FirstRunAsksAndStartsWithTheDefaults) {
    // The answers are used in the order given: OK to the configuration notice, No to the help
    // question. They must be queued before start(), which raises both boxes before it returns.
    boxes->expect(plat::IDOK);
    boxes->expect(plat::IDNO);
    core::G().settings.pkzipDir = QStringLiteral("x:\\elsewhere\\");   // must give way to the defaults
    start();

    // An ASSERT, because the lines below index both boxes and would read past the end if one were
    // absent.
    ASSERT_EQ(boxes->boxes().size(), 2u);
    EXPECT_EQ(boxes->boxes()[0].text, QStringLiteral("Please configure the program."));
    EXPECT_EQ(boxes->boxes()[0].style, 64);
    EXPECT_EQ(boxes->boxes()[0].title, QStringLiteral("Tolvane"));
    EXPECT_EQ(boxes->boxes()[1].text, QString::fromUtf8(kHelpQuestion));
    EXPECT_EQ(boxes->boxes()[1].style, 36);
    EXPECT_EQ(boxes->boxes()[1].title, QStringLiteral("Tolvane info"));

    const core::ProgramState& g = core::G();
    EXPECT_EQ(g.settings.pkzipDir, QStringLiteral("c:\\"));
    EXPECT_EQ(g.settings.compression, 3);
    // The level is kept twice, as the stored setting and as the session's working value. Start-up
    // has to fill both.
    EXPECT_EQ(g.session.compression, 3);
    EXPECT_EQ(g.settings.editor, QStringLiteral("internal"));
    EXPECT_EQ(g.programDir, QStringLiteral("c:\\tolvane\\"));
    EXPECT_EQ(g.windowsDir, QStringLiteral("c:\\windows\\"));
    EXPECT_EQ(g.programTitle, QStringLiteral("Tolvane v3.0"));
    EXPECT_EQ(g.lineBreak, QStringLiteral("\r"));
    EXPECT_EQ(g.jobBusy, 0);

    EXPECT_EQ(f->caption(), QStringLiteral("Tolvane v3.0"));
    EXPECT_EQ(f->height(), twipsToPixels(7080));
    EXPECT_EQ(f->width(), twipsToPixels(7785));
    EXPECT_FALSE(f->helpLine()->isHidden());
    EXPECT_EQ(f->helpLine()->caption(), QStringLiteral("Welcome to Tolvane"));
    // Full-screen and help line keep their first state.
    EXPECT_EQ(g.settings.helpLine, 1);
    EXPECT_EQ(g.settings.fullScreen, 0);
}

// Three lines are too few for a settings file. Start-up then asks the same two questions as with
// no file at all, so the same answers are queued.
TEST_F(Form1Test, ShortSettingsFileIsTheFirstRunCase) {
    prefix->writeFile("drive_c/windows/tolvane.ini", "Tolvane v3.0\r\nc:\\\r\nc:\\\r\n");
    boxes->expect(plat::IDOK);
    boxes->expect(plat::IDNO);
    start();
    ASSERT_EQ(boxes->boxes().size(), 2u);
    EXPECT_EQ(boxes->boxes()[0].text, QStringLiteral("Please configure the program."));
}

TEST_F(Form1Test, SettingsFileFillsStateAndDialogsWithoutQuestions) {
    core::Settings v;
    v.pkzipDir = QStringLiteral("c:\\pk\\");
    v.arjDir = QStringLiteral("c:\\arj\\");
    v.zipCommentDir = QString();   // empty: the program directory
    v.compression = 1;
    v.fullScreen = 1;
    v.helpLine = 0;
    v.viewers[0] = QStringLiteral("c:\\windows\\write.exe");
    v.editor = QStringLiteral("c:\\windows\\notepad.exe");
    startWithSettings(v);

    // Nothing was queued, so a question here means the file was not accepted as complete. The
    // streamed texts tell which one appeared.
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join(u'|').toStdString();
    const core::Settings& g = core::settings();
    EXPECT_EQ(g.pkzipDir, QStringLiteral("c:\\pk\\"));
    EXPECT_EQ(g.arjDir, QStringLiteral("c:\\arj\\"));
    EXPECT_EQ(g.zipCommentDir, QStringLiteral("c:\\tolvane\\"));
    EXPECT_EQ(g.compression, 1);
    EXPECT_EQ(core::session().compression, 1);
    EXPECT_EQ(g.editor, QStringLiteral("c:\\windows\\notepad.exe"));
    EXPECT_EQ(g.fullScreen, 1);
    EXPECT_EQ(g.helpLine, 0);
    EXPECT_EQ(g.viewers[0], QStringLiteral("c:\\windows\\write.exe"));

    // Help line value 0: 6775 twips high, no help line.
    EXPECT_EQ(f->height(), twipsToPixels(6775));
    EXPECT_TRUE(f->helpLine()->isHidden());
    // An outside editor: "&Editor" can start it.
    f->updateMenuStates();
    EXPECT_TRUE(f->mnueditor->isEnabled());
}

TEST_F(Form1Test, StartsInBackupModeAtTheRootOfDriveC) {
    plat::DosWorld::instance().changeDirectory("c:\\docs");
    startWithSettings();
    EXPECT_EQ(plat::DosWorld::instance().currentDrive(), 'c');
    EXPECT_TRUE(control<controls::Option3D>(f, "Option3D4")->value());
    EXPECT_FALSE(control<controls::Option3D>(f, "Option3D5")->value());
    // These three options have no meaning in backup mode, so they must be both off and impossible
    // to choose.
    for (auto* o : {control<controls::Option3D>(f, "Option3D1"), control<controls::Option3D>(f, "Option3D2"), control<controls::Option3D>(f, "Option3D3")}) {
        EXPECT_FALSE(o->value());
        EXPECT_FALSE(o->isEnabled());
    }
    EXPECT_TRUE(f->panelShown(mainwin::Panel::Backup));
    EXPECT_FALSE(f->panelShown(mainwin::Panel::Zip));
    EXPECT_FALSE(f->panelShown(mainwin::Panel::Lha));
    EXPECT_FALSE(f->panelShown(mainwin::Panel::Arj));
    EXPECT_EQ(f->backupPanel()->Dir1->path(), QStringLiteral("c:\\"));
    EXPECT_EQ(f->backupPanel()->Dir2->path(), QStringLiteral("c:\\"));
    EXPECT_EQ(f->backupPanel()->File1->path(), QStringLiteral("c:\\"));
    // The remembered directory has to agree with the one the source list shows from the very
    // start.
    EXPECT_EQ(f->remembered.sourceDir, QStringLiteral("c:\\"));
    EXPECT_EQ(letter(f->backupPanel()->Drive2), QStringLiteral("c"));
    // Only the letter is compared, as in letter(), so further text after it does not matter.
    EXPECT_EQ(core::G().destinationDrive.left(1), QStringLiteral("c"));
    // Initial texts and patterns of the panels.
    EXPECT_EQ(f->backupPanel()->Text1->text(), QStringLiteral("*.*"));
    // Capitals count in these comparisons: the name field starts with "*.ZIP", while the file
    // list's pattern further down is "*.zip".
    EXPECT_EQ(f->backupPanel()->Text2->text(), QStringLiteral("*.ZIP"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Zip)->nameField->text(), QStringLiteral("*.zip"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Arj)->nameField->text(), QStringLiteral("*.a*"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Lha)->nameField->text(), QStringLiteral("*.lzh"));
    EXPECT_EQ(f->backupPanel()->File2->pattern(), QStringLiteral("*.zip"));
    // The wider pattern matches t.arj as well as names such as t.a01.
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Arj)->source.file->pattern(), QStringLiteral("*.a*"));
    EXPECT_EQ(f->restorePanel(mainwin::Panel::Lha)->source.file->pattern(), QStringLiteral("*.lzh"));
    // Drive C: is no floppy: one archive on one disk.
    EXPECT_FALSE(f->backupPanel()->Check3D1->isEnabled());
    // The internal editor opens from "&Editor".
    f->updateMenuStates();
    EXPECT_TRUE(f->mnueditor->isEnabled());
}

TEST_F(Form1Test, HelpLineRoutinesSetBothHeights) {
    startWithSettings();
    // Hidden first, so that the second call has something to restore. The two heights differ by
    // 7080 - 6775 = 305 twips, the room the help line takes, and the width must not change.
    mainwin::HideHelpLine(*f);
    EXPECT_EQ(f->height(), twipsToPixels(6775));
    EXPECT_TRUE(f->helpLine()->isHidden());
    mainwin::ShowHelpLine(*f);
    EXPECT_EQ(f->height(), twipsToPixels(7080));
    EXPECT_FALSE(f->helpLine()->isHidden());
    EXPECT_EQ(f->width(), twipsToPixels(7785));
}

TEST_F(Form1Test, StartupPictureShowsOnceAndAClickCloses) {
    startWithSettings();
    f->show();
    // Called directly, so this case does not depend on the platform delivering an activation.
    f->onActivated();
    mainwin::StartupPicture* picture = nullptr;
    // Asks which form is already loaded, so the test finds the picture the program chose. If
    // neither is loaded the pointer stays null and the ASSERT below ends the test.
    if (controls::isLoaded<mainwin::Form34>()) picture = controls::instance<mainwin::Form34>();
    else if (controls::isLoaded<mainwin::Form33>()) picture = controls::instance<mainwin::Form33>();
    ASSERT_NE(picture, nullptr);
    // Chosen by the display's colours: 16-colour displays get Form33.
    const bool many = core::ColorCount() >= 256;
    // The limit is 256: a count of 256 expects Form34, a count of 16 expects it not loaded, which
    // leaves Form33 as the picture found above.
    EXPECT_EQ(controls::isLoaded<mainwin::Form34>(), many);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(f->isEnabled());
    EXPECT_EQ(picture->size(), QSize(300, 150));

    // The press alone must dismiss the picture, as no release follows. sendEvent delivers it
    // before returning, so the result can be checked on the next line.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture->Image1, &press);
    EXPECT_FALSE(picture->isVisible());
    EXPECT_TRUE(f->isEnabled());
    // Dismissal sets this mark, and the activation below must then bring no second picture.
    EXPECT_EQ(f->remembered.splashShown, 1);

    f->onActivated();   // activated again: no second picture
    EXPECT_FALSE(picture->isVisible());
    EXPECT_TRUE(f->isEnabled());
}

// Under a desktop the picture has no title bar to find it by. It is a transient window of the
// main window (the desktop keeps it in front of it), each activation of the main window brings
// it to the front again, and the main window is never disabled while no picture shows: a
// picture closed or minimised by the desktop is dismissed or comes back.
TEST_F(Form1Test, StartupPictureStaysInFrontOfTheMainWindow) {
    startWithSettings();
    f->show();
    f->activateWindow();
    mainwin::StartupPicture* picture = nullptr;
    // Searches the visible top-level windows by the common base class, so it works for either form
    // and gives null once the picture is gone.
    auto shownPicture = [&]() -> mainwin::StartupPicture* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<mainwin::StartupPicture*>(w); p && p->isVisible()) return p;
        return nullptr;
    };
    // The condition also stores the pointer it finds. Activation arrives through the event loop,
    // so the picture cannot be expected right after activateWindow().
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picture = shownPicture()) != nullptr; }));
    // The rule for the whole test: a disabled main window with no picture on screen would leave
    // the user nothing to click.
    auto enabledUnlessPictureShows = [&] { return f->isEnabled() || picture->isVisible(); };

    EXPECT_TRUE(picture->windowFlags() & Qt::FramelessWindowHint);
    // A dialog window: the desktop is told the owner of dialog windows only.
    EXPECT_EQ(picture->windowType(), Qt::Dialog);
    // A widget has no window handle until its native window exists, and the next line dereferences
    // it.
    ASSERT_NE(picture->windowHandle(), nullptr);
    EXPECT_EQ(picture->windowHandle()->transientParent(), f->windowHandle());
    EXPECT_FALSE(f->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == picture; }));

    // The main window activated again (clicked, or brought back from behind another program):
    // the picture comes to the front and takes the activation.
    for (int round = 0; round < 2; ++round) {
        // Done twice, to show that the picture takes the activation back each time and not just
        // once.
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == picture; }))
            << round;
        EXPECT_TRUE(picture->isVisible());
        EXPECT_EQ(picture->windowHandle()->transientParent(), f->windowHandle());
        EXPECT_TRUE(enabledUnlessPictureShows());
    }

    // Minimised by the desktop: it comes back, still in front.
    picture->setWindowState(Qt::WindowMinimized);
    // Polled, because the restoring may need a turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->isMinimized(); }));
    EXPECT_TRUE(picture->isVisible());
    EXPECT_TRUE(enabledUnlessPictureShows());

    // Closed by the desktop: dismissed as by a click.
    EXPECT_TRUE(picture->close());
    EXPECT_FALSE(picture->isVisible());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(f->remembered.splashShown, 1);
    f->activateWindow();
    // The absence of a second picture cannot be waited for, so events get a short time in which a
    // wrong one could appear.
    QTest::qWait(20);
    EXPECT_EQ(shownPicture(), nullptr);
    EXPECT_TRUE(f->isEnabled());
}

TEST(Pictures, SixteenColourPicturesKeepToSixteenColours) {
    // Counts the distinct pixel values actually used, whatever format the image is stored in. For
    // the 250 x 84 decoration that means looking at 21000 pixels.
    auto colours = [](const QPixmap& pm) {
        const QImage img = pm.toImage();
        std::set<QRgb> seen;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
        return seen.size();
    };
    const QPixmap decoration = mainwin::DecorationPicture();
    EXPECT_EQ(decoration.size(), QSize(250, 84));
    // Sixteen is a ceiling, not an exact count: 16 different values pass, 17 fail.
    EXPECT_LE(colours(decoration), 16u);
    const QPixmap startup16 = mainwin::StartupPictureImage(false);
    EXPECT_EQ(startup16.size(), QSize(300, 150));
    EXPECT_LE(colours(startup16), 16u);
    // The many-coloured variant must exceed the limit, which also proves that the argument selects
    // a different image.
    EXPECT_GT(colours(mainwin::StartupPictureImage(true)), 16u);
}

TEST_F(Form1Test, ExitRemovesTheTemporaryFiles) {
    startWithSettings();
    prefix->writeFile("drive_c/tvn.tmp", "list");
    prefix->writeFile("drive_c/tvn2.tmp", "list");
    // The directory is given a member, so exit has to remove it with its contents and not merely
    // an empty directory.
    prefix->writeFile("drive_c/tvntmp\xC2\xA3#/member.txt", "x");
    // Shown first, so that being invisible at the end proves the window was closed.
    f->show();
    f->mnuexit->trigger();
    EXPECT_FALSE(fs::exists(prefix->driveC() / "tvn.tmp"));
    EXPECT_FALSE(fs::exists(prefix->driveC() / "tvn2.tmp"));
    EXPECT_FALSE(fs::exists(prefix->driveC() / "tvntmp\xC2\xA3#"));
    EXPECT_FALSE(f->isVisible());
}

TEST_F(Form1Test, ExitWhileAJobRunsIsRefused) {
    startWithSettings();
    prefix->writeFile("drive_c/tvn.tmp", "list");
    f->show();
    // Set by hand in place of a real job, as a nonzero value is what makes exit refuse.
    core::G().jobBusy = 1;
    boxes->expect(plat::IDOK);
    f->mnuexit->trigger();
    // Reset before the first ASSERT, which would leave the test at once, and needed for the second
    // exit below to go through.
    core::G().jobBusy = 0;
    ASSERT_EQ(boxes->boxes().size(), 1u);
    // Only the beginning is compared, so the rest of the message may vary.
    EXPECT_TRUE(boxes->boxes()[0].text.startsWith("Shell already running."));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(fs::exists(prefix->driveC() / "tvn.tmp"));   // the job's list file stays
    f->mnuexit->trigger();                                   // after the job: closes as usual
    EXPECT_FALSE(f->isVisible());
}

TEST_F(Form1Test, MenuEntriesAndShortcuts) {
    startWithSettings();
    struct Entry {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
        bool enabled;
    };
    // Captions are compared exactly, including the trailing blanks of "&Backup". An empty key
    // sequence means the action must have no shortcut of its own: "&Help [F1]" names its key only
    // in the caption.
    const Entry entries[] = {
        {f->mnufilemanager, "Tolvane &File Manager", QKeySequence(Qt::Key_F2), true},
        {f->mnusearch, "File&Search", QKeySequence(Qt::CTRL | Qt::Key_S), true},
        {f->mnudosshell, "&DosShell", QKeySequence(Qt::CTRL | Qt::Key_D), true},
        {f->mnueditor, "&Editor", QKeySequence(Qt::Key_F4), true},
        {f->mnuconfiguration, "&Configuration", QKeySequence(), true},
        {f->mnuexit, "E&xit", QKeySequence(), true},
        {f->mnubackup, "&Backup       ", QKeySequence(Qt::Key_F5), true},
        {f->mnuzip, "&ZIP", QKeySequence(Qt::Key_F6), true},
        {f->mnulzh, "&LZH", QKeySequence(Qt::Key_F7), true},
        {f->mnuarj, "&ARJ", QKeySequence(Qt::Key_F8), true},
        {f->mnuviewzip, "&View ZIP file", QKeySequence(Qt::Key_F3), true},
        {f->mnuzip2exe, "ZIP <=> &EXE", QKeySequence(), true},
        {f->mnuzipfix, "&Zelkora", QKeySequence(), true},
        {f->mnureread, "Re-read current drives", QKeySequence(Qt::CTRL | Qt::Key_R), true},
        {f->mnuhelp, "&Help [F1]", QKeySequence(), true},
        {f->mnusysteminfo, "&Systeminfo", QKeySequence(), true},
        {f->mnuabout, "&About...", QKeySequence(), true},
    };
    // Brings the enabled states up to date before they are read, here with the backup panel
    // showing.
    f->updateMenuStates();
    for (const Entry& e : entries) {
        // Adds the caption to each failure message, since the checks in the loop share the same
        // lines.
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(e.action->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(e.action->shortcut(), e.shortcut);
        EXPECT_EQ(e.action->isEnabled(), e.enabled);
    }
    // Submenus carry a title instead of an action text, so they are checked outside the table.
    EXPECT_EQ(f->mnurestore->title(), QStringLiteral("&Restore              "));
    EXPECT_EQ(f->mnufile->title(), QStringLiteral("&File"));
    EXPECT_EQ(f->mnuoperation->title(), QStringLiteral("&Operation"));
    EXPECT_EQ(f->mnuhelpmenu->title(), QStringLiteral("&Help"));
}

}  // namespace
}  // namespace mainwindowtest
