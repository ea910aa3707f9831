#pragma once
// "Select files" (Form18) and "Unselect files" (Form19): set or clear the selection of the
// entries of the backup panel's source file list by their extension.
#include <QPointer>

#include "controls/controls.h"

namespace mainwin {

class SelectFilesForm : public controls::Form {
    Q_OBJECT
public:
    controls::Label* Label1;             // "File-specifications:"
    controls::Label* Label2;             // "*."
    controls::TextBox* Text1;
    controls::CommandButton* Command1;   // "&OK"
    controls::CommandButton* Command2;   // "&Cancel"
    controls::CommandButton* Command3;   // "*.*"

    // The list the dialog works on (the backup panel's File1).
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
