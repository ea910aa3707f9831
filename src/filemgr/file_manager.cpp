/*
 * Puts up the file manager's window and links its lists, buttons and menu entries to the handlers
 * behind them. Movement in the drive and directory lists goes through browser_, whose signals
 * reset the counters and renew the free space, while a change of selection makes updateTotals
 * count again from File1. openFrom must come before the commands that need the main window,
 * because it stores the host_ that viewClicked and exitFileManager use later. runClicked and
 * viewClicked work on File1's current index, not on its selection. Leaving hides the form instead
 * of destroying it, so exitFileManager also puts back the pattern for the next opening.
 */
#include "filemgr/file_manager.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

#include "core/driveinfo.h"
#include "core/jobs.h"
#include "core/shared.h"
#include "filemgr/copy_move.h"
#include "filemgr/file_attributes.h"
#include "filemgr/file_search.h"
#include "filemgr/placement.h"
#include "filemgr/program_choice.h"
#include "filemgr/tree_commands.h"
#include "filemgr/viewers.h"
#include "filemgr/zip_viewer.h"
#include "platform/fileops.h"
#include "platform/msgbox.h"

namespace filemgr {

using controls::addEntry;
using controls::CommandButton;

// The unit is chosen from the unrounded byte count and the rounding comes afterwards: 999999 is
// below 1000000, so it becomes 999.999 and, in an English locale, shows as "1,000.00 kb selected".
QString SelectedSizeText(std::int64_t bytes, const QLocale& locale) {
    if (bytes >= 1000000)
        return locale.toString(double(bytes) / 1000000.0, 'f', 2) + QLatin1String(" Mb selected");
    if (bytes >= 1000)
        return locale.toString(double(bytes) / 1000.0, 'f', 2) + QLatin1String(" kb selected");
    // Fewer than 1000 bytes need no thousands separator, so the locale is left out here.
    return QString::number(bytes) + QLatin1String(" bytes selected");
}

namespace {

// The default size suits the command column on the right. "+" and "-" pass a width of 82 so that
// the pair fits under File1: 302 + 82 = 384, the same right edge as 216 + 168.
CommandButton* button(QWidget* parent, const char* name, const char* caption, int x, int y,
                      int width = 132, int height = 26) {
    return placed(new CommandButton(QString::fromUtf8(caption), parent), name, x, y, width, height);
}

}  // namespace

// The menu has to exist before the size is set, because the menu bar's height is added to the 366
// pixels of the body. A control placed lower than that, or further right than 532, would be cut
// off; the command column ends at 392 + 132 = 524.
Form12::Form12() {
    setCaption(QStringLiteral("Tolvane FileManager"));
    buildMenu();
    buildControls();
    setTwipsSize(controls::pixelsToTwips(532),
                 controls::pixelsToTwips(366 + menuBar()->sizeHint().height()));
    setFrame(controls::Frame::MinimiseAndClose);
    centerForm();
}

void Form12::buildControls() {
    QWidget* b = body();
    Drive1 = placed(new controls::DriveListBox(b), "Drive1", 8, 8, 200, 24);
    Dir1 = placed(new controls::DirListBox(b), "Dir1", 8, 36, 200, 252);
    Text1 = placed(new controls::TextBox(b), "Text1", 216, 8, 168, 24);
    File1 = placed(new controls::FileListBox(b), "File1", 216, 36, 168, 252);
    File1->setMultiSelect(controls::MultiSelect::Simple);
    Text1->setText(QStringLiteral("*.*"));
    Label1 = placed(new controls::Label(QStringLiteral("0 files selected"), b), "Label1", 8, 296, 200, 18);
    Label2 = placed(new controls::Label(QStringLiteral("0 kB selected"), b), "Label2", 8, 316, 200, 18);
    Label3 = placed(new controls::Label(QStringLiteral("0 bytes free"), b), "Label3", 8, 336, 200, 18);
    Command7 = button(b, "Command7", "+", 216, 296, 82);
    Command8 = button(b, "Command8", "-", 302, 296, 82);

    const int x = 392;
    Command5 = button(b, "Command5", "&Copy files...", x, 8);
    Command6 = button(b, "Command6", "&Move files...", x, 38);
    Command2 = button(b, "Command2", "&Delete files", x, 68);
    Command9 = button(b, "Command9", "&Rename file...", x, 98);
    Command3 = button(b, "Command3", "M&ake subdirectory...", x, 128);
    Command4 = button(b, "Command4", "De&lete subdirectory", x, 158);
    Command10 = button(b, "Command10", "&View file", x, 188);
    Command11 = button(b, "Command11", "File&Search", x, 218);
    Command12 = button(b, "Command12", "R&un", x, 248);
    Command1 = button(b, "Command1", "&Exit FileManager", x, 326);
    // Esc presses this button and so takes the same way out as a click, through exitFileManager.
    Command1->setCancel(true);
    connect(Command5, &QPushButton::clicked, this, [this] { OpenCopyDialog(this); });
    connect(Command6, &QPushButton::clicked, this, [this] { OpenMoveDialog(this); });
    connect(Command2, &QPushButton::clicked, this, [this] { DeleteFilesClicked(this); });
    connect(Command9, &QPushButton::clicked, this, [this] { RenameFileClicked(this); });
    connect(Command3, &QPushButton::clicked, this, [this] { MakeDirectoryClicked(this); });
    connect(Command4, &QPushButton::clicked, this, [this] { RemoveDirectoryClicked(this); });

    browser_ = new controls::PathBrowser(Drive1, Dir1, File1);
    // The counts belong to the listing that was just left, so they go back to zero when the
    // browser reports a change.
    connect(browser_, &controls::PathBrowser::changed, this, [this] { resetCounters(); });
    connect(browser_, &controls::PathBrowser::driveChanged, this, [this] { showFreeSpace(); });
    connect(File1, &controls::ListBase::selectionChanged, this, &Form12::updateTotals);
    connect(File1, &controls::ListBase::doubleClicked, this, &Form12::viewClicked);
    // The list is filtered again at each change of the text, without waiting for Enter.
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& t) { File1->setPattern(t); });
    connect(Text1, &controls::TextBox::focusIn, Text1, [this] { Text1->selectAll(); });
    connect(Command7, &QPushButton::clicked, this, &Form12::plusClicked);
    connect(Command8, &QPushButton::clicked, this, &Form12::minusClicked);
    connect(Command10, &QPushButton::clicked, this, &Form12::viewClicked);
    connect(Command12, &QPushButton::clicked, this, &Form12::runClicked);
    connect(Command11, &QPushButton::clicked, this, &Form12::searchClicked);
    connect(Command1, &QPushButton::clicked, this, &Form12::exitFileManager);
    // Copying, deleting or another program may have changed the free space while the window was
    // inactive, so it is read again on activation.
    connect(this, &controls::Form::activated, this, &Form12::showFreeSpace);
}

