#pragma once
// The temporary-file dialog (Form7): where PKZIP puts its temporary file, an option of the run
// (core::SessionOptions::tempDefaultDrive and tempDrive).
#include "controls/controls.h"

namespace mainwin {

class Form7 : public controls::Form {
    Q_OBJECT
public:
    Form7();

    controls::Label* Label1;             // "Temporary file:"
    controls::Check3D* Check3D1;         // "Use &default drive"
    controls::DriveListBox* Drive1;
    controls::Label* Label3;
    controls::CommandButton* Command2;   // "&Known bug..."
    controls::CommandButton* Command1;   // "&OK"

    void driveChanged();
    void knownBugClicked();
    void okClicked();
};

}  // namespace mainwin
