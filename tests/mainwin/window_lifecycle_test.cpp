// The lifecycle of every window, once for each: a minimise (also as the hide some desktops send
// with it) is no close and loses nothing; with a dialog open over it neither it nor the main
// window closes from the frame; the frame's close then closes it and the window that opened it
// is usable again. Also during a job: a minimised "Zelkora" finishes its repair and stays.
#include <QAction>
#include <QApplication>
#include <QHideEvent>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>

#include "archtools/archive_repair.h"
#include "archtools/self_extract.h"
#include "config/configdialog.h"
#include "core/jobs.h"
#include "filemgr/copy_move.h"
#include "filemgr/file_attributes.h"
#include "filemgr/file_manager.h"
#include "filemgr/file_search.h"
#include "filemgr/program_choice.h"
#include "filemgr/tree_commands.h"
#include "main_window_fixture.h"
#include "support/when_shown.h"
#include "sysinfo/about_box.h"
#include "sysinfo/system_info.h"

namespace mainwindowtest {
namespace {

using controls::Form;

// A dialog opened over the window under test, as its own questions are.
struct Question : Form {};

template <class T>
std::function<Form*()> find() {
    return [] { return static_cast<Form*>(testsupport::shownWindow<T>()); };
}

struct WindowCase {
    const char* name;
    std::function<void(mainwin::Form1*, filemgr::Form12*)> open;   // fm: null unless opened over it
    std::function<Form*()> shown;
    bool overFileManager = false;
};

class WindowLifecycle : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        startWithSettings();
        f->show();
        f->closeStartupPicture();
        boxes->allowAll();
    }

    filemgr::Form12* openFileManager() {
        f->mnufilemanager->trigger();
        auto* fm = controls::instance<filemgr::Form12>();
        EXPECT_TRUE(fm->isVisible());
        fm->Dir1->setPath("c:\\docs");
        for (int i = 0; i < fm->File1->listCount(); ++i)
            if (fm->File1->list(i) == "letter.txt") {
                fm->File1->setListIndex(i);
                fm->File1->setSelected(i, true);
            }
        fm->updateTotals();
        return fm;
    }

