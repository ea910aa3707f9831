#pragma once
// The text field: one line, selection start and length as the classic control counts them,
// an optional password character, and signals for Enter and for receiving the focus.
#include <QLineEdit>

namespace controls {

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    explicit TextBox(const QString& text, QWidget* parent = nullptr);

    // Start of the selection (the cursor when nothing is selected), 0-based.
    int selStart() const;
    // Moves the cursor there and selects nothing.
    void setSelStart(int start);
    // Length of the selection.
    int selLength() const;
    // Selects `length` characters from selStart() (cut at the end of the text).
    void setSelLength(int length);
    // The two in one step.
    void select(int start, int length);
    QString selText() const { return selectedText(); }

    // A non-null character shows every typed character as that one ("*"); QChar() shows the
    // text itself.
    QChar passwordChar() const { return passwordChar_; }
    void setPasswordChar(QChar c);

signals:
    // Enter or Return pressed (key code 13).
    void enterPressed();
    // The field received the focus. For a mouse click the signal comes after the click has
    // placed the cursor, so a selection made in the handler stays.
    void focusIn();
    void focusOut();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QChar passwordChar_;
    bool focusByMouse_ = false;
};

}  // namespace controls
