// The help line: the mouse entering a control shows its text, moving over a frame or a
// background panel clears it, and drive lists, labels, the "Restore:" frame and the archiver
// options leave it alone.
#include <QEnterEvent>
#include <QMouseEvent>

#include "form1_fixture.h"

namespace form1test {
namespace {

// Sends made-up mouse events straight to the main window's widgets and reads the caption of f->hl
// after each. enter() and move() stand for the two kinds of mouse report, and line() returns what
// the help line shows afterwards. The table and loop tests first set the caption to "before", so
// three outcomes can be told apart: a new text, an empty line, or no change. SetUp() must have
// started the window before a test takes widget pointers from f.
class HelpLineTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        startWithSettings();
    }
    // The mouse entering a widget, as the window system reports it.
    static void enter(QWidget* w) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        // sendEvent() delivers at once and returns after handling, so line() can be read on the
        // next statement without running an event loop. The event may live on the stack, as
        // sendEvent() does not take ownership.
        QCoreApplication::sendEvent(w, &e);
    }
    // The mouse moving over a widget at a point.
    static void move(QWidget* w, QPoint at) {
        // Takes the point in the widget's own coordinates and derives the global one from it, so
        // the two agree. No button is held, which makes this a plain hover and not a drag.
        QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    QString line() const { return f->hl->caption(); }
};

TEST_F(HelpLineTest, ControlsShowTheirTexts) {
    struct Case {
        QWidget* control;
        const char* text;
    };
    // Texts are compared exactly, spelling and the leading space included: Check3D7 expects "wich"
    // where Check3D10 expects "which". A change to a text in the program has to be made here too.
    const Case cases[] = {
        {f->Option3D4, "Backup files"},
        {f->Option3D5, "Restore files from archive"},
        {f->Command9, "Start Tolvane file manager"},
        {f->hl, " Hey! This is the help bar!!! To disable goto configuration"},
        {f->Check3D1, "Backup on multiple disks if needed"},
        {f->Check3D11, "Store subdirectory info (needed for restoring with original subdirectories)"},
        {f->Check3D12, "Backup multiple files spread around the hard disk"},
        {f->Check3D13, "Backup only newer or changed files"},
        {f->Check3D14, "Add ZIP comment to ZIP file"},
        {f->Check3D2, "Delete files after they have been backuped"},
        {f->Check3D3, "Also backup subdirectories"},
        {f->Check3D4, "Format the disks used for backup"},
        {f->Check3D5, "Checks backup for errors (Slows down the backup prosses a bit)"},
        {f->Command11, "Backup all files in current directory"},
        {f->Command17, "Unselect files with the same extensions"},
        {f->Command18, "Select more files, spread around on the hard disk"},
        {f->Command19, "Select files with the same extensions"},
        {f->Command2, "Advanced options (password, temporary files and delete files inside an archive...)"},
        {f->Command4, "Start the backup prosses"},
        {f->Command5, "Set destination directory = source directory"},
        {f->Dir1, "Source directory for the files to be backed up"},
        {f->Dir2, "The directory where the archive file is placed"},
        {f->File1, "Select file to back up"},
        {f->File2, "Archives in this directory"},
        {f->Text1, "Filespecification for the file(s) to be backed up"},
        {f->Text2, "Name of the archive"},
        {f->Check3D7, "Restore only newer files or files wich not exists on the destination directory"},
        {f->Check3D6, "Restore the archive file with its original subdirectories"},
        {f->Check3D15, "Overwrite existing files in destination directory"},
        {f->Command16, "Set destination directory = source directory"},
        {f->Command1, "Start restoring PARTS of the archive file to the destination directory"},
        {f->Command6, "Start restoring the WHOLE archive file to the destination directory"},
        {f->Command8, "Advanced options like password, sort by..."},
        {f->Dir4, "Select the directory where the ZIP archive file is placed"},
        {f->Dir3, "The destination directory for the restored files"},
        {f->File4, "Select archive file for restoring"},
        {f->File3, "Files in the destination directory"},
        {f->Text4, "Archive filename to be restored"},
        {f->Check3D10, "Restore only newer files or files which not exists on the destination directory"},
        {f->Check3D8, "Restore the archive file with its original subdirectories"},
        {f->Command12, "Set destination directory = source directory"},
        {f->Command13, "Start restoring the selected ARJ file to the destination directory"},
        {f->Command14, "Advanced option like password"},
        {f->Dir8, "Select the directory where the ARJ archive file is placed"},
        {f->Dir7, "The destination directory for the restored files"},
        {f->File8, "Select ARJ archive file for restoring"},
        {f->File7, "Files in the destination directory"},
        {f->Text5, "Name of the ARJ archive file to be restored"},
        {f->Check3D9, "Restore the LHA file with its original subdirectories"},
        {f->Command15, "Set destination directory = source directory"},
        {f->Command7, "Start restoring the selected archive file to the destination direectory"},
        {f->Dir5, "Select the directory where the LZH (LHA) archive file is placed"},
        {f->Dir6, "The destination directory for the restored files"},
        {f->File5, "Select the LZH (LHA) archive file for restoring"},
        {f->File6, "Files in the destination directory"},
        {f->Text3, "LZH (LHA) file to be restored"},
    };
    for (const Case& c : cases) {
        // Without this reset, a control that sets nothing could pass on the text left by the one
        // before it; now it leaves "before" and fails.
        f->hl->setCaption(QStringLiteral("before"));
        enter(c.control);
        EXPECT_EQ(line(), QString::fromUtf8(c.text)) << c.control->objectName().toStdString();
    }
}

