// The configuration dialog, the editor dialog and the viewers dialog.
#include <sys/resource.h>

#include <QApplication>
#include <QByteArrayList>
#include <QTimer>
#include <csignal>

#include "config/editordialog.h"
#include "config_fixture.h"
#include "support/file_size_limit.h"
#include "platform/msgbox.h"

namespace {

// Drives the configuration, viewers and editor dialogs through their widgets, then compares the
// fields, the settings in core::G() and the files on disk. The configuration dialog is one shared
// object: open() fills it again from the settings and disables mainWindow, and a reference taken
// earlier stays good after the dialog is closed and reopened. The Save button writes the settings
// file, updates the settings in memory and installs one of two prepared program-information files.
// The counters hidden and shown tell what became of the help line.
class ConfigDialogTest : public ConfigFixture {
protected:
    // The two prepared files differ in content, so reading pifPath() after a save tells which of
    // them was installed.
    void SetUp() override {
        ConfigFixture::SetUp();
        putFile(plat::programDirHost() / "tolvan-w.rpf", "window=terminal\nclose=yes\n# w\n");
        putFile(plat::programDirHost() / "tolvan-f.rpf", "window=fullscreen\nclose=yes\n# f\n");
        mainWindow.show();
    }
    config::ConfigDialog& open() {
        config::ConfigDialog& d = config::configDialog();
        d.openFrom(&mainWindow);
        return d;
    }
    // Expects each line, the last one included, to end in CR LF. Splitting "a\r\nb\r\n" at the
    // line feeds gives "a\r", "b\r" and an empty rest; the rest is checked and taken off, then the
    // CR is cut from each line.
    QByteArrayList savedLines() {
        QByteArrayList l = QByteArray::fromStdString(readFile(iniPath())).split('\n');
        EXPECT_EQ(l.takeLast(), QByteArray());
        for (auto& line : l) {
            EXPECT_TRUE(line.endsWith('\r'));
            line.chop(1);
        }
        return l;
    }
    QWidget mainWindow;
};

}  // namespace

TEST_F(ConfigDialogTest, OpeningFillsTheFieldsFromTheSettings) {
    core::G().settings.pkzipDir = "c:\\pk\\";
    core::G().settings.zipCommentDir = "c:\\notes";
    // The options count from 1 and the setting from 0, so compression 2 is Option3D3.
    core::G().settings.compression = 2;
    config::ConfigDialog& d = open();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(d.windowTitle(), "Configuration");
    EXPECT_EQ(d.Text2->text(), "c:\\pk\\");
    EXPECT_EQ(d.Text7->text(), "c:\\notes");
    EXPECT_EQ(d.Text5->text(), "c:\\");
    EXPECT_TRUE(d.Option3D3->isChecked());
    EXPECT_EQ(d.selectedCompression(), 2);
}

TEST_F(ConfigDialogTest, SaveAndExitStoresTheFieldsByTheRules) {
    config::ConfigDialog& d = open();
    d.Text2->setText("c:\\pkzip");      // gets its "\"
    d.Text3->setText("");               // becomes "\"
    d.Text1->setText("c:\\fix\\");      // stays
    d.Text7->setText("c:\\");           // loses its one "\"
    d.Option3D4->setValue(true);
    d.Check3D1->setValue(0);
    d.Check3D2->setValue(0);
    d.Command1->click();

    QByteArrayList l = savedLines();
    ASSERT_EQ(l.size(), 23);
    EXPECT_EQ(l[0], "Tolvane v3.0");
    EXPECT_EQ(l[1], "c:\\pkzip\\");
    EXPECT_EQ(l[2], "\\");
    EXPECT_EQ(l[3], "c:\\fix\\");
    EXPECT_EQ(l[7], "c:");
    // Numbers are saved with a blank on either side, and the comparison includes both.
    EXPECT_EQ(l[8], " 3 ");
    EXPECT_EQ(l[9], " 0 ");
    EXPECT_EQ(l[10], " 0 ");
    EXPECT_EQ(l[11], "Notepad.exe");
    EXPECT_EQ(l[22], "internal");

    // The settings in memory must get the adjusted values, with the same backslash rules as the
    // file, not the raw text of the fields.
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\pkzip\\");
    EXPECT_EQ(core::G().settings.pkunzipDir, "\\");
    EXPECT_EQ(core::G().settings.zipCommentDir, "c:");
    EXPECT_EQ(core::G().settings.compression, 3);
    EXPECT_EQ(compressionSelected, 3);
    EXPECT_EQ(hidden, 1);             // the help line went at once
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(readFile(pifPath()), "window=terminal\nclose=yes\n# w\n");

    // The next start reads back what was saved.
    core::ResetProgramState();
    core::InitStartupState();
    ASSERT_TRUE(config::LoadSettingsFile());
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\pkzip\\");
    EXPECT_EQ(core::G().settings.zipCommentDir, "c:");
}

