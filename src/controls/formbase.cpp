/*
 * Places, frames and shows the program's windows, and keeps the window that opened a form disabled
 * until that form is gone. showFrom() stores the opener and disables it; hideEvent() and the
 * destructor both end in releaseOpener(), which hands control back. The frame chosen by setFrame()
 * also decides later behaviour: changeEvent() reads the minimise flag to undo a minimising the
 * frame does not offer, and setTwipsSize() keeps a fixed size fixed. A separate list of weak
 * pointers records the loaded forms for unloadAll().
 */
#include "formbase.h"

#include <QEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <vector>

#include "basic.h"
#include "platform/screen.h"

namespace controls {

void setTwipsGeometry(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void centerWidget(QWidget* w) {
    // The frame is counted in because move() places the outer frame, not the area inside it: on a
    // screen 1920 pixels wide an 800 pixel frame goes to left 560.
    const QSize size = w->frameGeometry().size();
    const int left = (plat::screenWidthPixels() - size.width()) / 2;
    const int top = (plat::screenHeightPixels() - size.height()) / 2;
    w->move(left, top);
}

namespace {

void setFlagsKeepingVisible(QWidget* w, Qt::WindowFlags flags) {
    const bool visible = w->isVisible();
    w->setWindowFlags(flags);
    if (visible) w->show();   // changing the flags hides a window
}

}  // namespace

namespace {

Qt::WindowFlags frameFlags(Frame frame) {
    const Qt::WindowFlags titled = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint;
    switch (frame) {
    case Frame::Close: return Qt::Dialog | titled | Qt::WindowCloseButtonHint;
    case Frame::NoButtons: return Qt::Dialog | titled;
    case Frame::MinimiseAndClose:
        return Qt::Window | titled | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    case Frame::None: return Qt::Dialog | Qt::FramelessWindowHint;
    }
    return Qt::Dialog | titled;
}

}  // namespace

void setFrame(QWidget* w, Frame frame) {
    setFlagsKeepingVisible(w, frameFlags(frame));
    // Equal minimum and maximum sizes are what setTwipsSize() takes as the sign of a fixed form.
    w->setFixedSize(w->size());
}

void trimSystemMenu(QWidget* w) { setFrame(w, Frame::Close); }

void removeCloseButton(QWidget* w) { setFrame(w, Frame::NoButtons); }

namespace {

class MouseOverFilter : public QObject {
public:
    MouseOverFilter(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) fn_();
        return false;
    }

private:
    std::function<void()> fn_;
};

}  // namespace

void onMouseOver(QWidget* w, std::function<void()> fn) {
    // The filter is a child of w and is destroyed with it. Children added to w after this call are
    // not watched.
    auto* filter = new MouseOverFilter(w, std::move(fn));
    w->setMouseTracking(true);
    w->installEventFilter(filter);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(filter);
    }
}

// ---- Form ------------------------------------------------------------------------------

Form::Form(QWidget* parent) : QDialog(parent, Qt::Window) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    body_ = new QWidget(this);
    layout_->addWidget(body_);
    setSizeGripEnabled(false);
    resize(320, 240);   // 4800 x 3600 twips until the window sets its own size
}

// Covers a form destroyed while still shown; its opener would otherwise stay disabled.
Form::~Form() { releaseOpener(); }

QMenuBar* Form::menuBar() {
    if (!menuBar_) {
        menuBar_ = new QMenuBar(this);
        layout_->setMenuBar(menuBar_);
    }
    return menuBar_;
}

void Form::setTwipsSize(int width, int height) {
    twipsWidth_ = width;
    twipsHeight_ = height;
    const QSize s(twipsToPixels(width), twipsToPixels(height));
    if (minimumSize() == maximumSize()) setFixedSize(s);   // a fixed-size (trimmed) form stays fixed
    else resize(s);
}

// Whole pixels lose up to 14 twips, so the value set is returned as long as the width still
// matches it: 7780 set gives 518 pixels and reads back as 7780; resized to 520 pixels it reads
// 7800.
int Form::twipsWidth() const {
    return twipsWidth_ && width() == twipsToPixels(twipsWidth_) ? twipsWidth_ : pixelsToTwips(width());
}

int Form::twipsHeight() const {
    return twipsHeight_ && height() == twipsToPixels(twipsHeight_) ? twipsHeight_
                                                                   : pixelsToTwips(height());
}

void Form::showFrom(QWidget* opener) {
    // An opener already waiting is kept; a second showFrom() only brings the form forward.
    if (opener && opener->window() != this && !opener_) {
        opener_ = opener->window();
        opener_->setEnabled(false);
        keepAbove(opener_);
    }
    if (isMinimized()) restoreNormal();
    show();
    raise();
    activateWindow();
}

void Form::keepAbove(QWidget* owner) {
    // The desktop learns the owner as the window is shown, and only for dialog windows (the
    // main window stays a window of its own).
    winId();
    // winId() has forced the native window into being; without it windowHandle() could still be
    // null.
    QWindow* wh = windowHandle();
    QWindow* ownerWindow = owner ? owner->window()->windowHandle() : nullptr;
    if (wh && ownerWindow) wh->setTransientParent(ownerWindow);
}

int Form::showModal(QWidget* opener) {
    if (opener) keepAbove(opener);
    setWindowModality(Qt::ApplicationModal);
    const int result = exec();
    setWindowModality(Qt::NonModal);
    return result;
}

void Form::restoreNormal() {
    // Only the minimised bit is cleared, so a maximised form comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
}

bool Form::event(QEvent* e) {
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) emit activated();
    return handled;
}

void Form::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !isMinimized()) return;
    if (windowFlags() & Qt::WindowMinimizeButtonHint) return;
    // Some desktops minimise any window from its title bar, whatever the window asks for.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized()) restoreNormal();
    });
}

void Form::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    // A spontaneous hide is the desktop minimising the window; the form is still open.
    if (!e->spontaneous()) releaseOpener();
}

void Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        for (CommandButton* b : findChildren<CommandButton*>())
            if (b->isCancel() && b->isVisible() && b->isEnabled()) {
                b->click();
                return;
            }
        e->accept();   // Esc alone does not close a form
        return;
    }
    QDialog::keyPressEvent(e);
}

void Form::releaseOpener() {
    if (!opener_) return;
    QWidget* o = opener_;
    // Cleared before the opener is touched, so a repeated call, such as the destructor's after a
    // hide, finds nothing to do.
    opener_ = nullptr;
    o->setEnabled(true);
    if (o->isVisible()) {
        o->raise();
        o->activateWindow();
        if (QWidget* f = o->focusWidget()) f->setFocus(Qt::ActiveWindowFocusReason);
        else o->setFocus(Qt::ActiveWindowFocusReason);
    }
}

namespace {

std::vector<QPointer<QWidget>>& loadedForms() {
    static std::vector<QPointer<QWidget>> forms;
    return forms;
}

}  // namespace

void rememberLoaded(QWidget* form) { loadedForms().emplace_back(form); }

void unloadAll() {
    std::vector<QPointer<QWidget>> forms;
    // The list is emptied before anything is deleted, so a form noted during the deletions goes
    // into a fresh list. Forms already destroyed elsewhere have left null pointers, and deleting
    // those does nothing.
    forms.swap(loadedForms());
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) delete it->data();
}

}  // namespace controls
