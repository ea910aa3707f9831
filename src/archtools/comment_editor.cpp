/*
 * Builds and runs a plain-text editor window whose menu entries and toolbar pictures lead to the
 * same command methods. Each change to the text passes through textChanged, which clears `saved_`
 * and shows the star; a good save comes back from the dialog through savedAs, which undoes both.
 * Leaving goes through exitRoutine, which asks about unsaved text and then closes by way of
 * closeEditor. The `closing_` flag lets closeEvent tell that close from one that came from
 * outside. A closed window is treated as finished, and OpenCommentEditor resets it before showing
 * it again.
 */
#include "archtools/comment_editor.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTextDocumentFragment>

#include "archtools/comment_editor_files.h"
#include "controls/menu.h"
#include "core/shared.h"
#include "core/state.h"
#include "platform/msgbox.h"
#include "platform/screen.h"

namespace archtools {

namespace {

constexpr int kPictureSize = 24;   // pixels, each toolbar picture
constexpr int kToolbarTop = 4;

// What a toolbar picture shows on its face.
enum class Glyph { Exit, Save, Open, Cut, Copy, Paste };

// The shift moves the whole drawing, which makes a pressed picture seem to sink. There is room for
// it: the lowest shape, the sheet of Paste, ends at y = 9 + 12 = 21, so a shift of 1 brings it to
// 22, still inside the frame line at 23.
void drawGlyph(QPainter& p, Glyph g, int shift) {
    p.translate(shift, shift);
    p.setPen(QPen(Qt::black, 1));
    switch (g) {
    case Glyph::Exit:   // a door with an arrow out of it
        p.setBrush(QColor(128, 64, 0));
        p.drawRect(5, 4, 8, 15);
        p.setPen(QPen(Qt::darkGreen, 2));
        p.drawLine(11, 12, 19, 12);
        p.drawLine(16, 9, 19, 12);
        p.drawLine(16, 15, 19, 12);
        break;
    case Glyph::Save:   // a diskette
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(5, 4, 14, 15);
        p.setBrush(Qt::white);
        p.drawRect(8, 4, 8, 5);
        p.setBrush(Qt::lightGray);
        p.drawRect(8, 13, 8, 6);
        break;
    case Glyph::Open:   // a folder
        p.setBrush(QColor(255, 255, 0));
        p.drawRect(4, 8, 16, 10);
        p.drawRect(4, 6, 6, 2);
        break;
    case Glyph::Cut:    // scissors
        p.drawLine(8, 4, 15, 14);
        p.drawLine(16, 4, 9, 14);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(5, 14, 5, 5);
        p.drawEllipse(14, 14, 5, 5);
        break;
    case Glyph::Copy:   // two sheets
        p.setBrush(Qt::white);
        p.drawRect(4, 4, 10, 12);
        p.drawRect(10, 8, 10, 12);
        break;
    case Glyph::Paste:  // a clipboard with a sheet
        p.setBrush(QColor(128, 64, 0));
        p.drawRect(4, 5, 12, 15);
        p.setBrush(Qt::white);
        p.drawRect(10, 9, 10, 12);
        break;
    }
}

// The raised or the pressed face of a toolbar picture.
QPixmap toolbarFace(Glyph g, bool pressed) {
    QPixmap pm(kPictureSize, kPictureSize);
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    // Pressing swaps the two edge colours. Light at the top and left looks raised, dark there
    // looks pushed in.
    const QColor light = pressed ? QColor(128, 128, 128) : Qt::white;
    const QColor dark = pressed ? Qt::white : QColor(128, 128, 128);
    p.setPen(light);
    p.drawLine(0, 0, kPictureSize - 1, 0);
    p.drawLine(0, 0, 0, kPictureSize - 1);
    p.setPen(dark);
    p.drawLine(kPictureSize - 1, 1, kPictureSize - 1, kPictureSize - 1);
    p.drawLine(1, kPictureSize - 1, kPictureSize - 1, kPictureSize - 1);
    // Drawn last, because drawGlyph moves the painter's origin and changes its pen and brush.
    drawGlyph(p, g, pressed ? 1 : 0);
    return pm;
}

QPixmap decoration() {
    QPixmap pm(72, kPictureSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Sans Serif"));
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("ANSI"));
    return pm;
}

// "Courier", or the system's fixed-pitch font where there is no Courier.
QFont courier() {
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::TypeWriter);
    // QFontInfo describes the font the system really chose for the request, so this notices when
    // "Courier" was replaced by a proportional font.
    if (!QFontInfo(f).fixedPitch()) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return f;
}

}  // namespace

