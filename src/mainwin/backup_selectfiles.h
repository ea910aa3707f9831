#pragma once
// "Select files" (Form18) and "Unselect files" (Form19): set or clear the selection of the
// entries of the backup panel's source file list by their extension.
#include "controls/controls.h"
#include "selection/selectfiles.h"

namespace mainwin {

using selection::SelectFilesForm;

class Form18 : public SelectFilesForm {
    Q_OBJECT
public:
    Form18() : SelectFilesForm(QStringLiteral("Select files"), true) {}
};

class Form19 : public SelectFilesForm {
    Q_OBJECT
public:
    Form19() : SelectFilesForm(QStringLiteral("Unselect files"), false) {}
};

}  // namespace mainwin
