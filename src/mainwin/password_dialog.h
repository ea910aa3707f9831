#pragma once
// The two password dialogs of the restores, one dialog with two names:
//   "Enter password:" (Form9, caption "ZIP"): the password of the ZIP restores (the whole
//   restore, the partial restore and the deletion of members use it);
//   "Type password:" (Form11, caption "ARJ"): the password of the ARJ restores.
// The password is an option of the run (core::SessionOptions), kept up to date as it is typed;
// empty means none. "&Cancel" and closing the window empty it; "&OK" keeps it.
#include <QPixmap>

#include "controls/controls.h"
#include "core/settings.h"

namespace mainwin {

class PasswordDialog : public controls::Form {
    Q_OBJECT
public:
    controls::Label* Label1;             // "Enter password:" / "Type password:"
    controls::TextBox* Text1;            // the password, shown as "*"
    controls::CommandButton* Command1;   // "&OK" (default)
    controls::CommandButton* Command2;   // "&Cancel" (cancel)
    controls::Picture* Picture1;         // 32 x 32 icon

    QString password() const { return Text1->text(); }

    void okClicked();
    void cancelClicked();

protected:
    using Field = QString core::SessionOptions::*;
    PasswordDialog(const QString& caption, const QString& label, Field field);
    // Closing from the frame: as "&Cancel".
    void reject() override;
};

class Form9 : public PasswordDialog {
    Q_OBJECT
public:
    Form9();
};

class Form11 : public PasswordDialog {
    Q_OBJECT
public:
    Form11();
};

// Empties the ZIP password of the run (and the field of "Enter password:" when it is loaded).
void ClearZipPassword();

// The password dialogs' 32 x 32 icon, a key.
QPixmap PasswordIcon();

}  // namespace mainwin
