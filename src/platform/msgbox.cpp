/*
 * Shows a message box and returns the number of the chosen answer. MsgBox settles the title, then
 * passes the call to the installed handler or, without one, to a modal Qt box whose icon and
 * buttons are decoded from the style number. The handler is shared by the whole process and not
 * owned here, so it must stay alive until another is installed.
 */
#include "msgbox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>

namespace plat {

namespace {

MessageBoxHandler* s_handler = nullptr;

QMessageBox::Icon iconOf(int style) {
    // The style is a sum of parts: 36 is 32 (question) plus 4 (Yes/No).
    switch (style & 0xF0) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// Buttons of a style in the order Windows shows them.
std::vector<ButtonSpec> buttonsOf(int style) {
    // The order matters beyond looks: the default button is chosen by its position in this list.
    switch (style & 0x0F) {
    case 1: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case 2: return {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
    case 3: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case 4: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case 5: return {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QString displayText(const QString& text) {
    QString t = text;
    // Pairs go first; otherwise "\r\n" would turn into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

int showQtBox(const QString& text, int style, const QString& title) {
    QMessageBox box(iconOf(style), title, displayText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<ButtonSpec> specs = buttonsOf(style);
    std::vector<QAbstractButton*> buttons;
    // `buttons` runs parallel to `specs`, so one index serves both below.
    for (const auto& s : specs) buttons.push_back(box.addButton(s.button));
    // MB_DEFBUTTON2 / MB_DEFBUTTON3
    std::size_t def = std::size_t((style >> 8) & 0x0F);
    // Style 260 (256 + 4) gives 1, the No button; 516 gives 2, which a Yes/No box lacks, so the
    // first button is used.
    if (def >= specs.size()) def = 0;
    box.setDefaultButton(static_cast<QPushButton*>(buttons[def]));
    int esc = escapeAnswer(style);
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].answer == esc) box.setEscapeButton(buttons[i]);
    // A box is as wide as its text; keep it wide enough that the frame shows the whole title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = box.fontMetrics().horizontalAdvance(title) + 160;
        // A spacer without height across all columns of a new last row forces the width through
        // the layout.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (buttons[i] == clicked) return specs[i].answer;
    // Reached when no listed button was clicked, which then counts as Escape.
    return esc;
}

}  // namespace

MessageBoxHandler* setMessageBoxHandler(MessageBoxHandler* handler) {
    MessageBoxHandler* previous = s_handler;
    s_handler = handler;
    // The caller can put the previous handler back later, so replacements can be nested.
    return previous;
}

int MsgBox(const QString& text, int style, const QString& title) {
    // No title (a null text) shows the program name; an empty text given on purpose stays empty.
    const QString shownTitle = title.isNull() ? QStringLiteral("Tolvane") : title;
    if (s_handler) return s_handler->show(text, style, shownTitle);
    return showQtBox(text, style, shownTitle);
}

int escapeAnswer(int style) {
    // Each answer must be among those buttonsOf gives for the style, or showQtBox finds no button
    // to tie to Escape.
    switch (style & 0x0F) {
    case 1:
    case 3:
    case 5: return IDCANCEL;
    case 4: return IDNO;
    case 2: return 3;  // Abort/Retry/Ignore: Abort
    default: return IDOK;
    }
}

}  // namespace plat
