// The main window's "File&Search" (Ctrl+S): the search dialog opens modal on the source side
// of the visible panel and searches there.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "filemgr/file_search.h"
#include "main_window_fixture.h"
#include "mainwin/backup_panel.h"

namespace mainwindowtest {
namespace {

class FileSearchEntry : public Form1Test {
protected:
    struct Seen {
        bool modal = false;
        QString drive, dir;
        QStringList found;
    };
    // Runs `open` and, inside the modal dialog, searches for `pattern` and leaves.
    Seen searchFromMenu(const std::function<void()>& open, const QString& pattern) {
        Seen s;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<filemgr::Form43*>(QApplication::activeModalWidget());
            if (!d) return;
            s.modal = true;
            s.drive = d->drvList->drive().left(1);
            s.dir = d->dirList->path();
            d->txtSearchSpec->setText(pattern);
            d->cmdSearch->click();
            for (int i = 0; i < d->lstFoundFiles->listCount(); ++i) s.found << d->lstFoundFiles->list(i);
            d->cmdExit->click();
        });
        open();
        return s;
    }
};

TEST_F(FileSearchEntry, CtrlSOpensOnTheVisiblePanelsSource) {
    startWithSettings();
    f->show();
    f->closeStartupPicture();
    f->activateWindow();
    ASSERT_TRUE(f->mnusearch->isEnabled());
    f->backupPanel()->Dir1->setPath("c:\\docs");
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    const Seen backup = searchFromMenu([this] { QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier); }, "*.txt");
    EXPECT_TRUE(backup.modal);
    EXPECT_EQ(backup.drive, "c");
    EXPECT_EQ(backup.dir, "c:\\docs");
    EXPECT_EQ(backup.found, (QStringList{"c:\\docs\\sub\\deep.txt", "c:\\docs\\letter.txt"}));

    // The ZIP restore panel: its source side on drive E:.
    f->menuRestore(1);
    ASSERT_TRUE(f->panelShown(mainwin::Panel::Zip));
    const mainwin::PanelLists zip = f->lists(mainwin::Panel::Zip);
    zip.sourceDrive->setDrive("e:");
    zip.sourceDir->setPath("e:\\work");
    const Seen restore = searchFromMenu([this] { f->mnusearch->trigger(); }, "*.*");
    EXPECT_TRUE(restore.modal);
    EXPECT_EQ(restore.drive, "e");
    EXPECT_EQ(restore.dir, "e:\\work");
    EXPECT_EQ(restore.found, QStringList{"e:\\work\\notes.txt"});
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->texts().join('|').toStdString();
}

}  // namespace
}  // namespace mainwindowtest