// Entries that also exist as buttons call the same functions, so a changed command needs changing
// in one place. The attributes and "Re-read drive" have no button and are reached from here alone.
void Form12::buildMenu() {
    fil = controls::addMenu(menuBar(), QStringLiteral("&File"));
    kopier = addEntry(fil, QStringLiteral("&Copy files"), Qt::Key_F3);
    flytte = addEntry(fil, QStringLiteral("&Move files"), Qt::Key_F4);
    omdope = addEntry(fil, QStringLiteral("&Rename file"), Qt::Key_F5);
    mkat = addEntry(fil, QStringLiteral("M&ake subdirectory"), Qt::Key_F6);
    listzip = addEntry(fil, QStringLiteral("&View file"), Qt::Key_F7);
    mnufilesearch = addEntry(fil, QStringLiteral("File&Search"), Qt::Key_F2);
    mnuattrib = addEntry(fil, QStringLiteral("File atributtes"), QKeySequence(Qt::CTRL | Qt::Key_A));
    mnurun = addEntry(fil, QStringLiteral("R&un"), Qt::Key_F11);
    mnureread = addEntry(fil, QStringLiteral("Re-read drive"), QKeySequence(Qt::CTRL | Qt::Key_R));
    addEntry(fil, QStringLiteral("-"));   // str2
    slettefil = addEntry(fil, QStringLiteral("&Delete files"), Qt::Key_F8);
    rdir = addEntry(fil, QStringLiteral("De&lete subdirectory"), Qt::Key_F9);
    addEntry(fil, QStringLiteral("-"));   // str1
    avsl = addEntry(fil, QStringLiteral("&Exit FileManager"), Qt::Key_F12);
    connect(kopier, &QAction::triggered, this, [this] { OpenCopyDialog(this); });
    connect(flytte, &QAction::triggered, this, [this] { OpenMoveDialog(this); });
    connect(omdope, &QAction::triggered, this, [this] { RenameFileClicked(this); });
    connect(mkat, &QAction::triggered, this, [this] { MakeDirectoryClicked(this); });
    connect(slettefil, &QAction::triggered, this, [this] { DeleteFilesClicked(this); });
    connect(rdir, &QAction::triggered, this, [this] { RemoveDirectoryClicked(this); });
    connect(listzip, &QAction::triggered, this, &Form12::viewClicked);
    connect(mnurun, &QAction::triggered, this, &Form12::runClicked);
    connect(mnufilesearch, &QAction::triggered, this, &Form12::searchClicked);
    // The directory is read when the entry is chosen, not when the menu is built.
    connect(mnuattrib, &QAction::triggered, this, [this] { OpenFileAttributes(this, Dir1->path(), File1); });
    connect(mnureread, &QAction::triggered, this, &Form12::rereadDrive);
    connect(avsl, &QAction::triggered, this, &Form12::exitFileManager);
}

// The host is kept as a plain pointer and not owned: it must stay alive while the file manager can
// still call it, and must not be null when the window is to be shown.
bool Form12::openFrom(FileManagerHost* host, const QString& drive, const QString& dir) {
    host_ = host;
    resetCounters();
    browser_->refresh();
    // The host, the counters and the lists have already been renewed at this point, but a
    // minimised window keeps its own drive and directory.
    if (isMinimized() && isVisible()) {
        restoreNormal();
        return false;
    }
    Drive1->setDrive(drive);
    browser_->setPath(dir);
    showFreeSpace();
    showFrom(host->mainWindow());
    return true;
}