comment::comment() {
    setCaption(QStringLiteral("ANSI Editor"));
    // A window of its own that minimises and resizes; there is no close button, and a close
    // from the desktop goes through the exit routine (closeEvent).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    buildMenu();
    QWidget* b = body();
    buildToolbar();
    Label2 = new controls::Label(b);
    Label1 = new controls::Label(b);
    Label3 = new controls::Label(QStringLiteral("*"), b);
    controls::setTwipsGeometry(Label2, 60, 450, 3000, 255);
    Text1 = new QPlainTextEdit(b);
    Text1->setFont(courier());
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->move(controls::twipsToPixels(45), controls::twipsToPixels(720));

    connect(Text1, &QPlainTextEdit::textChanged, this, &comment::textChanged);
    // The text box has to exist before a size is set, since resizeEvent resizes it.
    setTwipsSize(9000, 6600);
    setMinimumSize(controls::twipsToPixels(4500), controls::twipsToPixels(2400));
    // Comes after textChanged is connected and the labels exist, because it uses them all and must
    // leave the editor marked as saved.
    startAfresh();
    centerForm();
}

void comment::buildMenu() {
    mnufile = controls::addMenu(menuBar(), QStringLiteral("&File"));
    mnuopen = controls::addEntry(mnufile, QStringLiteral("&Open"));
    mnusave = controls::addEntry(mnufile, QStringLiteral("&Save"));
    mnucut = controls::addEntry(mnufile, QStringLiteral("C&ut"));
    mnucopy = controls::addEntry(mnufile, QStringLiteral("&Copy"));
    mnupaste = controls::addEntry(mnufile, QStringLiteral("&Paste"));
    controls::addEntry(mnufile, QStringLiteral("-"));
    mnuquit = controls::addEntry(mnufile, QStringLiteral("&Quit"));
    connect(mnuopen, &QAction::triggered, this, &comment::openClicked);
    connect(mnusave, &QAction::triggered, this, &comment::saveClicked);
    connect(mnucut, &QAction::triggered, this, &comment::cutClicked);
    connect(mnucopy, &QAction::triggered, this, &comment::copyClicked);
    connect(mnupaste, &QAction::triggered, this, &comment::pasteClicked);
    connect(mnuquit, &QAction::triggered, this, &comment::exitRoutine);
}

// Makes one toolbar button out of two ready-drawn faces. Each place is 26 pixels wide, and all but
// the first are moved 10 further: index 0 starts at 4, index 1 at 4 + 26 + 10 = 40, index 5 at
// 144. `glyph` must be a value of Glyph, passed as an int because the header does not know that
// type.
controls::Picture* comment::toolbarPicture(int index, int glyph, std::function<void()> command) {
    const QPixmap up = toolbarFace(Glyph(glyph), false);
    const QPixmap down = toolbarFace(Glyph(glyph), true);
    auto* pic = new controls::Picture(up, body());
    // The exit picture stands apart from the five commands.
    pic->setGeometry(4 + index * (kPictureSize + 2) + (index > 0 ? 10 : 0), kToolbarTop, kPictureSize,
                     kPictureSize);
    // The faces are captured by value, so they live as long as the connections that swap them.
    connect(pic, &controls::Picture::mousePressed, pic, [pic, down] { pic->setPicture(down); });
    connect(pic, &controls::Picture::mouseReleased, pic, [pic, up] { pic->setPicture(up); });
    connect(pic, &controls::Picture::clicked, this, std::move(command));
    return pic;
}

void comment::buildToolbar() {
    Image2 = toolbarPicture(0, int(Glyph::Exit), [this] { exitRoutine(); });
    save = toolbarPicture(1, int(Glyph::Save), [this] { saveClicked(); });
    imgFileOpenButton = toolbarPicture(2, int(Glyph::Open), [this] { openClicked(); });
    imgCutButton = toolbarPicture(3, int(Glyph::Cut), [this] { cutClicked(); });
    imgCopyButton = toolbarPicture(4, int(Glyph::Copy), [this] { copyClicked(); });
    imgPasteButton = toolbarPicture(5, int(Glyph::Paste), [this] { pasteClicked(); });
    Command1 = new controls::CommandButton(QStringLiteral("Quit"), body());
    // Starts at 4 + 156 + 20 = 180, which leaves 12 pixels after the last picture, ending at 168.
    Command1->setGeometry(4 + 6 * (kPictureSize + 2) + 20, kToolbarTop, 60, kPictureSize);
    connect(Command1, &QPushButton::clicked, this, [this] { exitRoutine(); });
    Image3 = new controls::Picture(decoration(), body());
    Image3->resize(72, kPictureSize);
}

void comment::startAfresh() {
    // Cleared first: removing text can fire textChanged, which would mark the editor as unsaved
    // and show the star. The lines below then set the clean state.
    Text1->clear();
    saved_ = 1;
    exitAfterSave_ = 0;
    Label2->setCaption(core::WithBackslash(core::G().settings.zipCommentDir));
    Label1->setCaption(QStringLiteral("unnamed.txt"));
    placeFileNameLabel();
    Label3->hide();
    Text1->setFocus();
}

