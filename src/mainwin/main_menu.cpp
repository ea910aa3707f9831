// The menu bar and the outside programs it starts (help, DOS shell, outside editor).
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QApplication>

#include "archtools/archive_repair.h"
#include "archtools/comment_editor.h"
#include "archtools/self_extract.h"
#include "config/configdialog.h"
#include "core/jobs.h"
#include "core/state.h"
#include "mainwin/main_window.h"
#include "platform/launcher.h"
#include "platform/msgbox.h"
#include "sysinfo/about_box.h"
#include "sysinfo/system_info.h"

namespace mainwin {

using controls::addEntry;

namespace {

// Starts an outside program; the program does not wait for it. A program that cannot be
// started is named in a message.
void startProgram(const QString& commandLine, plat::ShowState show) {
    // Covers only a failed start; what the program does once it runs is not noticed here. The
    // message shows the whole command line, arguments included.
    if (!core::StartWithoutWaiting(commandLine, show))
        plat::MsgBox(QStringLiteral("Can not start ") + commandLine, 48);
}

// "ZIP <=> &EXE" and "&Zelkora": a new dialog over the main window, whose lists are re-read
// once it closes.
template <class Dialog>
void openArchiveTool(Form1& f) {
    // The dialog is connected before it opens, so its closing cannot be missed. With the main
    // window as context object, Qt drops the connection if that window goes first. The class must
    // derive from archtools::TwoPanelForm, which supplies the closed signal.
    auto* d = new Dialog();
    QObject::connect(d, &archtools::TwoPanelForm::closed, &f, [&f] { RefreshPanelLists(f); });
    d->openOver(&f);
}

}  // namespace

// Builds the menus in the order they appear and keeps each action in a member for the connections
// below. Call it once, and before updateMenuStates, which uses mnueditor. A second call would add
// the menus and connections again.
void Form1::buildMenu() {
    QMenuBar* bar = menuBar();

    mnufile = controls::addMenu(bar, QStringLiteral("&File"));
    mnufilemanager = addEntry(mnufile, QStringLiteral("Tolvane &File Manager"), Qt::Key_F2);
    mnusearch = addEntry(mnufile, QStringLiteral("File&Search"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnudosshell = addEntry(mnufile, QStringLiteral("&DosShell"), QKeySequence(Qt::CTRL | Qt::Key_D));
    mnueditor = addEntry(mnufile, QStringLiteral("&Editor"), Qt::Key_F4);
    mnuconfiguration = addEntry(mnufile, QStringLiteral("&Configuration"));
    addEntry(mnufile, QStringLiteral("-"));
    mnuexit = addEntry(mnufile, QStringLiteral("E&xit"));

    mnuoperation = controls::addMenu(bar, QStringLiteral("&Operation"));
    mnubackup = addEntry(mnuoperation, QStringLiteral("&Backup       "), Qt::Key_F5);
    // The submenu itself has no handler; its three entries do the work through menuRestore.
    mnurestore = controls::addSubmenu(mnuoperation, QStringLiteral("&Restore              "));
    mnuzip = addEntry(mnurestore, QStringLiteral("&ZIP"), Qt::Key_F6);
    mnulzh = addEntry(mnurestore, QStringLiteral("&LZH"), Qt::Key_F7);
    mnuarj = addEntry(mnurestore, QStringLiteral("&ARJ"), Qt::Key_F8);
    mnuviewzip = addEntry(mnuoperation, QStringLiteral("&View ZIP file"), Qt::Key_F3);
    mnuzip2exe = addEntry(mnuoperation, QStringLiteral("ZIP <=> &EXE"));
    mnuzipfix = addEntry(mnuoperation, QStringLiteral("&Zelkora"));
    mnureread = addEntry(mnuoperation, QStringLiteral("Re-read current drives"),
                         QKeySequence(Qt::CTRL | Qt::Key_R));

    mnuhelpmenu = controls::addMenu(bar, QStringLiteral("&Help"));
    // The key is only part of the caption here. F1 is bound by the shortcut at the end of this
    // method; binding it to this entry as well would make the key ambiguous in Qt, and neither
    // would fire.
    mnuhelp = addEntry(mnuhelpmenu, QStringLiteral("&Help [F1]"));
    addEntry(mnuhelpmenu, QStringLiteral("-"));
    mnusysteminfo = addEntry(mnuhelpmenu, QStringLiteral("&Systeminfo"));
    mnuabout = addEntry(mnuhelpmenu, QStringLiteral("&About..."));

    connect(mnufilemanager, &QAction::triggered, this, &Form1::openFileManager);
    connect(mnuviewzip, &QAction::triggered, this, &Form1::viewZipFile);
    connect(mnusearch, &QAction::triggered, this, &Form1::openFileSearch);
    connect(mnudosshell, &QAction::triggered, this, &Form1::startDosShell);
    connect(mnueditor, &QAction::triggered, this, &Form1::startEditor);
    connect(mnuconfiguration, &QAction::triggered, this, &Form1::openConfiguration);
    // close() passes through the window's close event, so the window can still refuse to go.
    connect(mnuexit, &QAction::triggered, this, [this] { close(); });
    connect(mnubackup, &QAction::triggered, this, &Form1::menuBackup);
    // The number selects the restore panel: 1 for ZIP, 2 for LZH, 3 for ARJ, in the order of the
    // submenu. The entries and these numbers must be changed together.
    connect(mnuzip, &QAction::triggered, this, [this] { menuRestore(1); });
    connect(mnulzh, &QAction::triggered, this, [this] { menuRestore(2); });
    connect(mnuarj, &QAction::triggered, this, [this] { menuRestore(3); });
    connect(mnuzip2exe, &QAction::triggered, this, [this] { openArchiveTool<archtools::Zip2exe>(*this); });
    connect(mnuzipfix, &QAction::triggered, this, [this] { openArchiveTool<archtools::Zipfix>(*this); });
    connect(mnureread, &QAction::triggered, this, &Form1::rereadCurrentDrives);
    connect(mnuhelp, &QAction::triggered, this, &Form1::startHelp);
    connect(mnusysteminfo, &QAction::triggered, this, [this] { sysinfo::Form27::open(this); });
    connect(mnuabout, &QAction::triggered, this, [this] { sysinfo::OmForm2::open(this); });
    // Runs each time just before the File menu opens. A key such as F4 triggers its action without
    // opening the menu, so it does not pass through here first.
    connect(mnufile, &QMenu::aboutToShow, this, &Form1::updateMenuStates);

    // F1 anywhere in the window opens the help file.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The key works whichever control of this window has the focus, but not while another
    // top-level window is active.
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &Form1::startHelp);
}

// The internal and an outside editor both start from "&Editor".
void Form1::updateMenuStates() { mnueditor->setEnabled(true); }

void Form1::startHelp() {
    // The directory and the file name are joined without a separator, so programDir has to end in
    // one: "C:\APP\" gives "winhelp.exe C:\APP\tolvane.hlp".
    startProgram(QStringLiteral("winhelp.exe ") + core::G().programDir + QStringLiteral("tolvane.hlp"),
                 plat::ShowState::Maximized);
}

void Form1::startDosShell() {
    startProgram(QStringLiteral("command.com"), plat::ShowState::Normal);
}

// The internal editor is modeless: the main window stays enabled.
void Form1::startEditor() {
    // The setting is read at each start, so a changed choice takes effect the next time without
    // rebuilding the menu. The outside editor gets the configured command line as it stands, with
    // no file name added, and a failed start is reported by startProgram.
    if (core::settings().internalEditor()) archtools::OpenCommentEditor();
    else startProgram(core::settings().editor, plat::ShowState::Maximized);
}

void Form1::openConfiguration() { config::configDialog().openFrom(this); }

}  // namespace mainwin
