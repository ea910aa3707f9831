#pragma once
// The form base: every window of the program is a Form.
//
// - Created on first use and afterwards only shown and hidden: controls::instance<Form12>()
//   makes the window the first time and hands back the same one afterwards;
//   controls::unload<Form12>() destroys it, so the next use builds it anew.
// - Sizes in twips, 15 twips to the pixel: setTwipsSize(7785, 7080). The size is the form's
//   own area (menu bar included, the desktop's frame not counted).
// - Controls go into body(): the area below the menu bar (the whole form when there is none).
// - The lifecycle, once for every window. A form is closed only by its own exit routine (which
//   hides it) or by a close request that it accepts (the window frame, Esc on a cancel button);
//   a hide by the desktop (a minimise) is never a close. closed() tells of each close.
// - showFrom(opener) disables the opener while the form is open; once the form is closed the
//   opener is enabled again (unless another form it opened is still open), activated and given
//   the focus. The main window is therefore never enabled while a window that disabled it is
//   still open.
// - A close request is refused while the form waits for another window: while it is disabled
//   (a form it opened is open) or a modal window is over it. The waiting window is brought to
//   the front instead, and so it is whenever the disabled form is activated: a click on the
//   greyed main window finds its open child, even a minimised one.
// - showModal() for the dialogs that block by themselves.
// - setFrame() gives the window exactly the frame it is allowed: most dialogs only move and
//   close (trimSystemMenu); the main window also minimises; the start-up picture has no frame.
//   A window that may not be minimised, or that waits for another window, and is minimised by
//   the desktop anyway comes straight back with its contents, so it never leaves a disabled
//   opener behind with nothing to answer, and no hidden window holds the keyboard.
// - activated() each time the form becomes the active window.
#include <QDialog>
#include <QPointer>
#include <functional>

class QMenuBar;
class QVBoxLayout;

namespace controls {

inline constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) { return twips / kTwipsPerPixel; }
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Places a control by twips (left, top, width, height) inside its parent.
void setTwipsGeometry(QWidget* w, int left, int top, int width, int height);

// Moves a window to the middle of the screen: left = (screen width - window width) / 2, top
// likewise, integer divisions; a window larger than the screen gets negative coordinates.
// The size stays as it is.
void centerWidget(QWidget* w);

// What a window's frame offers besides moving it.
enum class Frame {
    Close,              // a dialog: title bar with the close button (the trimmed system menu)
    NoButtons,          // a dialog left only through its own buttons: title bar, no close button
    MinimiseAndClose,   // the main window
    None,               // no title bar and no border (the start-up picture)
};

// Gives the window that frame and a fixed size (the present size). Dialogs are dialog windows
// to the desktop, so it offers them no maximising either.
void setFrame(QWidget* w, Frame frame);

// Leaves the window only moving and closing: setFrame(w, Frame::Close).
// (Changing a frame re-creates the window; that hide and show is no close.)
void trimSystemMenu(QWidget* w);

// Takes the close button away as well (a window left only through its own button).
void removeCloseButton(QWidget* w);

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    QWidget* body() const { return body_; }
    // The form's menu bar, made on the first call.
    QMenuBar* menuBar();

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& c) { setWindowTitle(c); }

    void setTwipsSize(int width, int height);
    void setTwipsWidth(int width) { setTwipsSize(width, twipsHeight()); }
    void setTwipsHeight(int height) { setTwipsSize(twipsWidth(), height); }
    // The size last set in twips while the form still has it (7080 stays 7080, although the
    // pixels hold 472 = 7080 twips only approximately), else the pixels in twips.
    int twipsWidth() const;
    int twipsHeight() const;

    void centerForm() { centerWidget(this); }
    void trimSystemMenu() { controls::trimSystemMenu(this); }
    void setFrame(Frame frame) { controls::setFrame(this, frame); }

    // Shows the form and disables the opener until the form is hidden or closed.
    void showFrom(QWidget* opener);
    // Shows the form as a modal dialog and returns when it has been hidden or closed.
    int showModal(QWidget* opener = nullptr);
    // The window that opened the form and waits for it, or nullptr.
    QWidget* opener() const { return opener_; }

    // Tells the desktop to keep the form in front of owner's window (a transient window); takes
    // effect when the form is next shown.
    void keepAbove(QWidget* owner);

    bool isMinimized() const { return windowState() & Qt::WindowMinimized; }
    void restoreNormal();

    // The open form this one waits for (one it opened with showFrom), or nullptr.
    Form* openChild() const;
    // The window this form waits for, followed down to the last one (an open child of an open
    // child, a modal window over them), or nullptr when it waits for none.
    QWidget* waitingFor() const;
    // Whether a close request would be refused now.
    bool closeRefused() const;
    // Brings the window this form waits for to the front, restored if minimised.
    void bringWaitingForward();

    void setVisible(bool visible) override;

signals:
    // The form became the active window.
    void activated();
    // The form was closed: hidden by its own routine or by an accepted close request (a
    // minimise is no close).
    void closed();

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The one rule for close requests: refused (the waiting window brought forward) while the
    // form waits for another window, else as the dialog's reject(). A window that overrides it
    // starts with refuseClose(e).
    void closeEvent(QCloseEvent* e) override;
    // Refuses the close request when closeRefused(); true when it did.
    bool refuseClose(QCloseEvent* e);
    // Esc presses the form's cancel button, if it has one; nothing else closes the form by key.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void releaseOpener();

    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QPointer<QWidget> opener_;
    int twipsWidth_ = 0;
    int twipsHeight_ = 0;
};

// Notes a window built by instance<T>() so that unloadAll() can find it.
void rememberLoaded(QWidget* form);
// Destroys every window instance<T>() has built and that still exists, the latest first (a
// dialog before the window that opened it); the next instance<T>() builds a new one. Ends a
// session (the tests start each case with fresh windows).
void unloadAll();

// The one window of class T: built on first use, the same window afterwards.
template <class T>
QPointer<T>& formSlot() {
    static QPointer<T> form;
    return form;
}
template <class T>
T* instance() {
    auto& slot = formSlot<T>();
    if (!slot) {
        slot = new T();
        rememberLoaded(slot.data());
    }
    return slot.data();
}
template <class T>
bool isLoaded() {
    return !formSlot<T>().isNull();
}
// Destroys the window; the next instance<T>() builds a new one.
template <class T>
void unload() {
    auto& slot = formSlot<T>();
    delete slot.data();
    slot = nullptr;
}

}  // namespace controls
