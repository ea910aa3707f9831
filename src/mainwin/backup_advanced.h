#pragma once
// "Advanced functions:" (Form4): the backup panel's further options, a dialog chain of its own.
#include "controls/controls.h"

namespace mainwin {

class Form4 : public controls::Form {
    Q_OBJECT
public:
    Form4();

    controls::Label* Label1;
    controls::CommandButton* Command1;   // "&Password..."
    controls::CommandButton* Command2;   // "&Temporary file..."
    controls::CommandButton* Command4;   // "&Compression ratio..."
    controls::CommandButton* Command5;   // "&Delete files in archive..."
    controls::CommandButton* Command3;   // "&OK"

    void passwordClicked();
    void tempFileClicked();
    void compressionClicked();
    void deleteFilesClicked();
    void okClicked();
};

}  // namespace mainwin
