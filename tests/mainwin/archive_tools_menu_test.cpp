// "ZIP <=> &EXE" and "&Zelkora" of the Operation menu: each opens its dialog anew over the
// disabled main window, and closing it has the main window re-read its lists.
#include <QApplication>

#include "archtools/archive_repair.h"
#include "archtools/self_extract.h"
#include "core/shared.h"
#include "main_window_fixture.h"

namespace mainwindowtest {
namespace {

// Looks through the top-level windows for a visible one of the wanted type. A dialog that was
// closed but not yet deleted is hidden and passed over; with none open the result is null.
template <class Dialog>
Dialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

class ArchiveToolsMenu : public Form1Test {};

TEST_F(ArchiveToolsMenu, EachEntryOpensItsDialogAndClosingRereadsTheLists) {
    startWithSettings();
    const mainwin::PanelLists lists = f->lists(mainwin::Panel::Backup);
    const std::string dir = lists.sourceFile->path().toStdString();
    for (QAction* entry : {f->mnuzip2exe, f->mnuzipfix}) {
        SCOPED_TRACE(entry->text().toStdString());
        const std::string name = entry == f->mnuzip2exe ? "made.zip" : "fixed.zip";
        entry->trigger();
        // Both dialogs share this base class, so one loop can check them.
        archtools::TwoPanelForm* d = nullptr;
        if (entry == f->mnuzip2exe) d = shownDialog<archtools::Zip2exe>();
        else d = shownDialog<archtools::Zipfix>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->caption(), entry == f->mnuzip2exe ? "ZIP => EXE" : "Zelkora");
        EXPECT_FALSE(f->isEnabled());
        // Written behind the open dialog, so the main window's list cannot know the file yet.
        // Finding it after the exit proves that the list was re-read.
        prefix->write(core::WithBackslash(QString::fromStdString(dir)).toStdString() + name, "x");
        d->exitClicked();
        EXPECT_TRUE(f->isEnabled());
        bool listed = false;
        for (int i = 0; i < lists.sourceFile->listCount(); ++i)
            listed = listed || lists.sourceFile->list(i) == QString::fromStdString(name);
        EXPECT_TRUE(listed) << name << " in " << dir;
        // Deferred deletions wait for an event loop that the test does not run. Sending them here
        // destroys the closed dialog before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Made anew each time: "&ZIP => EXE" again after "&EXE => ZIP" was chosen.
    f->mnuzip2exe->trigger();
    auto* z = shownDialog<archtools::Zip2exe>();
    ASSERT_NE(z, nullptr);
    // Moves away from the first choice, so a dialog that was merely shown again would still have
    // the second one set.
    z->Option3D2->setValue(true);
    z->exitClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f->mnuzip2exe->trigger();
    z = shownDialog<archtools::Zip2exe>();
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->Option3D1->value());
    z->exitClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace mainwindowtest
