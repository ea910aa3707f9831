#pragma once
// The password dialog (Form2) of the backup options. The password and its repetition are
// options of the run (core::SessionOptions), kept up to date as they are typed; they are never
// written anywhere.
#include "controls/controls.h"

namespace mainwin {

class Form2 : public controls::Form {
    Q_OBJECT
public:
    Form2();

    controls::Label* Label1;             // "Password"
    controls::TextBox* Text1;            // the password
    controls::Label* Label2;             // "Retype password"
    controls::TextBox* Text2;            // the repetition
    controls::Label* Label3;
    controls::Check3D* Check3D1;         // "Old ZIP 2.0 encryption (for old unzip programs)"
    controls::Picture* Picture1;
    controls::CommandButton* Command1;   // "&OK"
    controls::CommandButton* Command2;   // "&Cancel"

    void okClicked();
    void cancelClicked();
};

// Empties the backup password of the run (and the dialog's fields when it is loaded).
void ClearBackupPassword();

}  // namespace mainwin