TEST_F(ConfigDialogTest, FullScreenInstallsTheMatchingProgramInformationFile) {
    config::ConfigDialog& d = open();
    d.Check3D1->setValue(1);
    d.Command1->click();
    EXPECT_EQ(readFile(pifPath()), "window=fullscreen\nclose=yes\n# f\n");
    EXPECT_EQ(savedLines()[9], " 1 ");
    EXPECT_EQ(core::G().settings.fullScreen, 1);
    EXPECT_EQ(shown, 1);

    // Saving closed the dialog. This shows the same object again, so d can be used on.
    open();
    d.Check3D1->setValue(0);
    d.Command1->click();
    EXPECT_EQ(readFile(pifPath()), "window=terminal\nclose=yes\n# w\n");

    // Full-screen without its prepared copy: no program-information file afterwards.
    std::filesystem::remove(plat::programDirHost() / "tolvan-f.rpf");
    open();
    d.Check3D1->setValue(1);
    d.Command1->click();
    // The copy installed by the previous save must go too, or a full-screen setting would run with
    // the terminal file. The missing copy doesn't count as a failed save: the dialog closes as
    // usual.
    EXPECT_FALSE(std::filesystem::exists(pifPath()));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ConfigDialogTest, BrowsingPutsTheDirectoryWithOneBackslash) {
    std::filesystem::create_directories(prefix.driveC() / "tools");
    config::ConfigDialog& d = open();
    ASSERT_TRUE(d.Dir1->setPath("c:\\tools"));
    EXPECT_EQ(d.File1->path(), "c:\\tools");
    // Copies the directory chosen in Dir1 into the field and adds the missing backslash.
    d.Command4->click();
    EXPECT_EQ(d.Text2->text(), "c:\\tools\\");
    ASSERT_TRUE(d.Dir1->setPath("c:\\"));
    // The root already ends in a backslash and doesn't get a second. The field shows "c:\" here;
    // the backslash of this one field is dropped later, on saving.
    d.Command11->click();
    EXPECT_EQ(d.Text7->text(), "c:\\");
}

TEST_F(ConfigDialogTest, ADriveThatIsNotReadyFallsBackSilently) {
    std::filesystem::remove_all(prefix.root() / "drive_a");   // drive A: without a disk
    config::ConfigDialog& d = open();
    const QString before = d.Dir1->path();
    const int a = d.Drive1->findText("a:", Qt::MatchStartsWith);
    // findText gives -1 when nothing matches. The drive has to be listed even though its directory
    // is gone, or there would be nothing to pick.
    ASSERT_GE(a, 0);
    d.Drive1->setCurrentIndex(a);   // what the user's pick does
    EXPECT_EQ(d.Dir1->path(), before);
    // Compares the drive letters alone: the drive box must return to the drive that Dir1 still
    // shows.
    EXPECT_EQ(d.Drive1->drive().left(1), before.left(1));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ConfigDialogTest, LocationFieldsSelectTheirTextOnFocus) {
    config::ConfigDialog& d = open();
    d.Text4->setText("c:\\lha\\");
    // Sends the signal directly, so the test doesn't depend on the window getting the keyboard
    // focus.
    emit d.Text4->focusIn();
    EXPECT_EQ(d.Text4->selText(), "c:\\lha\\");
}

