#pragma once
// "Advanced functions:" (Form10) of the ARJ restore panel: the way to the ARJ password
// ("Type password:", Form11).
#include "controls/controls.h"

namespace mainwin {

class Form10 : public controls::Form {
    Q_OBJECT
public:
    Form10();

    controls::Label* Label1;             // "Advanced functions:"
    controls::CommandButton* Command1;   // "&Password..."
    controls::CommandButton* Command3;   // "&OK"

    void passwordClicked();
    void okClicked();
};

}  // namespace mainwin
