// The help line: the mouse entering a control shows its text, moving over a frame or a
// background panel clears it, and drive lists, labels, the "Restore:" frame and the archiver
// options leave it alone.
#include <QEnterEvent>
#include <QMouseEvent>

#include "main_window_fixture.h"

namespace mainwindowtest {
namespace {

class HelpLineTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        startWithSettings();
    }
    // The mouse entering a widget, as the window system reports it.
    static void enter(QWidget* w) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(w, &e);
    }
    // The mouse moving over a widget at a point.
    static void move(QWidget* w, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    QString line() const { return f->helpLine()->caption(); }
};

TEST_F(HelpLineTest, ControlsShowTheirTexts) {
    struct Case {
        QWidget* control;
        const char* text;
    };
    const Case cases[] = {
        {control<controls::Option3D>(f, "Option3D4"), "Backup files"},
        {control<controls::Option3D>(f, "Option3D5"), "Restore files from archive"},
        {control<controls::CommandButton>(f, "Command9"), "Start Tolvane file manager"},
        {f->helpLine(), " Hey! This is the help bar!!! To disable goto configuration"},
        {f->backupPanel()->Check3D1, "Backup on multiple disks if needed"},
        {f->backupPanel()->Check3D11, "Store subdirectory info (needed for restoring with original subdirectories)"},
        {f->backupPanel()->Check3D12, "Backup multiple files spread around the hard disk"},
        {f->backupPanel()->Check3D13, "Backup only newer or changed files"},
        {f->backupPanel()->Check3D14, "Add ZIP comment to ZIP file"},
        {f->backupPanel()->Check3D2, "Delete files after they have been backuped"},
        {f->backupPanel()->Check3D3, "Also backup subdirectories"},
        {f->backupPanel()->Check3D4, "Format the disks used for backup"},
        {f->backupPanel()->Check3D5, "Checks backup for errors (Slows down the backup prosses a bit)"},
        {f->backupPanel()->Command11, "Backup all files in current directory"},
        {f->backupPanel()->Command17, "Unselect files with the same extensions"},
        {f->backupPanel()->Command18, "Select more files, spread around on the hard disk"},
        {f->backupPanel()->Command19, "Select files with the same extensions"},
        {f->backupPanel()->Command2, "Advanced options (password, temporary files and delete files inside an archive...)"},
        {f->backupPanel()->Command4, "Start the backup prosses"},
        {f->backupPanel()->Command5, "Set destination directory = source directory"},
        {f->backupPanel()->Dir1, "Source directory for the files to be backed up"},
        {f->backupPanel()->Dir2, "The directory where the archive file is placed"},
        {f->backupPanel()->File1, "Select file to back up"},
        {f->backupPanel()->File2, "Archives in this directory"},
        {f->backupPanel()->Text1, "Filespecification for the file(s) to be backed up"},
        {f->backupPanel()->Text2, "Name of the archive"},
        {f->restorePanel(mainwin::Panel::Zip)->onlyNewer, "Restore only newer files or files wich not exists on the destination directory"},
        {f->restorePanel(mainwin::Panel::Zip)->toSubdirs, "Restore the archive file with its original subdirectories"},
        {f->restorePanel(mainwin::Panel::Zip)->overwrite, "Overwrite existing files in destination directory"},
        {f->restorePanel(mainwin::Panel::Zip)->transfer, "Set destination directory = source directory"},
        {f->restorePanel(mainwin::Panel::Zip)->parts, "Start restoring PARTS of the archive file to the destination directory"},
        {f->restorePanel(mainwin::Panel::Zip)->execute, "Start restoring the WHOLE archive file to the destination directory"},
        {f->restorePanel(mainwin::Panel::Zip)->advanced, "Advanced options like password, sort by..."},
        {f->restorePanel(mainwin::Panel::Zip)->source.dir, "Select the directory where the ZIP archive file is placed"},
        {f->restorePanel(mainwin::Panel::Zip)->destination.dir, "The destination directory for the restored files"},
        {f->restorePanel(mainwin::Panel::Zip)->source.file, "Select archive file for restoring"},
        {f->restorePanel(mainwin::Panel::Zip)->destination.file, "Files in the destination directory"},
        {f->restorePanel(mainwin::Panel::Zip)->nameField, "Archive filename to be restored"},
        {f->restorePanel(mainwin::Panel::Arj)->onlyNewer, "Restore only newer files or files which not exists on the destination directory"},
        {f->restorePanel(mainwin::Panel::Arj)->toSubdirs, "Restore the archive file with its original subdirectories"},
        {f->restorePanel(mainwin::Panel::Arj)->transfer, "Set destination directory = source directory"},
        {f->restorePanel(mainwin::Panel::Arj)->execute, "Start restoring the selected ARJ file to the destination directory"},
        {f->restorePanel(mainwin::Panel::Arj)->advanced, "Advanced option like password"},
        {f->restorePanel(mainwin::Panel::Arj)->source.dir, "Select the directory where the ARJ archive file is placed"},
        {f->restorePanel(mainwin::Panel::Arj)->destination.dir, "The destination directory for the restored files"},
        {f->restorePanel(mainwin::Panel::Arj)->source.file, "Select ARJ archive file for restoring"},
        {f->restorePanel(mainwin::Panel::Arj)->destination.file, "Files in the destination directory"},
        {f->restorePanel(mainwin::Panel::Arj)->nameField, "Name of the ARJ archive file to be restored"},
        {f->restorePanel(mainwin::Panel::Lha)->toSubdirs, "Restore the LHA file with its original subdirectories"},
        {f->restorePanel(mainwin::Panel::Lha)->transfer, "Set destination directory = source directory"},
        {f->restorePanel(mainwin::Panel::Lha)->execute, "Start restoring the selected archive file to the destination direectory"},
        {f->restorePanel(mainwin::Panel::Lha)->source.dir, "Select the directory where the LZH (LHA) archive file is placed"},
        {f->restorePanel(mainwin::Panel::Lha)->destination.dir, "The destination directory for the restored files"},
        {f->restorePanel(mainwin::Panel::Lha)->source.file, "Select the LZH (LHA) archive file for restoring"},
        {f->restorePanel(mainwin::Panel::Lha)->destination.file, "Files in the destination directory"},
        {f->restorePanel(mainwin::Panel::Lha)->nameField, "LZH (LHA) file to be restored"},
    };
    for (const Case& c : cases) {
        f->helpLine()->setCaption(QStringLiteral("before"));
        enter(c.control);
        EXPECT_EQ(line(), QString::fromUtf8(c.text)) << c.control->objectName().toStdString();
    }
}

