#pragma once
// "Sort by:" (Form8): the order in which PKUNZIP restores the members. The choice is an option
// of the run (core::SessionOptions::zipSort).
#include <array>
#include <utility>

#include "controls/controls.h"
#include "core/restorejob.h"

namespace mainwin {

class Form8 : public controls::Form {
    Q_OBJECT
public:
    Form8();

    controls::Label* Label1;             // "Sort by:"
    controls::Option3D* Option3D7;       // "N&o sorting" (selected at start)
    controls::Option3D* Option3D6;       // "&Percentage"  -ep
    controls::Option3D* Option3D5;       // "&Size"        -es
    controls::Option3D* Option3D4;       // "&Name"        -en
    controls::Option3D* Option3D3;       // "&Extension"   -ee
    controls::Option3D* Option3D2;       // "&Date"        -ed
    controls::Option3D* Option3D1;       // "&Checksum"    -ec
    controls::CommandButton* Command1;   // "&OK"

    // The option selected; None when "N&o sorting" (or, oddly, nothing) is.
    core::ZipSort sortOrder() const;
    void selectSortOrder(core::ZipSort order);

    void okClicked();

private:
    // Each option with its order, "N&o sorting" last.
    std::array<std::pair<controls::Option3D*, core::ZipSort>, 7> options() const;
};

}  // namespace mainwin
