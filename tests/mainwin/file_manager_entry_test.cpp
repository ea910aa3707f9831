// The main window's doors to the file manager (button, F2) and to "&View ZIP file" (F3): where
// the file manager starts, which archive and which password the viewer takes from the panel
// showing, with real archives listed and extracted by TVNDEXIN and the stand-in PKUNZIP.
#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <thread>

#include "filemgr/file_manager.h"
#include "filemgr/program_choice.h"
#include "filemgr/zip_viewer.h"
#include "main_window_fixture.h"
#include "mainwin/backup_panel.h"
#include "mainwin/restore_panel.h"

namespace mainwindowtest {
namespace {

namespace fs = std::filesystem;

// Checks what the main window hands over when it opens the file manager or the ZIP viewer. SetUp
// starts the window from a settings file and closes the start-up picture, which would otherwise
// keep the window disabled. zip() builds an encrypted archive whose only member names its own
// password, and viewSecret() lists, extracts and reads that member through the real forms. The
// returned text therefore proves both which archive and which password the visible panel supplied.
// While one of these forms is open the main window must be disabled, and enabled again afterwards.
class FileManagerEntry : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        core::Settings v;
        v.viewers[4] = QString::fromStdString(prefix->useFakeArchiver({"recview"})) + "recview";
        startWithSettings(v);
        f->show();
        f->closeStartupPicture();   // the main window waits for no other window
        // Needed for the "No file selected." box below, which is checked by its text afterwards
        // and has no expect() before the trigger.
        boxes->allowAll();
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    void zip(const char* archive, const char* password) {
        prefix->writeFile("zipsrc/secret.txt", std::string("opened with ") + password);
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString((prefix->root() / "zipsrc").string()));
        p.start("zip", {"-q", "-P", password,
                        QString::fromStdString((prefix->driveC() / "docs" / archive).string()),
                        "secret.txt"});
        // Also false when zip could not be started, so a missing tool fails here.
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
    }

    // Lists through F3, views "secret.txt" with the first choice, returns what was extracted.
    std::string viewSecret() {
        // A member left by an earlier call could pass for this call's result.
        fs::remove_all(prefix->driveC() / "tvntmp\xC2\xA3#");
        f->mnuviewzip->trigger();
        auto* z = controls::instance<filemgr::Form24>();
        // This text never equals the expected content, so the caller's failed comparison prints
        // the message boxes that explain it.
        if (!z->isVisible()) return "(no member window) " + boxes->texts().join("|").toStdString();
        EXPECT_FALSE(f->isEnabled());
        z->List1->setSelected(0, true);
        z->viewFileClicked();
        controls::instance<filemgr::Form36>()->Command1->click();
        // Must be read before the click below, which deletes the directory.
        const std::string got = prefix->read("c:\\tvntmp\xC2\xA3#\\secret.txt");
        z->Command1->click();   // "&OK": back to the main window, the directory gone
        EXPECT_TRUE(f->isEnabled());
        EXPECT_FALSE(fs::exists(prefix->driveC() / "tvntmp\xC2\xA3#"));
        return got;
    }
};

TEST_F(FileManagerEntry, ButtonAndF2OpenItOnThePanelsDestination) {
    ASSERT_TRUE(f->backupPanel()->Dir2->setPath("c:\\docs"));
    // Both ways in run the same checks. std::function gives the two lambdas one common type, which
    // the braced list needs.
    for (auto open : {std::function<void()>([this] { control<controls::CommandButton>(f, "Command9")->click(); }),
                      std::function<void()>([this] { f->mnufilemanager->trigger(); })}) {
        open();
        auto* fm = controls::instance<filemgr::Form12>();
        ASSERT_TRUE(fm->isVisible());
        EXPECT_FALSE(f->isEnabled());
        EXPECT_EQ(fm->Dir1->path(), "c:\\docs");
        fm->File1->setAllSelected(true);
        fm->Command1->click();
        EXPECT_FALSE(fm->isVisible());
        EXPECT_TRUE(f->isEnabled());
        // Files selected inside the file manager must not be counted by the backup panel.
        EXPECT_EQ(f->backupPanel()->Label11->caption(), "0 files selected");
    }
}

TEST_F(FileManagerEntry, AFloppyDestinationStartsItWhereTheConfigurationDialogIs) {
    ASSERT_TRUE(config::configDialog().Dir1->setPath("c:\\docs\\sub"));
    // Picks the entry by its text, since its position depends on the drives listed. Without an
    // entry for A: the ASSERT below stops the test.
    for (int i = 0; i < f->backupPanel()->Drive2->count(); ++i)
        if (f->backupPanel()->Drive2->itemText(i).startsWith('a')) f->backupPanel()->Drive2->setCurrentIndex(i);
    ASSERT_EQ(letter(f->backupPanel()->Drive2), "a");
    f->mnufilemanager->trigger();
    auto* fm = controls::instance<filemgr::Form12>();
    ASSERT_TRUE(fm->isVisible());
    EXPECT_EQ(fm->Dir1->path(), "c:\\docs\\sub");
    EXPECT_EQ(letter(fm->Drive1), "c");
}

TEST_F(FileManagerEntry, ViewZipFileTakesTheActivePanelsArchiveAndPassword) {
    zip("zpanel.zip", "zip pass");
    zip("bpanel.zip", "backup pass");
    // Both passwords are set at once, so taking the other panel's password would fail to open the
    // archive.
    core::session().zipPassword = "zip pass";
    core::session().backupPassword = "backup pass";

    f->mnuzip->trigger();
    mainwin::RestorePanel* zp = f->restorePanel(mainwin::Panel::Zip);
    ASSERT_TRUE(zp->source.dir->setPath("c:\\docs"));
    zp->nameField->setText("zpanel.zip");
    EXPECT_EQ(viewSecret(), "opened with zip pass");

    f->mnubackup->trigger();
    ASSERT_TRUE(f->backupPanel()->Dir2->setPath("c:\\docs"));
    f->backupPanel()->Text2->setText("bpanel.zip");
    EXPECT_EQ(viewSecret(), "opened with backup pass");
    // The directory is shown in capitals, the name as it was typed.
    EXPECT_EQ(controls::instance<filemgr::Form24>()->Label2->caption(), "C:\\DOCS\\bpanel.zip");

    // No name: "No file selected."; the ARJ panel: nothing.
    boxes->clear();
    // A wildcard pattern counts as no name.
    f->backupPanel()->Text2->setText("*.ZIP");
    f->mnuviewzip->trigger();
    EXPECT_EQ(boxes->texts(), QStringList{"No file selected."});
    boxes->clear();
    f->mnuarj->trigger();
    f->mnuviewzip->trigger();
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(controls::instance<filemgr::Form24>()->isVisible());
}

}  // namespace
}  // namespace mainwindowtest
