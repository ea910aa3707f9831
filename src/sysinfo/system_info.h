#pragma once
// "Tolvane system-info" (Form27): free memory, the Windows and DOS versions and mode, the
// processor with its division check, the display driver, resolution and colours. Menu
// "&Systeminfo"; filled before it is shown, modal, made when opened and gone when closed, so
// every opening reports the facts anew.
#include "controls/basic.h"
#include "controls/formbase.h"
#include "core/systemtexts.h"

namespace sysinfo {

class Form27 : public controls::Form {
    Q_OBJECT
public:
    Form27();
    void fill(const core::SystemFacts& facts);
    static void open(QWidget* mainWindow);

    controls::Label* Label1;    // "SYSTEM INFORMATION", centred
    controls::Label* Label2;    // free memory
    controls::Label* Label3;    // Windows version
    controls::Label* Label5;    // mode
    controls::Label* Label4;    // DOS version
    controls::Label* Label6;    // processor
    controls::Label* Label11;   // division check
    controls::Label* Label10;   // "Videoinformation:"
    controls::Label* Label7;    // video driver
    controls::Label* Label8;    // resolution
    controls::Label* Label9;    // colours
    controls::CommandButton* Command1;   // "&OK", default and cancel button

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace sysinfo
