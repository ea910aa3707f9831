#pragma once
// Label, command button and picture.
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace controls {

// A caption; "&" is shown as it is written; the text starts top left and wraps at the width.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
};

// A push button; "&" in the caption marks the Alt+letter key. A default button (setDefault) is
// pressed by Enter in its form (Form), a cancel button by Esc (when it is shown and enabled). As
// in any dialog, Enter on a focused button presses that button. A button is never made the
// default behind the window's back: only the windows that name a default button have one, so
// Enter in a field of any other window presses nothing.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent = nullptr);
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }

    bool isCancel() const { return cancel_; }
    void setCancel(bool cancel) { cancel_ = cancel; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool cancel_ = false;
};

// A picture; reports mouse presses, releases and clicks on it.
class Picture : public QLabel {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);
    explicit Picture(const QPixmap& pixmap, QWidget* parent = nullptr);
    void setPicture(const QPixmap& pixmap);

signals:
    void mousePressed();
    void mouseReleased();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

}  // namespace controls
