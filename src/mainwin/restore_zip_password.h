#pragma once
// "Enter password:" (Form9): the password of the ZIP restores, kept in its field for the run
// (the whole restore, the partial restore and the deletion of members read it). Empty means no
// password. "&Cancel" and closing the window empty it; "&OK" keeps it.
#include <QPixmap>

#include "controls/controls.h"

namespace mainwin {

class Form9 : public controls::Form {
    Q_OBJECT
public:
    Form9();

    controls::Label* Label1;             // "Enter password:"
    controls::TextBox* Text1;            // the password, shown as "*"
    controls::CommandButton* Command1;   // "&OK" (default)
    controls::CommandButton* Command2;   // "&Cancel" (cancel)
    controls::Picture* Picture1;         // 32 x 32 icon

    QString password() const { return Text1->text(); }

    void Command1_Click();
    void Command2_Click();

protected:
    // Closing from the frame: as "&Cancel".
    void reject() override;
};

// The password dialogs' 32 x 32 icon, a key.
QPixmap PasswordIcon();

// Builds the body shared by Form9 and Form11: caption, label, field, OK/Cancel, icon.
void BuildPasswordDialog(controls::Form* form, const QString& caption, const QString& label,
                         controls::Label*& labelOut, controls::TextBox*& text,
                         controls::CommandButton*& ok, controls::CommandButton*& cancel,
                         controls::Picture*& picture);

}  // namespace mainwin
