#pragma once
// "Select files" and "Unselect files" for the member lists of "Restore" and "Delete files":
// the label "File-specifications:", the fixed text "*." before a field, "&OK", "&Cancel" and
// "*.*". "&OK" sets (or clears) the selection of every entry whose last three characters equal
// the field's text in upper case, "*.*" of every entry, "&Cancel" of none; each button then
// empties the field, hides the dialog and gives the list's dialog back its focus.
#include "controls/basic.h"
#include "controls/formbase.h"
#include "controls/textbox.h"

namespace archtools {

class MemberListBox;

class PatternDialog : public controls::Form {
    Q_OBJECT
public:
    enum class Mode { Select, Unselect };
    PatternDialog(Mode mode, QWidget* parent = nullptr);

    // Shows the dialog for `list`, disabling `owner` (the list's dialog) until it closes, and
    // puts the focus into the field.
    void openFor(controls::Form* owner, MemberListBox* list);

    Mode mode() const { return mode_; }

    controls::Label* Label1;        // "File-specifications:"
    controls::Label* Label2;        // "*."
    controls::TextBox* Text1;
    controls::CommandButton* Command1;   // "&OK"
    controls::CommandButton* Command2;   // "&Cancel"
    controls::CommandButton* Command3;   // "*.*"

    void okClicked();
    void cancelClicked();
    void allClicked();

private:
    void finish();

    Mode mode_;
    MemberListBox* list_ = nullptr;
};

// The pattern dialogs of "Restore".
class Form29 : public PatternDialog {   // "Select files"
    Q_OBJECT
public:
    Form29() : PatternDialog(Mode::Select) {}
};
class Form28 : public PatternDialog {   // "Unselect files"
    Q_OBJECT
public:
    Form28() : PatternDialog(Mode::Unselect) {}
};

// The pattern dialogs of "Delete files".
class Form32 : public PatternDialog {   // "Select files"
    Q_OBJECT
public:
    Form32() : PatternDialog(Mode::Select) {}
};
class Form31 : public PatternDialog {   // "Unselect files"
    Q_OBJECT
public:
    Form31() : PatternDialog(Mode::Unselect) {}
};

}  // namespace archtools
