#pragma once
// The configuration dialog "Configuration": where the outside programs live, the ZIP-comment
// directory, the compression level, full-screen DOS jobs, the help line, and the doors to the
// editor and viewers dialogs. Created once (controls::instance<ConfigDialog>(), or
// config::configDialog()) and afterwards only shown and hidden. It edits a copy of the settings
// and commits it on "S&ave and exit"; "&Cancel configuration" drops the copy of the fields and
// the compression option, while the two check boxes keep what the user left in them.
#include "controls/controls.h"
#include "core/settings.h"

namespace config {

class ConfigDialog : public controls::Form {
    Q_OBJECT
public:
    ConfigDialog();

    // The main window's "&Configuration": re-reads Dir1, fills the seven location fields and
    // the compression option from the settings, shows the dialog and disables the opener until
    // it closes.
    void openFrom(QWidget* opener);

    // "S&ave and exit". Returns false, leaving the dialog open, when the settings file could not
    // be written (a message has told the user why).
    bool saveAndExit();
    // "&Cancel configuration": hides the dialog, nothing saved.
    void cancelConfiguration();

    // 0..4 after the selected compression option; -1 when none is selected.
    int selectedCompression() const;
    void selectCompression(int level);   // any other level clears all five

    controls::Frame3D* Frame3D2;   // "Location of:"
    controls::TextBox* Text2;      // PkZip.exe
    controls::TextBox* Text3;      // PkUnzip.exe
    controls::TextBox* Text1;      // PkZipfix.exe
    controls::TextBox* Text6;      // ZIP2EXE.exe
    controls::TextBox* Text4;      // LHA.exe
    controls::TextBox* Text5;      // ARJ.exe
    controls::TextBox* Text7;      // ZIP-comment directory
    controls::CommandButton* Command4;    // ">>" beside Text2
    controls::CommandButton* Command5;    // ">>" beside Text3
    controls::CommandButton* Command3;    // ">>" beside Text1
    controls::CommandButton* Command9;    // ">>" beside Text6
    controls::CommandButton* Command6;    // ">>" beside Text4
    controls::CommandButton* Command7;    // ">>" beside Text5
    controls::CommandButton* Command11;   // ">>" beside Text7
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;         // "*.com;*.exe"
    controls::Frame3D* Frame3D1;          // "Compression ratio"
    controls::Option3D* Option3D1;        // "N&o compression"  0
    controls::Option3D* Option3D2;        // "&Super fast"      1
    controls::Option3D* Option3D3;        // "&Fast"            2
    controls::Option3D* Option3D4;        // "&Normal"          3
    controls::Option3D* Option3D5;        // "&Extra"           4
    controls::Check3D* Check3D1;          // "&Use full-screen"
    controls::Check3D* Check3D2;          // "Show &help line"
    controls::CommandButton* Command10;   // "E&ditor..."
    controls::CommandButton* Command8;    // "&File-viewers..."
    controls::CommandButton* Command2;    // "&Cancel configuration" (cancel button)
    controls::CommandButton* Command1;    // "S&ave and exit"

private:
    struct Location {
        controls::TextBox* field;
        controls::CommandButton* browse;
        bool isProgram;   // the six program locations get a trailing "\" on saving
    };
    void buildControls();
    void followCheckBoxSettings(const core::Settings& now);
    void connectEvents();
    void browseInto(controls::TextBox* field);
    void openViewers();
    void openEditor();
    std::vector<Location> locations() const;
    controls::Option3D* compressionOption(int level) const;

    int shownFullScreen_ = -1;   // the settings the check boxes were last set from
    int shownHelpLine_ = -1;
};

// The dialog of the run (made on first use).
ConfigDialog& configDialog();

}  // namespace config
