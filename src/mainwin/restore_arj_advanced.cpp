#include "mainwin/restore_arj_advanced.h"

#include "mainwin/password_dialog.h"

namespace mainwin {

using controls::setTwipsGeometry;

Form10::Form10() {
    setCaption(QStringLiteral("ARJ"));
    setTwipsSize(3300, 1920);
    QWidget* b = body();
    Label1 = new controls::Label(QStringLiteral("Advanced functions:"), b);
    Command1 = new controls::CommandButton(QStringLiteral("&Password..."), b);
    Command3 = new controls::CommandButton(QStringLiteral("&OK"), b);
    setTwipsGeometry(Label1, 240, 120, 2760, 300);
    setTwipsGeometry(Command1, 240, 480, 2760, 420);
    setTwipsGeometry(Command3, 960, 1080, 1320, 420);

    connect(Command1, &QPushButton::clicked, this, &Form10::passwordClicked);
    connect(Command3, &QPushButton::clicked, this, &Form10::okClicked);
    trimSystemMenu();
    centerForm();
}

void Form10::passwordClicked() {
    Form11* f = controls::instance<Form11>();
    f->showFrom(this);   // disables "Advanced functions:" until the password dialog closes
    f->Text1->setFocus();
}

// Hiding enables the main window again and gives it the focus.
void Form10::okClicked() { hide(); }

}  // namespace mainwin
