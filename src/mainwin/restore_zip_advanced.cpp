/*
 * Offers the ways from the ZIP panel's advanced functions to the password and sort dialogs. Each
 * button fetches the single instance of its dialog and shows it with this form as the caller; no
 * value passes through the form itself. The password dialog writes straight to the session
 * options, where the restore picks it up.
 */
#include "mainwin/restore_zip_advanced.h"

#include "mainwin/password_dialog.h"
#include "mainwin/restore_zip_sort.h"

namespace mainwin {

using controls::setTwipsGeometry;

Form6::Form6() {
    setCaption(QStringLiteral("ZIP"));
    setTwipsSize(3300, 2400);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("Advanced functions:"), b);
    Command3 = new controls::CommandButton(QStringLiteral("&Password..."), b);
    Command1 = new controls::CommandButton(QStringLiteral("&Sort by..."), b);
    Command2 = new controls::CommandButton(QStringLiteral("&OK"), b);
    setTwipsGeometry(Label1, 240, 120, 2760, 300);
    setTwipsGeometry(Command3, 240, 480, 2760, 420);
    setTwipsGeometry(Command1, 240, 960, 2760, 420);
    setTwipsGeometry(Command2, 960, 1560, 1320, 420);

    connect(Command3, &QPushButton::clicked, this, &Form6::passwordClicked);
    connect(Command1, &QPushButton::clicked, this, &Form6::sortClicked);
    connect(Command2, &QPushButton::clicked, this, &Form6::okClicked);
    trimSystemMenu();
    centerForm();
}

// The focus is set after the dialog is shown, because a hidden field cannot take it. Gaining the
// focus also selects the whole text, so typing replaces an earlier password.
void Form6::passwordClicked() {
    Form9* f = controls::instance<Form9>();
    f->showFrom(this);
    f->Text1->setFocus();
}

void Form6::sortClicked() { controls::instance<Form8>()->showFrom(this); }

// Hiding enables the main window again and gives it the focus.
void Form6::okClicked() { hide(); }

}  // namespace mainwin
