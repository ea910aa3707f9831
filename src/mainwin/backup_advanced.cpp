#include "mainwin/backup_advanced.h"

#include "mainwin/backup_compression.h"
#include "mainwin/backup_password.h"
#include "mainwin/backup_tempfile.h"
#include "mainwin/form1.h"
#include "mainwin/restore_panels.h"

namespace mainwin {

using controls::setTwipsGeometry;

Form4::Form4() {
    setCaption(QStringLiteral("ZIP"));
    setTwipsSize(3600, 3300);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("Advanced functions:"), b);
    Command1 = new controls::CommandButton(QStringLiteral("&Password..."), b);
    Command2 = new controls::CommandButton(QStringLiteral("&Temporary file..."), b);
    Command4 = new controls::CommandButton(QStringLiteral("&Compression ratio..."), b);
    Command5 = new controls::CommandButton(QStringLiteral("&Delete files in archive..."), b);
    Command3 = new controls::CommandButton(QStringLiteral("&OK"), b);
    setTwipsGeometry(Label1, 240, 120, 3000, 300);
    setTwipsGeometry(Command1, 240, 480, 3000, 420);
    setTwipsGeometry(Command2, 240, 960, 3000, 420);
    setTwipsGeometry(Command4, 240, 1440, 3000, 420);
    setTwipsGeometry(Command5, 240, 1920, 3000, 420);
    setTwipsGeometry(Command3, 1080, 2520, 1320, 420);

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &Form4::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form4::Command5_Click);
    connect(Command3, &QPushButton::clicked, this, &Form4::Command3_Click);
    trimSystemMenu();
    centerForm();
}

void Form4::Command1_Click() {
    Form2* f = controls::instance<Form2>();
    f->showFrom(this);
    f->Text1->setFocus();
}

void Form4::Command2_Click() { controls::instance<Form7>()->showFrom(this); }

void Form4::Command4_Click() { controls::instance<Form5>()->showFrom(this); }

// The archive of the backup panel, with the password of the ZIP restores.
void Form4::Command5_Click() { archtools::DeleteFilesInArchive(DeleteMembersHostOf(form1())); }

// Hiding gives the main window back its enabled state and the focus.
void Form4::Command3_Click() { hide(); }

}  // namespace mainwin
