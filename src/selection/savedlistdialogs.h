#pragma once
// The dialogs "Save filelist" and "Load filelist": store the "More files" list under a name in
// the program directory, load one back, delete stored lists. Both are made anew for each use
// and shown as true modal dialogs by the "More files" dialog.
#include "controls/controls.h"

namespace selection {

class MoreFilesDialog;

class SaveListDialog : public controls::Form {
    Q_OBJECT
public:
    explicit SaveListDialog(MoreFilesDialog& list);

    // "&Save" (and a double click on a file). Returns true when the list was written and the
    // dialog closed.
    bool save();
    // "&Delete file".
    void deleteSelected();

    controls::TextBox* Text1;         // the name, initially ".sav"
    controls::FileListBox* File1;     // "*.sav" in the program directory
    controls::Label* Label1;          // "*.sav"
    controls::CommandButton* Command1;  // "&Save"
    controls::CommandButton* Command3;  // "&Delete file"
    controls::CommandButton* Command2;  // "&Cancel"

private:
    MoreFilesDialog& list_;
};

class LoadListDialog : public controls::Form {
    Q_OBJECT
public:
    explicit LoadListDialog(MoreFilesDialog& list);

    // "&Load" (and a double click on a file). Returns true when the list was read and the
    // dialog closed.
    bool load();
    // "&Delete file".
    void deleteSelected();

    controls::FileListBox* File1;     // "*.sav" in the program directory
    controls::Label* Label1;          // "*.sav"
    controls::Label* Label2;          // the chosen list's name
    controls::CommandButton* Command1;  // "&Load"
    controls::CommandButton* Command3;  // "&Delete file"
    controls::CommandButton* Command2;  // "&Cancel"

private:
    MoreFilesDialog& list_;
};

// "&Delete file" of both dialogs: the file selected in `files` after the style-49 question.
// Returns true when it was deleted.
bool deleteSavedList(controls::FileListBox* files);

}  // namespace selection
