#include "basic.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace controls {

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);   // a caption wider than the label wraps, top-left as the classic label
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

CommandButton::CommandButton(QWidget* parent) : CommandButton(QString(), parent) {}

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // A dialog would otherwise make the first such button its default as it is shown, and a
    // focused one the default while it has the focus.
    setAutoDefault(false);
}

void CommandButton::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !(e->modifiers() & ~Qt::KeypadModifier)) {
        e->accept();
        if (isEnabled()) click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

Picture::Picture(QWidget* parent) : QLabel(parent) {}

Picture::Picture(const QPixmap& pixmap, QWidget* parent) : QLabel(parent) { setPicture(pixmap); }

void Picture::setPicture(const QPixmap& pixmap) { setPixmap(pixmap); }

void Picture::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    emit mousePressed();
}

void Picture::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    emit mouseReleased();
    if (click) emit clicked();
}

}  // namespace controls
