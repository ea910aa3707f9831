/*
 * Builds the two restore password dialogs from one base class. Form9 and Form11 differ only in
 * caption, label and the member of core::SessionOptions they are bound to. The bound member and
 * the text field stay in step from the constructor on: the field starts with the member's value,
 * and each later change of text is written back. The buttons therefore need no copying step; they
 * hide the window, after emptying the field in the case of "&Cancel".
 */
#include "mainwin/password_dialog.h"

#include <QPainter>

namespace mainwin {

using controls::setTwipsGeometry;

QPixmap PasswordIcon() {
    QPixmap pm(32, 32);
    // A new QPixmap has undefined contents, so it must be filled before the key is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(214, 170, 40));
    p.drawEllipse(QRectF(3, 9, 13, 13));             // the bow
    p.drawRect(QRectF(15, 14, 14, 4));               // the shank
    p.drawRect(QRectF(22, 18, 3, 5));                // the bit
    p.drawRect(QRectF(26, 18, 3, 4));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 13.5, 4, 4));            // the hole
    return pm;
}

PasswordDialog::PasswordDialog(const QString& caption, const QString& label, Field field) {
    setCaption(caption);
    setTwipsSize(4440, 1800);
    QWidget* b = body();
    Picture1 = new controls::Picture(PasswordIcon(), b);
    Label1 = new controls::Label(label, b);
    // Starting from the session value lets a password set before the dialog was built show up in
    // it. The write-back is connected further down, after this text is in place.
    Text1 = new controls::TextBox(core::session().*field, b);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    Text1->setPasswordChar(u'*');
    Command1->setDefault(true);
    Command2->setCancel(true);
    setTwipsGeometry(Picture1, 240, 300, 480, 480);
    setTwipsGeometry(Label1, 960, 180, 2160, 270);
    setTwipsGeometry(Text1, 960, 480, 2160, 330);
    setTwipsGeometry(Command1, 3240, 180, 1020, 390);
    setTwipsGeometry(Command2, 3240, 720, 1020, 390);
    // The field offers its whole text for retyping.
    controls::TextBox* text = Text1;
    connect(text, &controls::TextBox::focusIn, text, [text] { text->selectAll(); });
    // The pointer to member is captured by value, so the lambda does not depend on the
    // constructor's parameter. Clearing the field also arrives here and stores an empty password.
    connect(text, &QLineEdit::textChanged, this,
            [field](const QString& t) { core::session().*field = t; });
    connect(Command1, &QPushButton::clicked, this, &PasswordDialog::okClicked);
    connect(Command2, &QPushButton::clicked, this, &PasswordDialog::cancelClicked);
    trimSystemMenu();
    centerForm();
}

// Hiding enables "Advanced functions:" again and gives it the focus; the password stays.
void PasswordDialog::okClicked() { hide(); }

void PasswordDialog::cancelClicked() {
    // Clearing a field that holds text emits textChanged, which empties the session's password as
    // well; no separate reset is needed.
    Text1->clear();
    hide();
}

void PasswordDialog::reject() { cancelClicked(); }

Form9::Form9()
    : PasswordDialog(QStringLiteral("ZIP"), QStringLiteral("Enter password:"),
                     &core::SessionOptions::zipPassword) {}

Form11::Form11()
    : PasswordDialog(QStringLiteral("ARJ"), QStringLiteral("Type password:"),
                     &core::SessionOptions::arjPassword) {}

// The session value is cleared directly because Form9 may not be loaded, in which case no field
// exists to pass the change on. A loaded field must be emptied too, or it would go on showing the
// old password.
void ClearZipPassword() {
    core::session().zipPassword.clear();
    if (controls::isLoaded<Form9>()) controls::instance<Form9>()->Text1->clear();
}

}  // namespace mainwin
