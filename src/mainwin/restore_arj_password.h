#pragma once
// "Type password:" (Form11): the password of the ARJ restores, kept in its field for the run.
// Empty means no password. "&Cancel" and closing the window empty it; "&OK" keeps it.
#include "controls/controls.h"

namespace mainwin {

class Form11 : public controls::Form {
    Q_OBJECT
public:
    Form11();

    controls::Label* Label1;             // "Type password:"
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

}  // namespace mainwin
