// The help line: the mouse entering a control shows its text, moving over a frame or a
// background panel clears it, and drive lists, labels, the "Restore:" frame and the archiver
// options leave it alone.
#include <QEnterEvent>
#include <QMouseEvent>

#include "main_window_fixture.h"

namespace mainwindowtest {
namespace {

// Checks the help line by sending mouse events directly to widgets of the main window and reading
// helpLine()'s caption afterwards. Widgets are reached in three ways: through backupPanel(),
// through restorePanel() with the panel wanted, or by object name with control<>() for those on
// the window itself. The restore panels share member names, so one member is tested once per panel
// with that panel's own wording. The tests with a loop put "before" into the line first, which
// separates a new text, a cleared line and an untouched one.
class HelpLineTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        // Sets f, so it has to come before any test body that takes widgets from the window. The
        // default settings are enough here, since no test in this class depends on a particular
        // value.
        startWithSettings();
    }
    // The mouse entering a widget, as the window system reports it.
    static void enter(QWidget* w) {
        // Local, scene and global positions are all given as (2, 2); the tests that use enter()
        // choose the widget by the receiver, not by these coordinates.
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        // Delivered synchronously and straight to w, so w need not be under the real pointer, and
        // the caption is up to date when this returns.
        QCoreApplication::sendEvent(w, &e);
    }
    // The mouse moving over a widget at a point.
    static void move(QWidget* w, QPoint at) {
        // Here the position matters, unlike in enter(): the same widget can give different results
        // at different points. The global position is computed from the local one to keep the two
        // consistent, and no button is down.
        QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    QString line() const { return f->helpLine()->caption(); }
};

TEST_F(HelpLineTest, ControlsShowTheirTexts) {
    // The pointers are borrowed from the window, which must outlive the table. The designated
    // initializers below have to keep this order, control before text.
    struct Case {
        QWidget* control;
        const char* text;
    };
    // The rows differ by panel: overwrite and parts are tested for Zip alone, and Lha has no row
    // for onlyNewer or advanced. Expected texts are matched character for character, with their
    // spelling, so onlyNewer ends in a different wording for Zip ("wich") than for Arj ("which").
    // When a text is changed in the program, its row has to follow.
    const Case cases[] = {
        {.control = control<controls::Option3D>(f, "Option3D4"), .text = "Backup files"},
        {.control = control<controls::Option3D>(f, "Option3D5"),
         .text = "Restore files from archive"},
        {.control = control<controls::CommandButton>(f, "Command9"),
         .text = "Start Tolvane file manager"},
        {.control = f->helpLine(),
         .text = " Hey! This is the help bar!!! To disable goto configuration"},
        {.control = f->backupPanel()->Check3D1, .text = "Backup on multiple disks if needed"},
        {.control = f->backupPanel()->Check3D11,
         .text = "Store subdirectory info (needed for restoring with original subdirectories)"},
        {.control = f->backupPanel()->Check3D12,
         .text = "Backup multiple files spread around the hard disk"},
        {.control = f->backupPanel()->Check3D13, .text = "Backup only newer or changed files"},
        {.control = f->backupPanel()->Check3D14, .text = "Add ZIP comment to ZIP file"},
        {.control = f->backupPanel()->Check3D2,
         .text = "Delete files after they have been backuped"},
        {.control = f->backupPanel()->Check3D3, .text = "Also backup subdirectories"},
        {.control = f->backupPanel()->Check3D4, .text = "Format the disks used for backup"},
        {.control = f->backupPanel()->Check3D5,
         .text = "Checks backup for errors (Slows down the backup prosses a bit)"},
        {.control = f->backupPanel()->Command11, .text = "Backup all files in current directory"},
        {.control = f->backupPanel()->Command17, .text = "Unselect files with the same extensions"},
        {.control = f->backupPanel()->Command18,
         .text = "Select more files, spread around on the hard disk"},
        {.control = f->backupPanel()->Command19, .text = "Select files with the same extensions"},
        {.control = f->backupPanel()->Command2,
         .text = "Advanced options (password, temporary files and delete files inside an archive...)"},
        {.control = f->backupPanel()->Command4, .text = "Start the backup prosses"},
        {.control = f->backupPanel()->Command5,
         .text = "Set destination directory = source directory"},
        {.control = f->backupPanel()->Dir1,
         .text = "Source directory for the files to be backed up"},
        {.control = f->backupPanel()->Dir2,
         .text = "The directory where the archive file is placed"},
        {.control = f->backupPanel()->File1, .text = "Select file to back up"},
        {.control = f->backupPanel()->File2, .text = "Archives in this directory"},
        {.control = f->backupPanel()->Text1,
         .text = "Filespecification for the file(s) to be backed up"},
        {.control = f->backupPanel()->Text2, .text = "Name of the archive"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->onlyNewer,
         .text = "Restore only newer files or files wich not exists on the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->toSubdirs,
         .text = "Restore the archive file with its original subdirectories"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->overwrite,
         .text = "Overwrite existing files in destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->transfer,
         .text = "Set destination directory = source directory"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->parts,
         .text = "Start restoring PARTS of the archive file to the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->execute,
         .text = "Start restoring the WHOLE archive file to the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->advanced,
         .text = "Advanced options like password, sort by..."},
        {.control = f->restorePanel(mainwin::Panel::Zip)->source.dir,
         .text = "Select the directory where the ZIP archive file is placed"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->destination.dir,
         .text = "The destination directory for the restored files"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->source.file,
         .text = "Select archive file for restoring"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->destination.file,
         .text = "Files in the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Zip)->nameField,
         .text = "Archive filename to be restored"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->onlyNewer,
         .text = "Restore only newer files or files which not exists on the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->toSubdirs,
         .text = "Restore the archive file with its original subdirectories"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->transfer,
         .text = "Set destination directory = source directory"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->execute,
         .text = "Start restoring the selected ARJ file to the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->advanced,
         .text = "Advanced option like password"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->source.dir,
         .text = "Select the directory where the ARJ archive file is placed"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->destination.dir,
         .text = "The destination directory for the restored files"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->source.file,
         .text = "Select ARJ archive file for restoring"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->destination.file,
         .text = "Files in the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Arj)->nameField,
         .text = "Name of the ARJ archive file to be restored"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->toSubdirs,
         .text = "Restore the LHA file with its original subdirectories"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->transfer,
         .text = "Set destination directory = source directory"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->execute,
         .text = "Start restoring the selected archive file to the destination direectory"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->source.dir,
         .text = "Select the directory where the LZH (LHA) archive file is placed"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->destination.dir,
         .text = "The destination directory for the restored files"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->source.file,
         .text = "Select the LZH (LHA) archive file for restoring"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->destination.file,
         .text = "Files in the destination directory"},
        {.control = f->restorePanel(mainwin::Panel::Lha)->nameField,
         .text = "LZH (LHA) file to be restored"},
    };
    for (const Case& c : cases) {
        // Several rows expect the same text, such as destination.file of the three restore panels.
        // Starting from "before" makes sure the text was set by this control and not left from
        // another.
        f->helpLine()->setCaption(QStringLiteral("before"));
        enter(c.control);
        // EXPECT_ lets the loop go on after a mismatch, so one run reports all wrong rows; the
        // object name tells which control each belongs to.
        EXPECT_EQ(line(), QString::fromUtf8(c.text)) << c.control->objectName().toStdString();
    }
}

TEST_F(HelpLineTest, MultipleFilesChangesTwoTexts) {
    // Changes the wording for two controls: File1 says "files" instead of "file", and Text1 speaks
    // of "more files". SetUp() runs anew for each test, so the table test starts without this
    // change.
    f->backupPanel()->Check3D12->setValue(1);
    enter(f->backupPanel()->File1);
    EXPECT_EQ(line(), QStringLiteral("Select files to back up"));
    // Entered straight after File1 with no reset between, as the two expected texts differ and a
    // stale one would fail.
    enter(f->backupPanel()->Text1);
    EXPECT_EQ(line(), QStringLiteral("Filespecification for more files to back up"));
}

// The viewport is a child widget of the list and receives the event in its place. It has no row in
// the table, so the text has to be found through the list it belongs to.
TEST_F(HelpLineTest, PartsOfAControlCountAsTheControl) {
    // A list's rows are drawn in its viewport; the mouse there is over the list.
    enter(f->backupPanel()->Dir2->viewport());
    EXPECT_EQ(line(), QStringLiteral("The directory where the archive file is placed"));
}

TEST_F(HelpLineTest, FramesAndBackgroundPanelsClearTheLine) {
    // Holds the backup panel and the three restore panels themselves, then the panels lying inside
    // them. The list type is written out since the pointers are of different classes and would not
    // deduce to one type.
    for (QWidget* w : std::initializer_list<QWidget*>{f->backupPanel(), f->restorePanel(mainwin::Panel::Zip), f->restorePanel(mainwin::Panel::Lha),
                                                      f->restorePanel(mainwin::Panel::Arj), f->backupPanel()->Panel3D1, f->restorePanel(mainwin::Panel::Zip)->options,
                                                      f->restorePanel(mainwin::Panel::Arj)->options, f->restorePanel(mainwin::Panel::Lha)->options, f->backupPanel()->Panel3D6,
                                                      f->backupPanel()->Panel3D7}) {
        // Has to be repeated for each widget, or all after the first would start with an already
        // empty line and prove nothing.
        f->helpLine()->setCaption(QStringLiteral("before"));
        // With a height of 200 the point is (1, 198): one pixel in from the left edge and on the
        // last row but one.
        move(w, QPoint(1, w->height() - 2));   // a corner, away from the controls inside
        // A null QString equals an empty one, so this asks for no text at all, however the caption
        // was emptied.
        EXPECT_EQ(line(), QString()) << w->objectName().toStdString();
    }
}

TEST_F(HelpLineTest, DriveListsLabelsAndArchiverOptionsLeaveTheLine) {
    // A sample from both kinds of panel and from the window, not a full list: for instance the
    // destination drive is taken from Zip and the source drive from Arj.
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->backupPanel()->Drive1, f->backupPanel()->Drive2, f->restorePanel(mainwin::Panel::Zip)->destination.drive, f->restorePanel(mainwin::Panel::Arj)->source.drive, control<controls::Frame3D>(f, "Frame3D4"), control<controls::Option3D>(f, "Option3D1"), control<controls::Option3D>(f, "Option3D2"),
             control<controls::Option3D>(f, "Option3D3"), f->backupPanel()->Label1, f->restorePanel(mainwin::Panel::Zip)->freeSpace, f->backupPanel()->Label11, f->backupPanel()->source.caption,
             f->restorePanel(mainwin::Panel::Arj)->destination.caption, control<controls::Picture>(f, "Image2")}) {
        // Keeps the widgets independent: if one of them did change the line, the next would still
        // start from "before" and not fail along with it.
        f->helpLine()->setCaption(QStringLiteral("before"));
        enter(w);
        EXPECT_EQ(line(), QStringLiteral("before")) << w->objectName().toStdString();
    }
    // The mouse moving over the backup frame, but on its drive list: the drive list's (none).
    f->helpLine()->setCaption(QStringLiteral("before"));
    // Sent to the backup panel, not to Drive1. The same widget clears the line when the point is
    // in its corner, so the result here depends on the child found at the point. geometry() is
    // relative to the parent widget, while move() reads the point in the coordinates of the widget
    // it is given.
    move(f->backupPanel(), f->backupPanel()->Drive1->geometry().center());
    // The drive list has no text of its own, and neither clears the line nor lets the panel behind
    // it do so.
    EXPECT_EQ(line(), QStringLiteral("before"));
}

}  // namespace
}  // namespace mainwindowtest
