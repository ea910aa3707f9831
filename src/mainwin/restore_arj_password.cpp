#include "mainwin/restore_arj_password.h"

#include "mainwin/restore_zip_password.h"

namespace mainwin {

Form11::Form11() {
    BuildPasswordDialog(this, QStringLiteral("ARJ"), QStringLiteral("Type password:"), Label1,
                        Text1, Command1, Command2, Picture1);
    connect(Command1, &QPushButton::clicked, this, &Form11::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form11::Command2_Click);
    trimSystemMenu();
    centerForm();
}

// Hiding enables "Advanced functions:" again and gives it the focus; the password stays.
void Form11::Command1_Click() { hide(); }

void Form11::Command2_Click() {
    Text1->clear();
    hide();
}

void Form11::reject() { Command2_Click(); }

}  // namespace mainwin
