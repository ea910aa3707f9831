#pragma once
// The editor dialog "Editor configuration": the internal editor or an outside editor's
// command. Made anew each time the configuration dialog's "E&ditor..." opens it (modal) and
// destroyed when it closes; "&OK" changes the editor setting of the program-wide state.
#include "controls/controls.h"

namespace config {

class EditorDialog : public controls::Form {
    Q_OBJECT
public:
    EditorDialog();

    // "&OK": the editor setting becomes "internal" or the command in Text1 (an empty command
    // counts as the internal editor). Hides the dialog.
    void confirm();

    controls::Option3D* Option3D1;    // "Use &internal editor"
    controls::Option3D* Option3D2;    // "Use &external editor"
    controls::TextBox* Text1;         // the outside editor's command
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;     // "*.exe;*.com"
    controls::Label* Label1;          // "*.exe, *.com"
    controls::CommandButton* Command1;  // "&OK"
    controls::CommandButton* Command2;  // "&Cancel" (cancel button)

private:
    void fileClicked();
};

}  // namespace config