    // The checks on a shown window `w` opened from `opener`; ends with `w` closed by its frame.
    void exercise(Form* w, Form* opener) {
        QPointer<Form> alive(w);
        ASSERT_TRUE(w->isVisible());
        ASSERT_TRUE(opener->closeRefused()) << "the opener waits for the window";
        const bool minimisable = w->windowFlags() & Qt::WindowMinimizeButtonHint;

        // Minimised, with the spontaneous hide some desktops send.
        w->setWindowState(Qt::WindowMinimized);
        QHideEvent hide;
        QCoreApplication::sendEvent(w, &hide);
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(alive) << "a minimise destroyed it";
        EXPECT_TRUE(w->isVisible());
        if (!minimisable) { EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isMinimized(); }, 5000)); }
        EXPECT_TRUE(opener->closeRefused()) << "the opener was let go by a minimise";
        w->restoreNormal();

        // A dialog open over it: neither it nor the main window closes from the frame.
        {
            Question q;
            q.showFrom(w);
            EXPECT_FALSE(w->close());
            EXPECT_FALSE(f->close());
            ASSERT_TRUE(alive);
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(q.isVisible());
            EXPECT_FALSE(w->isEnabled());
            q.hide();
            EXPECT_TRUE(w->isEnabled());
        }
        // The main window's frame while the window is open: refused, the program goes on.
        EXPECT_FALSE(f->close());
        EXPECT_TRUE(f->isVisible());

        // The frame's close of the window itself.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!alive || !alive->isVisible()) << "still open after the frame's close";
        EXPECT_FALSE(opener->closeRefused()) << "the opener still waits";
        EXPECT_TRUE(opener->isEnabled());
    }

    // Opens the window of `c` (a modal one is checked from inside its own loop).
    void run(const WindowCase& c) {
        SCOPED_TRACE(c.name);
        filemgr::Form12* fm = c.overFileManager ? openFileManager() : nullptr;
        Form* opener = fm ? static_cast<Form*>(fm) : static_cast<Form*>(f);
        bool checked = false;
        QTimer::singleShot(0, f, [&] {
            Form* w = c.shown();
            if (!w) {
                ADD_FAILURE() << "not shown: " << boxes->texts().join('|').toStdString();
                checked = true;
                return;
            }
            exercise(w, opener);
            checked = true;
        });
        c.open(f, fm);
        ASSERT_TRUE(QTest::qWaitFor([&] { return checked; }, 10000));
        if (fm) {
            fm->Command1->click();
            EXPECT_TRUE(f->isEnabled());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(WindowLifecycle, EveryWindowSurvivesMinimiseAndRefusesTheFrameWhileADialogIsOpen) {
    using FM = filemgr::Form12;
    const WindowCase cases[] = {
        {"Tolvane FileManager", [](mainwin::Form1* m, FM*) { m->mnufilemanager->trigger(); },
         find<filemgr::Form12>()},
        {"ZIP => EXE", [](mainwin::Form1* m, FM*) { m->mnuzip2exe->trigger(); }, find<archtools::Zip2exe>()},
        {"Zelkora", [](mainwin::Form1* m, FM*) { m->mnuzipfix->trigger(); }, find<archtools::Zipfix>()},
        {"FileSearch (main window)", [](mainwin::Form1* m, FM*) { m->mnusearch->trigger(); },
         find<filemgr::Form43>()},
        {"Configuration", [](mainwin::Form1* m, FM*) { m->mnuconfiguration->trigger(); },
         find<config::ConfigDialog>()},
        {"Tolvane system-info", [](mainwin::Form1* m, FM*) { m->mnusysteminfo->trigger(); },
         find<sysinfo::Form27>()},
        {"About", [](mainwin::Form1* m, FM*) { m->mnuabout->trigger(); }, find<sysinfo::OmForm2>()},
        {"Select files", [](mainwin::Form1*, FM* fm) { fm->Command7->click(); },
         find<filemgr::FileManagerSelect>(), true},
        {"Unselect files", [](mainwin::Form1*, FM* fm) { fm->Command8->click(); },
         find<filemgr::FileManagerUnselect>(), true},
        {"Copy files", [](mainwin::Form1*, FM* fm) { fm->Command5->click(); }, find<filemgr::Form14>(), true},
        {"Move files", [](mainwin::Form1*, FM* fm) { fm->Command6->click(); }, find<filemgr::Form16>(), true},
        {"Delete files", [](mainwin::Form1*, FM* fm) { fm->Command2->click(); }, find<filemgr::Form15>(), true},
        {"Rename file", [](mainwin::Form1*, FM* fm) { fm->Command9->click(); }, find<filemgr::Form22>(), true},
        {"Make directory", [](mainwin::Form1*, FM* fm) { fm->Command3->click(); }, find<filemgr::Form13>(), true},
        {"View file", [](mainwin::Form1*, FM* fm) { fm->Command10->click(); }, find<filemgr::Form39>(), true},
        {"FileSearch (file manager)", [](mainwin::Form1*, FM* fm) { fm->Command11->click(); },
         find<filemgr::Form43>(), true},
        {"File attributes", [](mainwin::Form1*, FM* fm) { fm->mnuattrib->trigger(); }, find<filemgr::Attrib>(),
         true},
    };
    for (const WindowCase& c : cases) run(c);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_FALSE(f->closeRefused());
}

// Minimised and closed from the frame while its repair runs: the job ends, its file is renamed,
// its list file goes, and the dialog is still there with the main window waiting for it.
TEST_F(WindowLifecycle, ZelkoraMinimisedDuringItsJobFinishesAndStays) {
    prefix->writeFile("zipsrc/a.txt", std::string(20000, 'a'));
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString((prefix->root() / "zipsrc").string()));
    zip.start("zip", {"-q", QString::fromStdString((prefix->driveC() / "docs" / "good.zip").string()), "a.txt"});
    ASSERT_TRUE(zip.waitForFinished(30000));
    ASSERT_EQ(zip.exitCode(), 0);

    f->mnuzipfix->trigger();
    QPointer<archtools::Zipfix> d = testsupport::shownWindow<archtools::Zipfix>();
    ASSERT_TRUE(d);
    d->Dir1->setPath("c:\\docs");
    d->Dir2->setPath("c:\\docs");
    int row = -1;
    for (int i = 0; i < d->File1->listCount(); ++i)
        if (d->File1->list(i) == "good.zip") row = i;
    ASSERT_GE(row, 0);
    d->File1->setListIndex(row);
    emit d->File1->clicked();
    ASSERT_EQ(d->sourceName(), "good.zip");

    bool duringJob = false;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!core::JobBusy() || duringJob) return;
        duringJob = true;
        d->setWindowState(Qt::WindowMinimized);
        QHideEvent hide;
        QCoreApplication::sendEvent(d, &hide);
        EXPECT_FALSE(d->close());
        EXPECT_FALSE(f->close());
    });
    poke.start(1);
    d->fixClicked();
    poke.stop();
    EXPECT_TRUE(duringJob) << "the job ended before it was looked at";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(d) << "the dialog went with its job";
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isEnabled());
    EXPECT_TRUE(prefix->exists("c:\\docs\\good-fix.zip")) << boxes->texts().join('|').toStdString();
    EXPECT_FALSE(prefix->exists("c:\\docs\\pkfixed.zip"));
    EXPECT_FALSE(prefix->exists("c:\\tvn.tmp"));
    d->exitClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_TRUE(f->isEnabled());
}

}  // namespace
}  // namespace mainwindowtest
