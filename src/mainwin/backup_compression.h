#pragma once
// The compression dialog (Form5): the compression of the backups of this run, an option of the
// run (core::SessionOptions::compression) that the settings' level starts.
#include "controls/controls.h"

namespace mainwin {

class Form5 : public controls::Form {
    Q_OBJECT
public:
    // Starts with the option of the run's compression ("&Normal" by default).
    Form5();

    controls::Label* Label1;             // "Compression ratio:"
    controls::Option3D* Option3D1;       // "&No compression"  0
    controls::Option3D* Option3D2;       // "&Super fast"      1
    controls::Option3D* Option3D3;       // "&Fast"            2
    controls::Option3D* Option3D4;       // "&Normal"          3
    controls::Option3D* Option3D5;       // "&Extra"           4
    controls::CommandButton* Command1;   // "&OK"

    // The chosen option as a compression level 0..4, -1 when none is selected.
    int level() const;
    // Selects the option of a level; any other value selects none.
    void selectLevel(int level);

    void okClicked();

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace mainwin
