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

namespace controls {

class SelectFilesForm : public Form {
    Q_OBJECT
public:
    Label* Label1;             // "File-specifications:"
    Label* Label2;             // "*."
    TextBox* Text1;
    CommandButton* Command1;   // "&OK"
    CommandButton* Command2;   // "&Cancel"
    CommandButton* Command3;   // "*.*"

    // The list the dialog works on.
    void setFileList(FileListBox* list) { list_ = list; }

    void okClicked();   // entries whose last three characters equal the field (lower case)
    void cancelClicked();   // nothing changes
    void allClicked();   // every entry

    void reject() override;  // the window frame: the same as "&Cancel"

protected:
    SelectFilesForm(const QString& caption, bool select);

private:
    void finish();

    bool select_;
    QPointer<FileListBox> list_;
};

}  // namespace controls
