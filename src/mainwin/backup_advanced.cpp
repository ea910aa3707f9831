/*
 * Shows the menu of further ZIP backup options and passes each click on to the dialog or tool that
 * does the work. The dialog holds no settings itself. Password, temporary file and compression
 * open windows with this one as their caller, while deleting archive members goes through the host
 * object built for the main window.
 */
#include "mainwin/backup_advanced.h"

#include "mainwin/backup_compression.h"
#include "mainwin/backup_password.h"
#include "mainwin/backup_tempfile.h"
#include "mainwin/main_window.h"
#include "mainwin/archive_tool_hosts.h"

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
    // The function buttons stand 480 twips apart, 420 high with a gap of 60. The last ends at 2340
    // and "&OK" starts at 2520, so another button needs "&OK" moved down and the form made taller.
    setTwipsGeometry(Command2, 240, 960, 3000, 420);
    setTwipsGeometry(Command4, 240, 1440, 3000, 420);
    setTwipsGeometry(Command5, 240, 1920, 3000, 420);
    setTwipsGeometry(Command3, 1080, 2520, 1320, 420);

    connect(Command1, &QPushButton::clicked, this, &Form4::passwordClicked);
    connect(Command2, &QPushButton::clicked, this, &Form4::tempFileClicked);
    connect(Command4, &QPushButton::clicked, this, &Form4::compressionClicked);
    connect(Command5, &QPushButton::clicked, this, &Form4::deleteFilesClicked);
    connect(Command3, &QPushButton::clicked, this, &Form4::okClicked);
    trimSystemMenu();
    centerForm();
}

void Form4::passwordClicked() {
    Form2* f = controls::instance<Form2>();
    f->showFrom(this);
    // The focus is set after showing, so that the name field gets it whatever the showing itself
    // focused.
    f->Text1->setFocus();
}

void Form4::tempFileClicked() { controls::instance<Form7>()->showFrom(this); }

void Form4::compressionClicked() { controls::instance<Form5>()->showFrom(this); }

// The archive of the backup panel, with the password of the ZIP restores.
void Form4::deleteFilesClicked() { archtools::DeleteFilesInArchive(DeleteMembersHostOf(form1())); }

// Hiding gives the main window back its enabled state and the focus.
void Form4::okClicked() { hide(); }

}  // namespace mainwin
