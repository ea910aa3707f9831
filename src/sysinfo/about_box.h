#pragma once
// The about box (OmForm2), "About Tolvane v3.0": the program title, the Windows mode, whether
// a maths co-processor is there, and the free memory. Menu "&About..."; modal, made when opened
// and gone when closed.
#include "controls/basic.h"
#include "controls/formbase.h"
#include "core/systemtexts.h"

namespace sysinfo {

class OmForm2 : public controls::Form {
    Q_OBJECT
public:
    OmForm2();
    // The facts of the moment into the labels.
    void fill(const core::SystemFacts& facts);
    // Makes the box, fills it with the facts of now and shows it modally over `mainWindow`.
    static void open(QWidget* mainWindow);

    controls::Label* Label1;          // the about text
    controls::Label* Label2;          // "Free memory:"
    controls::Label* lbMinne;         // the free memory
    controls::Label* Label3;          // "Co-prosessor"
    controls::Label* lbProsessor;     // "Installed" / "Not installed"
    controls::Label* lbModus;         // "386 Enhanced mode" / "Standard mode"
    controls::Picture* Image3;        // the program's picture
    controls::CommandButton* Command1;   // "&OK"
};

}  // namespace sysinfo
