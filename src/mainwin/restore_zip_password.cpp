/*
 * Builds the "Enter password:" dialog and supplies the icon and construction routine that "Type
 * password:" shares with it. The routine creates and places the controls and hands them back
 * through reference parameters; each form then connects its own buttons. The password lives only
 * in the text field, so hiding the form keeps it and clearing the field removes it.
 */
#include "mainwin/restore_zip_password.h"

#include <QPainter>

namespace mainwin {

using controls::setTwipsGeometry;

QPixmap PasswordIcon() {
    QPixmap pm(32, 32);
    // Pixels the key does not cover must be made transparent explicitly, since a new QPixmap is
    // uninitialised.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(214, 170, 40));
    p.drawEllipse(QRectF(3, 9, 13, 13));             // the bow
    // The bow ends at x = 16 and the shank starts at 15, so they overlap and the key shows no gap.
    p.drawRect(QRectF(15, 14, 14, 4));               // the shank
    p.drawRect(QRectF(22, 18, 3, 5));                // the bit
    p.drawRect(QRectF(26, 18, 3, 4));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 13.5, 4, 4));            // the hole
    return pm;
}

// The out parameters are references to the form's own pointers, which are unset until this
// returns; a form must call it before using or connecting them. The controls become children of
// the form's body, which deletes them with it.
void BuildPasswordDialog(controls::Form* form, const QString& caption, const QString& label,
                         controls::Label*& labelOut, controls::TextBox*& text,
                         controls::CommandButton*& ok, controls::CommandButton*& cancel,
                         controls::Picture*& picture) {
    form->setCaption(caption);
    form->setTwipsSize(4440, 1800);
    QWidget* b = form->body();
    picture = new controls::Picture(PasswordIcon(), b);
    labelOut = new controls::Label(label, b);
    text = new controls::TextBox(b);
    ok = new controls::CommandButton(QStringLiteral("&OK"), b);
    cancel = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    text->setPasswordChar(u'*');
    ok->setDefault(true);
    cancel->setCancel(true);
    setTwipsGeometry(picture, 240, 300, 480, 480);
    setTwipsGeometry(labelOut, 960, 180, 2160, 270);
    setTwipsGeometry(text, 960, 480, 2160, 330);
    setTwipsGeometry(ok, 3240, 180, 1020, 390);
    setTwipsGeometry(cancel, 3240, 720, 1020, 390);
    // The field offers its whole text for retyping.
    QObject::connect(text, &controls::TextBox::focusIn, text, [text] { text->selectAll(); });
}

Form9::Form9() {
    // This has to come first, as the connections below use the pointers it fills in.
    BuildPasswordDialog(this, QStringLiteral("ZIP"), QStringLiteral("Enter password:"), Label1,
                        Text1, Command1, Command2, Picture1);
    connect(Command1, &QPushButton::clicked, this, &Form9::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form9::Command2_Click);
    trimSystemMenu();
    centerForm();
}

// Hiding enables "Advanced functions:" again and gives it the focus; the password stays.
void Form9::Command1_Click() { hide(); }

// Emptying the field is all it takes to drop the password, because password() reads the field
// directly.
void Form9::Command2_Click() {
    Text1->clear();
    hide();
}

// Overrides the dialog's own closing, so that leaving by the frame also drops the password instead
// of just hiding the window.
void Form9::reject() { Command2_Click(); }

}  // namespace mainwin