TEST_F(HelpLineTest, MultipleFilesChangesTwoTexts) {
    f->backupPanel()->Check3D12->setValue(1);
    enter(f->backupPanel()->File1);
    EXPECT_EQ(line(), QStringLiteral("Select files to back up"));
    enter(f->backupPanel()->Text1);
    EXPECT_EQ(line(), QStringLiteral("Filespecification for more files to back up"));
}

TEST_F(HelpLineTest, PartsOfAControlCountAsTheControl) {
    // A list's rows are drawn in its viewport; the mouse there is over the list.
    enter(f->backupPanel()->Dir2->viewport());
    EXPECT_EQ(line(), QStringLiteral("The directory where the archive file is placed"));
}

TEST_F(HelpLineTest, FramesAndBackgroundPanelsClearTheLine) {
    for (QWidget* w : std::initializer_list<QWidget*>{f->backupPanel(), f->restorePanel(mainwin::Panel::Zip), f->restorePanel(mainwin::Panel::Lha),
                                                      f->restorePanel(mainwin::Panel::Arj), f->backupPanel()->Panel3D1, f->restorePanel(mainwin::Panel::Zip)->options,
                                                      f->restorePanel(mainwin::Panel::Arj)->options, f->restorePanel(mainwin::Panel::Lha)->options, f->backupPanel()->Panel3D6,
                                                      f->backupPanel()->Panel3D7}) {
        f->helpLine()->setCaption(QStringLiteral("before"));
        move(w, QPoint(1, w->height() - 2));   // a corner, away from the controls inside
        EXPECT_EQ(line(), QString()) << w->objectName().toStdString();
    }
}

TEST_F(HelpLineTest, DriveListsLabelsAndArchiverOptionsLeaveTheLine) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->backupPanel()->Drive1, f->backupPanel()->Drive2, f->restorePanel(mainwin::Panel::Zip)->destination.drive, f->restorePanel(mainwin::Panel::Arj)->source.drive, control<controls::Frame3D>(f, "Frame3D4"), control<controls::Option3D>(f, "Option3D1"), control<controls::Option3D>(f, "Option3D2"),
             control<controls::Option3D>(f, "Option3D3"), f->backupPanel()->Label1, f->restorePanel(mainwin::Panel::Zip)->freeSpace, f->backupPanel()->Label11, f->backupPanel()->source.caption,
             f->restorePanel(mainwin::Panel::Arj)->destination.caption, control<controls::Picture>(f, "Image2")}) {
        f->helpLine()->setCaption(QStringLiteral("before"));
        enter(w);
        EXPECT_EQ(line(), QStringLiteral("before")) << w->objectName().toStdString();
    }
    // The mouse moving over the backup frame, but on its drive list: the drive list's (none).
    f->helpLine()->setCaption(QStringLiteral("before"));
    move(f->backupPanel(), f->backupPanel()->Drive1->geometry().center());
    EXPECT_EQ(line(), QStringLiteral("before"));
}

}  // namespace
}  // namespace mainwindowtest
