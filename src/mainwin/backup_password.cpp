/*
 * Asks for the backup password twice and copies each change of either field straight into
 * core::session(), where the backup panel reads it when a job starts. The run's options are
 * therefore what counts, and the fields are only a view of them. "&OK" compares the two fields and
 * hides the form; "&Cancel" just hides it and takes nothing back. After a backup, BackupZip() may
 * call ClearBackupPassword(), which has to empty the options and a loaded form together.
 */
#include "mainwin/backup_password.h"

#include <QPainter>

#include "core/settings.h"
#include "platform/msgbox.h"

namespace mainwin {

using controls::setTwipsGeometry;

namespace {

// A small padlock, 32 x 32.
QPixmap lockPicture() {
    QPixmap pm(32, 32);
    // A new QPixmap has undefined contents, so it is cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 3));
    // Qt counts angles in sixteenths of a degree: 180 * 16 is the upper half circle. It ends at y
    // = 11, the middle of the rectangle, where the two lines carry on to 15; the body, drawn later
    // from y = 14, covers their ends.
    p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.drawLine(QPointF(23, 11), QPointF(23, 15));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(214, 170, 40));
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 2, 2);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(14, 19, 4, 4));
    p.drawRect(QRectF(15, 22, 2, 5));
    return pm;
}

void selectAllOnFocus(controls::TextBox* t) {
    QObject::connect(t, &controls::TextBox::focusIn, t, [t] { t->selectAll(); });
}

}  // namespace

Form2::Form2() {
    setCaption(QStringLiteral("ZIP"));
    setTwipsSize(4800, 3060);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("Password"), b);
    // The fields and the check box are filled from the run's options before their signals are
    // connected, so building the form writes nothing back.
    Text1 = new controls::TextBox(core::session().backupPassword, b);
    Label2 = new controls::Label(QStringLiteral("Retype password"), b);
    Text2 = new controls::TextBox(core::session().backupPasswordRepeat, b);
    Label3 = new controls::Label(QStringLiteral("NB !!! The password is case sensitive !!!"), b);
    Check3D1 = new controls::Check3D(QStringLiteral("Old ZIP 2.0 encryption (for old unzip programs)"), b);
    Check3D1->setValue(core::session().zip20Encryption ? 1 : 0);
    Picture1 = new controls::Picture(lockPicture(), b);
    Command1 = new controls::CommandButton(QStringLiteral("&OK"), b);
    Command2 = new controls::CommandButton(QStringLiteral("&Cancel"), b);
    Text1->setPasswordChar(u'*');
    Text2->setPasswordChar(u'*');
    Command1->setDefault(true);
    Command2->setCancel(true);

    setTwipsGeometry(Picture1, 240, 240, 480, 480);
    setTwipsGeometry(Label1, 960, 120, 2400, 270);
    setTwipsGeometry(Text1, 960, 390, 2400, 330);
    setTwipsGeometry(Label2, 960, 840, 2400, 270);
    setTwipsGeometry(Text2, 960, 1110, 2400, 330);
    setTwipsGeometry(Command1, 3540, 390, 1080, 390);
    setTwipsGeometry(Command2, 3540, 1050, 1080, 390);
    setTwipsGeometry(Label3, 240, 1620, 4320, 300);
    setTwipsGeometry(Check3D1, 240, 1980, 4320, 300);

    selectAllOnFocus(Text1);
    selectAllOnFocus(Text2);
    // textChanged also fires for clear() and setText(), so emptying a field in code empties the
    // option too. While the user types, the two options may differ.
    connect(Text1, &QLineEdit::textChanged, this,
            [](const QString& t) { core::session().backupPassword = t; });
    connect(Text2, &QLineEdit::textChanged, this,
            [](const QString& t) { core::session().backupPasswordRepeat = t; });
    // Clear: AES-256; checked: the old ZIP 2.0 encryption, for unzip programs without AES.
    connect(Check3D1, &QCheckBox::toggled, this, [](bool on) { core::session().zip20Encryption = on; });
    connect(Command1, &QPushButton::clicked, this, &Form2::okClicked);
    connect(Command2, &QPushButton::clicked, this, &Form2::cancelClicked);
    trimSystemMenu();
    centerForm();
}

void Form2::okClicked() {
    // The comparison is exact, including case; two empty fields are equal and mean no password. On
    // a mismatch both fields, and through them both options, are emptied and the form stays open.
    if (Text1->text() != Text2->text()) {
        plat::MsgBox(QStringLiteral("The passwords are not equal."), 16, QStringLiteral(""));   // an empty title
        Text1->clear();
        Text2->clear();
        Text1->setFocus();
        return;
    }
    Text1->setText(Text2->text());
    hide();
}

// The fields keep what they hold.
void Form2::cancelClicked() { hide(); }

void ClearBackupPassword() {
    core::session().backupPassword.clear();
    core::session().backupPasswordRepeat.clear();
    // Fields left filled would show a password the run no longer has, since only a change of text
    // writes it back.
    if (!controls::isLoaded<Form2>()) return;
    controls::instance<Form2>()->Text1->clear();
    controls::instance<Form2>()->Text2->clear();
}

}  // namespace mainwin