TEST_F(ConfigDialogTest, CancelDiscardsFieldsButKeepsTheCheckBoxes) {
    core::G().settings.arjDir = "c:\\arj\\";
    config::ConfigDialog& d = open();
    d.Text5->setText("c:\\elsewhere\\");
    d.Option3D1->setValue(true);
    d.Check3D2->setValue(0);
    d.Command2->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
    EXPECT_EQ(core::G().settings.arjDir, "c:\\arj\\");
    EXPECT_EQ(hidden, 0);

    // Reopening takes the text fields and the compression from the settings again, so Option3D4
    // (compression 3) replaces the discarded Option3D1. The check box isn't refilled and keeps the
    // 0 it had at the cancel.
    open();
    EXPECT_EQ(d.Text5->text(), "c:\\arj\\");
    EXPECT_TRUE(d.Option3D4->isChecked());
    EXPECT_FALSE(d.Check3D2->isChecked());

    // The window frame does the same as the cancel button.
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(ConfigDialogTest, FailedSaveShowsAMessageKeepsTheOldFileAndTheDialogOpen) {
    const std::string old = config::formatSettings(core::Settings()).toStdString();
    putFile(iniPath(), old);
    core::G().settings.pkzipDir = "c:\\old\\";
    config::ConfigDialog& d = open();
    d.Text2->setText("c:\\new\\");
    d.Check3D2->setValue(0);

    // Registered before the save, because the box appears and has to be answered inside that call.
    boxes.expect(plat::IDOK);
    // 64 bytes are too few for the 23 lines of the file. The version line, "Notepad.exe" and
    // "internal" take 14 + 13 + 10 bytes with their line ends, and 20 further line ends make 77.
    bool ok = testsupport::WithFileSizeLimit(64, [&] { return d.saveAndExit(); });

    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Can't write the settings file c:\\windows\\tolvane.ini."))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(boxes.boxes()[0].style, 48);
    // The old file is itself longer than the limit, so finding it whole shows that it wasn't
    // truncated or rewritten by the failed attempt.
    EXPECT_EQ(readFile(iniPath()), old);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    // The settings in memory change after the file has been written, not before, so a failed save
    // leaves both at the old state.
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\old\\");
    EXPECT_EQ(hidden, 0);

    // Once the cause is gone the same dialog saves.
    EXPECT_TRUE(d.saveAndExit());
    EXPECT_EQ(core::G().settings.pkzipDir, "c:\\new\\");
    EXPECT_EQ(hidden, 1);
}

TEST_F(ConfigDialogTest, ViewersDialogDisablesTheConfigurationAndAppliesDefaults) {
    config::ConfigDialog& d = open();
    d.Command8->click();
    config::Form35& v = config::viewersDialog();
    EXPECT_TRUE(v.isVisible());
    // Each dialog disables the window it was opened from: the main window waits for the
    // configuration, and that waits for the viewers.
    EXPECT_FALSE(d.isEnabled());
    // An emptied program field falls back to its default. The extension in Text[8] is cut to three
    // letters and put in capitals, "lstxy" becoming "LST", and an empty one is replaced by a fixed
    // marker.
    v.Text[2]->setText("");
    v.Text[8]->setText("lstxy");
    v.Command1->click();
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(d.isEnabled());
    EXPECT_EQ(v.Text[2]->text(), "PBrush.exe");
    EXPECT_EQ(v.Text[8]->text(), "LST");
    v.openFrom(&d);
    v.Text[8]->setText("");
    v.close();   // the window frame confirms too
    EXPECT_EQ(v.Text[8]->text(), QString::fromUtf8("@\u00A3$"));
    EXPECT_TRUE(d.isEnabled());
}

TEST(ChooseViewer, ExtensionRuleLaterMatchWins) {
    core::Settings defaults;
    // A copy, so the changes below leave the defaults alone.
    auto table = defaults.viewers;
    EXPECT_EQ(config::chooseViewer("c:\\a\\pic.bmp", table), "PBrush.exe");
    EXPECT_EQ(config::chooseViewer("song.mid", table), "Mplayer.exe");
    table[4] = "other.exe";
    EXPECT_EQ(config::chooseViewer("prog.c", table), "other.exe");
    // Entries 7 and 8 belong together, a program and the extension it is for. The case of the
    // file's extension doesn't matter: "x.lst" matches "LST".
    table[7] = "lister.exe";
    table[8] = "LST";
    EXPECT_EQ(config::chooseViewer("x.lst", table), "lister.exe");
    table[8] = "TXT";
    EXPECT_EQ(config::chooseViewer("x.txt", table), "lister.exe");
    // Now two rules match .wav, and the Mplayer.exe entry comes after the user's own pair and
    // wins.
    table[8] = "WAV";
    EXPECT_EQ(config::chooseViewer("x.wav", table), "Mplayer.exe");
}

// --- the editor dialog ------------------------------------------------------------------

using EditorDialogTest = ConfigFixture;

TEST_F(EditorDialogTest, OpeningShowsTheSetting) {
    {
        // Lives in its own block, so it is gone before the setting changes. The dialog reads the
        // setting while it is constructed, so the second check needs a new one.
        config::EditorDialog d;
        EXPECT_EQ(d.windowTitle(), "Editor configuration");
        EXPECT_TRUE(d.Option3D1->isChecked());
        EXPECT_TRUE(d.Text1->text().isEmpty());
    }
    core::G().settings.editor = "c:\\ed\\ed.exe";
    config::EditorDialog d;
    EXPECT_TRUE(d.Option3D2->isChecked());
    EXPECT_EQ(d.Text1->text(), "c:\\ed\\ed.exe");
}

TEST_F(EditorDialogTest, OkCancelAndTheEmptyCommand) {
    struct Case {
        bool external;
        const char* command;
        bool ok;             // "&OK" (else "&Cancel")
        const char* result;
    };
    const Case cases[] = {
        {.external = true, .command = "", .ok = true,
         .result = "internal"},                 // external without a command
        {.external = true, .command = "c:\\ed\\ed.exe", .ok = true, .result = "c:\\ed\\ed.exe"},
        {.external = false, .command = "c:\\ed\\ed.exe", .ok = true, .result = "internal"},
        {.external = true, .command = "c:\\ed\\ed.exe", .ok = false,
         .result = "internal"},  // cancel changes nothing
    };
    for (const auto& c : cases) {
        // Put back for each row, so that "internal" after Cancel means unchanged and not left over
        // from the row before.
        core::G().settings.editor = "internal";
        config::EditorDialog d;
        // Has to come before the option is set, because text in the field switches to external by
        // itself. In the third row that would otherwise undo external = false.
        d.Text1->setText(c.command);   // typing selects the external option
        EXPECT_EQ(d.Option3D2->isChecked(), *c.command != 0);
        (c.external ? d.Option3D2 : d.Option3D1)->setValue(true);
        (c.ok ? d.Command1 : d.Command2)->click();
        EXPECT_EQ(core::G().settings.editor, c.result) << c.command;
    }
}

TEST_F(EditorDialogTest, AFileFromTheListBecomesTheCommand) {
    std::filesystem::create_directories(prefix.driveC() / "ed");
    std::ofstream(prefix.driveC() / "ed" / "Edit.EXE") << "x";
    config::EditorDialog d;
    ASSERT_TRUE(d.Dir1->setPath("c:\\ed"));
    EXPECT_TRUE(d.Option3D2->isChecked());
    EXPECT_EQ(d.File1->path(), "c:\\ed");
    ASSERT_EQ(d.File1->listCount(), 1);
    // The double-click signal carries no file name, so the row must be selected first. The click
    // stores the command at once, without OK, and Edit.EXE is stored in small letters.
    d.File1->setListIndex(0);
    emit d.File1->doubleClicked();
    EXPECT_EQ(core::G().settings.editor, "c:\\ed\\edit.exe");
}

TEST_F(EditorDialogTest, OpenedModallyFromTheConfigurationDialog) {
    config::ConfigDialog& cfg = config::configDialog();
    bool seen = false;
    // Queued before the click, since click() doesn't return while the modal dialog is open. The
    // callback runs inside the dialog's own event loop, and its click on OK is what ends that loop
    // and lets the test go on.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<config::EditorDialog*>(QApplication::activeModalWidget());
        seen = d != nullptr;
        if (!d) return;
        d->Option3D2->setValue(true);
        d->Text1->setText("c:\\x.exe");
        d->Command1->click();
    });
    cfg.Command10->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(core::G().settings.editor, "c:\\x.exe");
}