// Sets the count and the captions but leaves the selection in File1 alone; a caller that keeps the
// same list must clear the selection itself, as rereadDrive does.
void Form12::resetCounters() {
    selectedCount_ = 0;
    Label1->setCaption(QStringLiteral("0 files selected"));
    Label2->setCaption(QStringLiteral("0 bytes selected"));
}

void Form12::showFreeSpace() { Label3->setCaption(core::DriveFreeText(Drive1->drive())); }

// Counts from scratch instead of adding and subtracting, so an extra call does no harm. Two
// selected files of 600 and 500 bytes give a total of 1100, shown as "1.10 kb selected" and "2
// files selected".
void Form12::updateTotals() {
    // The sizes come with the listing while the directory is as it was read: no file is asked
    // again. Once it has changed, each selected file is asked, and one that has gone counts 0.
    // A total is 64 bits wide.
    const bool listed = File1->unchangedOnDisk();
    std::int64_t total = 0;
    int count = 0;
    const int n = File1->listCount();
    for (int i = 0; i < n; ++i)
        if (File1->isSelected(i)) {
            total += listed ? File1->fileSize(i)
                            : std::max<std::int64_t>(0, plat::fileLength(controls::nameBytes(File1->fullPath(i))));
            // A selected file that has gone from the disk still counts as a file, although it adds
            // no bytes.
            ++count;
        }
    selectedCount_ = count;
    Label2->setCaption(SelectedSizeText(total));
    Label1->setCaption(QString::number(count) + QStringLiteral(" files selected"));
}

// The counters are reset after the selection is cleared, so they end at zero whatever updateTotals
// wrote through selectionChanged in between.
void Form12::rereadDrive() {
    browser_->refresh();
    File1->setAllSelected(false);
    resetCounters();
    showFreeSpace();
}

void Form12::runClicked() {
    const int i = File1->listIndex();
    if (i < 0) {
        plat::MsgBox(QStringLiteral("No file selected."), 48, QStringLiteral(""));
        return;
    }
    const QString program = core::WithBackslash(Dir1->path()) + File1->hostName(i);
    // The program is started without waiting for its end, so the message tells of a failed start,
    // not of how the program ended.
    if (!core::StartWithoutWaiting(ProgramCommandLine(program), plat::ShowState::Maximized))
        plat::MsgBox(QStringLiteral("No executable file."), 0);
}

// The search begins at the drive and directory shown here; the call returns once the dialog has
// been closed.
void Form12::searchClicked() {
    controls::instance<Form43>()->openFrom(this, Drive1->drive(), Dir1->path());
}

// Serves the button, F7 and a double click. An archive goes to the ZIP viewer, any other file to
// the dialog that offers a choice of program.
void Form12::viewClicked() {
    const int i = File1->listIndex();
    if (i < 0) {
        plat::MsgBox(QStringLiteral("No file selected."), 48, QStringLiteral(""));
        return;
    }
    // The name as the disk stores it: of two files that differ only in case, the one picked.
    const QString name = File1->hostName(i);
    if (File1->list(i).endsWith(QLatin1String("zip"))) {
        ViewZipRequest r;
        r.caller = this;
        r.viewCaller = 1;
        r.archiveDir = core::WithBackslash(Dir1->path());
        r.archiveName = name;
        r.listedBy = core::ListedBy::FileManager;
        FileManagerHost* host = host_;
        // The password is fetched when the viewer calls this, not when the request is filled in.
        // The lambda holds a copy of the host pointer, so the host must outlive the request.
        r.password = [host] { return host ? host->viewPassword() : QString(); };
        ViewZipFile(r);
        return;
    }
    controls::instance<Form39>()->openFor(this, core::WithBackslash(Dir1->path()) + name);
}

namespace {

// The dialog is a shared instance, so the file list is handed over and the previous pattern
// cleared at each opening.
void openPatternDialog(selection::SelectFilesForm* d, Form12* fm) {
    d->setFileList(fm->File1);
    d->Text1->clear();
    d->showFrom(fm);
    d->Text1->setFocus();
}

}  // namespace

void Form12::plusClicked() { openPatternDialog(controls::instance<FileManagerSelect>(), this); }

void Form12::minusClicked() { openPatternDialog(controls::instance<FileManagerUnselect>(), this); }

void Form12::exitFileManager() {
    // Several ways of leaving end here, and hiding the window or calling the host could lead back
    // in; a nested call returns at once, so the steps run once per exit.
    if (exiting_) return;
    exiting_ = true;
    if (host_) host_->refreshPanelLists();
    hide();   // the form base enables the main window and gives it the focus
    // If the pattern differs, this also filters File1 again through textChanged; the window is
    // already hidden, so the list is not seen changing.
    Text1->setText(QStringLiteral("*.*"));
    if (host_) host_->resetSelectionCounter();
    exiting_ = false;
}

}  // namespace filemgr