comment* OpenCommentEditor() {
    comment* e = controls::instance<comment>();
    if (e->isHidden()) {
        e->startAfresh();
        e->show();
    } else if (e->isMinimized()) {
        e->restoreNormal();
    }
    e->raise();
    e->activateWindow();
    return e;
}

void comment::textChanged() {
    // Typing, cutting, pasting and loading all arrive here, since each of them changes the
    // document.
    saved_ = 0;
    Label3->show();
}

// The file name follows the directory: it starts where the directory label ends.
void comment::placeFileNameLabel() {
    // The labels must have their final widths before the moves, as each position is worked out
    // from the label to its left. Call this again after changing either caption.
    Label2->adjustSize();
    Label1->adjustSize();
    Label1->move(Label2->x() + Label2->width(), Label2->y());
    Label3->adjustSize();
    Label3->move(Label1->x() + Label1->width() + 6, Label2->y());
}

void comment::resizeEvent(QResizeEvent* e) {
    controls::Form::resizeEvent(e);
    // The text box begins at 45 by 720 twips. Taking 100 off the width leaves 55 at the right; the
    // 1060 off the height covers the 720 above the text and 340 more.
    const int w = width() - controls::twipsToPixels(100);
    const int h = height() - controls::twipsToPixels(1060);
    if (w > 0 && h > 0) Text1->resize(w, h);   // a window too small keeps the last size
    if (Image3) Image3->move(width() - controls::twipsToPixels(400) - Image3->width(), kToolbarTop);
}

void comment::appendLines(const QStringList& lines) {
    // A cursor of its own puts the lines at the end of the document, wherever the user's cursor
    // stands.
    QTextCursor c(Text1->document());
    c.movePosition(QTextCursor::End);
    // The lines "a" and "b" are inserted as "a\nb\n". An empty list is treated apart, as joining
    // it would still add one line end.
    c.insertText(lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
}

void comment::savedAs(const QString& name) {
    Label1->setCaption(name);
    placeFileNameLabel();
    saved_ = 1;
    exitAfterSave_ = 1;
    Label3->hide();
}

void comment::openClicked() {
    Load2 dialog(this);
    dialog.showModal(this);
}

bool comment::runSaveDialog() {
    // Each call makes a new dialog, so the answer speaks of this dialog alone. It is read after
    // showModal returns and before the dialog is destroyed.
    Save2 dialog(this);
    dialog.showModal(this);
    return dialog.savedText();
}

void comment::saveClicked() { runSaveDialog(); }

// With nothing selected, cut and copy leave the clipboard as it is.
void comment::cutClicked() {
    QTextCursor c = Text1->textCursor();
    if (!c.hasSelection()) return;
    // Copied before it is removed, as the selection is gone afterwards. Going through the
    // fragment's toPlainText gives ordinary line ends, where QTextCursor::selectedText would give
    // Unicode paragraph separators.
    plat::setClipboardText(c.selection().toPlainText());
    c.removeSelectedText();
}

void comment::copyClicked() {
    const QTextCursor c = Text1->textCursor();
    if (c.hasSelection()) plat::setClipboardText(c.selection().toPlainText());
}

// textCursor returns a copy, but an edit through it changes the document itself.
void comment::pasteClicked() { Text1->textCursor().insertText(plat::clipboardText()); }

bool comment::exitRoutine() {
    // Saved text closes without a question. "No" falls through to the close with `saved_` still 0,
    // and the text is dropped when the editor next starts afresh.
    if (saved_ == 0) {
        const int answer =
            plat::MsgBox(QStringLiteral("Do you want to save?"), 35, QStringLiteral("Exit editor"));
        if (answer == plat::IDCANCEL) return false;
        // Closes only when this very dialog saved the text: an earlier save does not count,
        // and neither does the dialog's window frame.
        if (answer == plat::IDYES && !runSaveDialog()) return false;
    }
    closeEditor();
    return true;
}

void comment::closeEditor() {
    // close() calls closeEvent before it returns. Without the flag that event would be refused and
    // sent to exitRoutine again.
    closing_ = true;
    close();
    closing_ = false;
}

void comment::closeEvent(QCloseEvent* e) {
    if (closing_) {
        controls::Form::closeEvent(e);
        return;
    }
    // The desktop closing the window (Alt+F4): the exit routine decides.
    e->ignore();
    exitRoutine();
}

bool CommentEditorLetsShutDown() {
    // Asked first, so that shutting down does not create an editor merely to query it.
    if (!controls::isLoaded<comment>()) return true;
    comment* e = controls::instance<comment>();
    // The hidden test is needed beside isSaved: after the answer "No" the editor is closed but
    // `saved_` is still 0, and the user must not be asked a second time.
    if (e->isHidden() || e->isSaved()) return true;
    if (e->isMinimized()) e->restoreNormal();
    return e->exitRoutine();
}

}  // namespace archtools