TEST_F(HelpLineTest, MultipleFilesChangesTwoTexts) {
    // With this box set, File1 goes from "Select file to back up" to "Select files to back up",
    // and Text1 changes its text as well. The table test covers the wording with the box as it is
    // at start-up.
    f->Check3D12->setValue(1);
    enter(f->File1);
    EXPECT_EQ(line(), QStringLiteral("Select files to back up"));
    enter(f->Text1);
    EXPECT_EQ(line(), QStringLiteral("Filespecification for more files to back up"));
}

TEST_F(HelpLineTest, PartsOfAControlCountAsTheControl) {
    // A list's rows are drawn in its viewport; the mouse there is over the list.
    enter(f->Dir2->viewport());
    EXPECT_EQ(line(), QStringLiteral("The directory where the archive file is placed"));
}

TEST_F(HelpLineTest, FramesAndBackgroundPanelsClearTheLine) {
    // The element type is spelled out because the members are pointers to different classes, from
    // which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{f->Frame3D1, f->Frame3D2, f->Frame3D3,
                                                      f->Frame3D5, f->Panel3D1, f->Panel3D2,
                                                      f->Panel3D4, f->Panel3D5, f->Panel3D6,
                                                      f->Panel3D7}) {
        // Needed on each pass: after the first widget the line is empty, and a later one that
        // clears nothing would pass unnoticed.
        f->hl->setCaption(QStringLiteral("before"));
        // For a widget 100 pixels high this is the point (1, 98), just inside the lower left
        // corner.
        move(w, QPoint(1, w->height() - 2));   // a corner, away from the controls inside
        // QString() is a null string, but it compares equal to an empty one, so either kind of
        // empty caption passes.
        EXPECT_EQ(line(), QString()) << w->objectName().toStdString();
    }
}

TEST_F(HelpLineTest, DriveListsLabelsAndArchiverOptionsLeaveTheLine) {
    // These widgets get the enter event, the same one that makes the table's controls show a text;
    // here the line has to stay as it was.
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->Drive1, f->Drive2, f->Drive3, f->Drive8, f->Frame3D4, f->Option3D1, f->Option3D2,
             f->Option3D3, f->Label1, f->Label4, f->Label11, f->SourceCaption[0],
             f->DestinationCaption[3], f->Image2}) {
        f->hl->setCaption(QStringLiteral("before"));
        enter(w);
        EXPECT_EQ(line(), QStringLiteral("before")) << w->objectName().toStdString();
    }
    // The mouse moving over the backup frame, but on its drive list: the drive list's (none).
    f->hl->setCaption(QStringLiteral("before"));
    // The event goes to the frame itself, which cleared the line at its corner in the test above.
    // Only the point differs, so the handling has to look at what lies under the mouse. geometry()
    // is given in the coordinates of the parent widget.
    move(f->Frame3D1, f->Drive1->geometry().center());
    EXPECT_EQ(line(), QStringLiteral("before"));
}

}  // namespace
}  // namespace form1test
