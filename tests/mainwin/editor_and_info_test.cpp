// The main window's "&Editor" (F4), the shut-down with an open editor, "&Systeminfo" and
// "&About..."; and a comment written in the editor that ends up in a real backup.
#include <QApplication>
#include <QProcess>
#include <filesystem>
#include <functional>

#include "archtools/comment_editor.h"
#include "archtools/comment_editor_files.h"
#include "archtools/comment_file_dialog.h"
#include "backup_fixture.h"
#include "core/systemtexts.h"
#include "mainwin/backup_panel.h"
#include "platform/prefix.h"
#include "platform/systemfacts.h"
#include "sysinfo/about_box.h"
#include "sysinfo/system_info.h"
#include "support/when_shown.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the tests below: a backup window that is really on the screen, since they look
// windows up by being shown and check visibility and minimising.
class EditorMenu : public backuptest::BackupWindow {
protected:
    void SetUp() override {
        BackupWindow::SetUp();
        // The main window on the screen, its start-up picture gone.
        f->show();
        QApplication::processEvents();
        f->closeStartupPicture();
        ASSERT_TRUE(f->isEnabled());
    }
};

TEST_F(EditorMenu, F4OpensTheEditorBesideTheMainWindowAndRestoresItWhenMinimised) {
    ASSERT_TRUE(core::settings().internalEditor());
    // Brings the menu entries up to date first. QAction::trigger() does nothing on a disabled
    // action, so the assertion on the next line keeps that case from showing up merely as a
    // missing editor.
    f->updateMenuStates();
    ASSERT_TRUE(f->mnueditor->isEnabled());
    f->mnueditor->trigger();
    archtools::comment* e = testsupport::shownWindow<archtools::comment>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(f->isEnabled());   // modeless
    e->Text1->insertPlainText("kept");

    e->showMinimized();
    ASSERT_TRUE(e->isMinimized());
    f->mnueditor->trigger();
    EXPECT_FALSE(e->isMinimized());
    EXPECT_EQ(testsupport::shownWindow<archtools::comment>(), e);
    EXPECT_EQ(e->text(), "kept");   // the same editor, its text kept
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(EditorMenu, QuittingWithUnsavedTextAsksFirst) {
    f->mnueditor->trigger();
    archtools::comment* e = testsupport::shownWindow<archtools::comment>();
    ASSERT_NE(e, nullptr);
    e->Text1->insertPlainText("not saved yet");

    // Cancel: the program keeps running with the text.
    boxes->expect(plat::IDCANCEL);
    // The question is asked and answered inside this call, so its answer has to be queued
    // beforehand.
    f->mnuexit->trigger();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Do you want to save?");
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(e->isVisible());

    // Yes, then the save dialog cancelled: still running.
    boxes->clear();
    boxes->expect(plat::IDYES);
    // The click on the save dialog is likewise arranged before the trigger, because the dialog
    // opens and closes before trigger() returns.
    testsupport::whenShown<archtools::Save2>([](archtools::Save2* d) { d->Command2->click(); });
    f->mnuexit->trigger();
    EXPECT_EQ(boxes->pending(), 0);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(e->text(), "not saved yet");

    // No: the editor closes without saving and the program ends.
    boxes->clear();
    boxes->expect(plat::IDNO);
    f->mnuexit->trigger();
    EXPECT_EQ(boxes->pending(), 0);
    // The editor is still read through `e` after it has closed, so closing must hide it and not
    // delete the object at once.
    EXPECT_FALSE(e->isVisible());
    EXPECT_FALSE(f->isVisible());
}

TEST_F(EditorMenu, InformationWindowsOpenFromTheMenuWithTheMemoryOfNow) {
    // Shared by both loops and raised after each opening: 1024 * 1000 bytes shows as 1000 kB, then
    // 1500, 2000 and 2500. A window that kept an earlier reading would repeat a number.
    std::int64_t free = 1024 * 1000;
    core::SetSystemFactsSource([&free] {
        core::SystemFacts s;
        s.flags = plat::WF_CPU486 | plat::WF_80x87 | plat::WF_ENHANCED;
        s.freeBytes = free;
        // Computed on the running machine, unlike the fixed values around it, so the "The FPU is
        // OK" check depends on a real division.
        s.quotient = core::DivisionCheckQuotient();
        s.versionWord = plat::versionWord();
        s.width = 800;
        s.height = 600;
        s.videoDriver = "unknown";
        return s;
    });
    QStringList memory;
    for (int opening = 0; opening < 2; ++opening) {
        testsupport::whenShown<sysinfo::Form27>([&memory, this](sysinfo::Form27* w) {
            EXPECT_EQ(w->caption(), "Tolvane system-info");
            // The halves are rounded separately: widths 400 and 101 give 200 - 50 = 150, whereas
            // (400 - 101) / 2 would give 149.
            EXPECT_EQ(w->Label1->x(), w->width() / 2 - w->Label1->width() / 2);
            EXPECT_EQ(w->Label6->caption(), "CPU/Processor: 486 or higher (with co-prosessor)");
            EXPECT_EQ(w->Label11->caption(), "The FPU is OK");
            EXPECT_EQ(w->Label8->caption(), "Resolution: 800 x 600");
            // Fails only if the main window is both enabled and active; losing either one is
            // enough.
            EXPECT_FALSE(f->isEnabled() && f->isActiveWindow());
            memory << w->Label2->caption();
            w->Command1->click();
        });
        f->mnusysteminfo->trigger();
        free += 1024 * 500;
    }
    // Also proves that both callbacks ran, as a window that never appeared would leave the list
    // short.
    EXPECT_EQ(memory, (QStringList{"Free memory: 1000 kB", "Free memory: 1500 kB"}));
    EXPECT_EQ(testsupport::shownWindow<sysinfo::Form27>(), nullptr);

    QStringList about;
    for (int opening = 0; opening < 2; ++opening) {
        testsupport::whenShown<sysinfo::OmForm2>([&about](sysinfo::OmForm2* w) {
            EXPECT_EQ(w->caption(), "About Tolvane v3.0");
            EXPECT_EQ(w->Label1->caption(), "Tolvane v3.0\r");
            EXPECT_EQ(w->lbModus->caption(), "386 Enhanced mode");
            EXPECT_EQ(w->lbProsessor->caption(), "Installed");
            about << w->lbMinne->caption();
            w->close();   // the window frame closes it as "&OK" does
        });
        f->mnuabout->trigger();
        free += 1024 * 500;
    }
    EXPECT_EQ(about, (QStringList{"2000 kB", "2500 kB"}));
    EXPECT_TRUE(boxes->boxes().empty());
    // The source lambda refers to the local `free`, so it must be replaced before the test
    // returns. Only EXPECT checks come before this line, and a failed one does not leave the
    // function early.
    core::SetSystemFactsSource({});
}

// Written in the editor, saved, chosen for a backup: PKZIP (through TVNDEXIN) stores it as the
// archive comment, and Info-ZIP's unzip shows it.
TEST_F(EditorMenu, ACommentWrittenInTheEditorBecomesTheArchiveComment) {
    // Checked here and not in SetUp, so the other tests of this fixture run without the two
    // programs.
    if (!fs::exists(plat::binDir() / "tvndexin") || !fs::exists(plat::binDir() / "pkzip"))
        GTEST_SKIP() << "tvndexin or the stand-in pkzip is not built";
    prefix->writeFile("drive_c/src/a.txt", "alpha");
    fs::create_directories(prefix->driveC() / "notes");
    fs::create_directories(prefix->driveC() / "out");
    // Changes one field of a copy and commits the whole, which keeps the other settings as they
    // were.
    core::Settings s = core::settings();
    s.zipCommentDir = "c:\\notes\\";
    core::CommitSettings(s);

    f->mnueditor->trigger();
    archtools::comment* e = testsupport::shownWindow<archtools::comment>();
    ASSERT_NE(e, nullptr);
    e->Text1->insertPlainText("Weekly backup\nof the sources");
    // The name is given without a directory; the file must still land in the zipCommentDir set
    // above, where the picker later has to list it.
    testsupport::whenShown<archtools::Save2>([](archtools::Save2* d) {
        d->Text1->setText("weekly.txt");
        d->Command1->click();
    });
    e->save->clicked();
    EXPECT_EQ(e->fileName(), "weekly.txt");
    e->Command1->click();   // saved: closes without a question
    EXPECT_FALSE(e->isVisible());

    openSource("c:\\src");
    ASSERT_TRUE(f->backupPanel()->Dir2->setPath("c:\\out"));
    // The picker is still open when click() returns, so the test drives it directly from here
    // instead of through a whenShown callback.
    f->backupPanel()->Check3D14->click();
    auto* pick = testsupport::shownWindow<archtools::Form44>();
    ASSERT_NE(pick, nullptr);
    // Stays -1 when the saved file is not listed, which the assertion after the loop catches
    // before the row is used.
    int row = -1;
    for (int i = 0; i < pick->File1->listCount(); ++i)
        if (pick->File1->list(i) == "weekly.txt") row = i;
    ASSERT_GE(row, 0);
    pick->File1->setListIndex(row);
    // Selecting the row comes first, then the handlers for the click and for OK, in the order a
    // user would cause them.
    pick->fileClicked();
    pick->okClicked();
    EXPECT_EQ(core::session().commentFile, "c:\\notes\\weekly.txt");

    f->backupPanel()->Text2->setText("CMT.ZIP");
    boxes->clear();
    boxes->expect(plat::IDOK);   // the current directory
    f->backupPanel()->Command4->click();
    EXPECT_EQ(boxes->pending(), 0) << boxes->texts().join(" | ").toStdString();

    QProcess unzip;
    // With no input to read, unzip cannot sit waiting for an answer.
    unzip.setStandardInputFile(QProcess::nullDevice());
    unzip.start("unzip", {"-z", QString::fromStdString((prefix->driveC() / "out" / "CMT.ZIP").string())});
    // Without a finished process, the output and exit code below would mean nothing, so the test
    // stops here.
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString out = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_EQ(unzip.exitCode(), 0) << out.toStdString();
    // The text was entered with a bare "\n"; either line ending is accepted, but the break between
    // the two lines must survive.
    EXPECT_TRUE(out.contains("Weekly backup\r\nof the sources") || out.contains("Weekly backup\nof the sources"))
        << out.toStdString();
}

}  // namespace
