/*
 * Maps a start and length view of the selection onto QLineEdit, and reports Enter and focus
 * changes as signals of its own. Both selection setters end up in select() or setSelStart(), which
 * cut their arguments to the text. A focus gained by mouse is held in focusByMouse_ from
 * focusInEvent() until mouseReleaseEvent() reports it.
 */
#include "textbox.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <algorithm>

namespace controls {

TextBox::TextBox(QWidget* parent) : TextBox(QString(), parent) {}

TextBox::TextBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    connect(this, &QLineEdit::returnPressed, this, &TextBox::enterPressed);
}

int TextBox::selStart() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TextBox::setSelStart(int start) {
    deselect();
    setCursorPosition(std::clamp(start, 0, int(text().size())));
}

int TextBox::selLength() const { return hasSelectedText() ? selectionLength() : 0; }

void TextBox::setSelLength(int length) { select(selStart(), length); }

void TextBox::select(int start, int length) {
    start = std::clamp(start, 0, int(text().size()));
    // start is limited first, so the upper bound here cannot fall below 0. In a text of 5
    // characters, start 3 and length 10 give length 2.
    length = std::clamp(length, 0, int(text().size()) - start);
    if (length == 0) {
        setSelStart(start);
        return;
    }
    setSelection(start, length);
}

void TextBox::setPasswordChar(QChar c) {
    passwordChar_ = c;
    if (c.isNull()) {
        setEchoMode(QLineEdit::Normal);
        setStyleSheet(QString());
    } else {
        setEchoMode(QLineEdit::Password);
        // The style sheet property takes the character's code as a number, so "*" is written as
        // 42.
        setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(int(c.unicode())));
    }
}

void TextBox::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (e->reason() == Qt::MouseFocusReason) {
        focusByMouse_ = true;   // reported once the click has placed the cursor
        return;
    }
    emit focusIn();
}

void TextBox::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Losing the focus before the release drops the pending report.
    focusByMouse_ = false;
    emit focusOut();
}

void TextBox::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (focusByMouse_) {
        focusByMouse_ = false;
        if (!hasSelectedText()) emit focusIn();   // a drag that selected text keeps it
    }
}

}  // namespace controls
