#pragma once
// "Advanced functions:" (Form6) of the ZIP restore panel: the way to the password ("Enter
// password:", Form9) and to the sort order ("Sort by:", Form8).
#include "controls/controls.h"

namespace mainwin {

class Form6 : public controls::Form {
    Q_OBJECT
public:
    Form6();

    controls::Label* Label1;             // "Advanced functions:"
    controls::CommandButton* Command3;   // "&Password..."
    controls::CommandButton* Command1;   // "&Sort by..."
    controls::CommandButton* Command2;   // "&OK"

    void passwordClicked();
    void sortClicked();
    void okClicked();
};

}  // namespace mainwin
