#pragma once
// "Select files" and "Unselect files" for a file list: the label "File-specifications:", the
// fixed text "*." before a field, "&OK", "&Cancel" and "*.*". "&OK" sets (or clears) the
// selection of every entry whose last three characters equal the field's text in lower case,
// "*.*" of every entry, "&Cancel" of none; each button then empties the field and hides the
// dialog (which gives its opener back the focus). The backup panel and the file manager use it.
#include <QPointer>

#include "controls/basic.h"
#include "controls/filelist.h"
#include "controls/formbase.h"
#include "controls/textbox.h"

namespace selection {

class SelectFilesForm : public controls::Form {
    Q_OBJECT
public:
    controls::Label* Label1;             // "File-specifications:"
    controls::Label* Label2;             // "*."
    controls::TextBox* Text1;
    controls::CommandButton* Command1;   // "&OK"
    controls::CommandButton* Command2;   // "&Cancel"
    controls::CommandButton* Command3;   // "*.*"

    // The list the dialog works on.
    void setFileList(controls::FileListBox* list) { list_ = list; }

    void okClicked();   // entries whose last three characters equal the field (lower case)
    void cancelClicked();   // nothing changes
    void allClicked();   // every entry

    void reject() override;  // the window frame: the same as "&Cancel"

protected:
    SelectFilesForm(const QString& caption, bool select);

private:
    void finish();

    bool select_;
    QPointer<controls::FileListBox> list_;
};

}  // namespace selection
