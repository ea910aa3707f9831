/*
 * Picks one text file by drive, directory, pattern or typed path and stores that path as the
 * session's comment file. A click in the file list only fills Text1, and confirming reads nothing
 * but Text1, so a typed path counts the same as a clicked one. Cancelling, or confirming with
 * Text1 empty, runs the callback handed in at construction instead of storing a path.
 */
#include "comment_file_dialog.h"

#include "archtools/jobs.h"
#include "controls/pathbrowser.h"
#include "core/shared.h"
#include "core/state.h"
#include "platform/msgbox.h"

namespace archtools {

Form44::Form44(std::function<void()> untickCommentBox) : untick_(std::move(untickCommentBox)) {
    setCaption(QStringLiteral("ZIP-comment text-file"));
    setTwipsSize(5820, 4500);
    QWidget* b = body();
    Text2 = new controls::TextBox(QStringLiteral("*.txt"), b);
    controls::setTwipsGeometry(Text2, 120, 120, 2535, 315);
    File1 = new controls::FileListBox(b);
    controls::setTwipsGeometry(File1, 120, 480, 2535, 2565);
    // Set directly because Text2 got its text before textChanged was connected, so patternChanged
    // does not run for the starting pattern.
    File1->setPattern(QStringLiteral("*.txt"));
    Drive1 = new controls::DriveListBox(b);
    controls::setTwipsGeometry(Drive1, 2880, 120, 2775, 315);
    Dir1 = new controls::DirListBox(b);
    controls::setTwipsGeometry(Dir1, 2880, 480, 2775, 2565);
    Label1 = new controls::Label(QStringLiteral("Path and filename:"), b);
    controls::setTwipsGeometry(Label1, 120, 3150, 3000, 255);
    Text1 = new controls::TextBox(b);
    controls::setTwipsGeometry(Text1, 120, 3450, 5535, 315);
    Command2 = new controls::CommandButton(QStringLiteral("&OK"), b);
    controls::setTwipsGeometry(Command2, 2880, 3900, 1335, 375);
    Command1 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    controls::setTwipsGeometry(Command1, 4320, 3900, 1335, 375);
    Command1->setCancel(true);

    connect(Text2, &QLineEdit::textChanged, this, &Form44::patternChanged);
    new controls::PathBrowser(Drive1, Dir1, File1);
    connect(File1, &controls::ListBase::clicked, this, &Form44::fileClicked);
    connect(File1, &controls::ListBase::doubleClicked, this, &Form44::fileDoubleClicked);
    connect(Text1, &controls::TextBox::focusIn, Text1, &QLineEdit::selectAll);
    connect(Command2, &QPushButton::clicked, this, &Form44::okClicked);
    connect(Command1, &QPushButton::clicked, this, &Form44::cancelClicked);
    // However it is closed, the dialog goes (the form base enables the main window again).
    connect(this, &controls::Form::closed, this, &QObject::deleteLater);

    controls::trimSystemMenu(this);
    controls::centerWidget(this);
    File1->setPath(Dir1->path());
    startInCommentDir();
}

Form44* Form44::open(QWidget* mainWindow, std::function<void()> untickCommentBox) {
    auto* f = new Form44(std::move(untickCommentBox));
    f->showFrom(mainWindow);
    return f;
}

void Form44::startInCommentDir() {
    const QString dir = core::G().settings.zipCommentDir;
    // For "c:\texts" this passes "c". An empty setting leaves the drive alone but still goes
    // through setPath below.
    if (!dir.isEmpty()) Drive1->setDrive(dir.left(1));
    if (!Dir1->setPath(dir))
        plat::MsgBox(QStringLiteral("Can not find ") + dir, 64);
}

void Form44::patternChanged() { File1->setPattern(Text2->text().toLower()); }

void Form44::fileClicked() {
    const int i = File1->listIndex();
    // With no current row Text1 keeps its text, and after a double click okClicked then works with
    // that.
    if (i < 0) return;
    // Directory "c:\texts" and file "note.txt" give "c:\texts\note.txt".
    Text1->setText(core::WithBackslash(File1->path()) + File1->hostName(i));
}

void Form44::fileDoubleClicked() {
    fileClicked();
    okClicked();
}

void Form44::okClicked() {
    if (Text1->text().isEmpty()) {
        plat::MsgBox(QStringLiteral("No comment file chosen."), 64);
        if (untick_) untick_();
    } else {
        core::G().session.commentFile = Text1->text();
    }
    // Both branches end here: an empty name closes the dialog too, and commentFile then keeps its
    // earlier value.
    hide();
}

void Form44::cancelClicked() {
    // The test matters because calling an empty std::function throws.
    if (untick_) untick_();
    hide();
}


}  // namespace archtools
