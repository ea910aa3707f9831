#pragma once
// The file manager's commands that change the directory tree: "Delete files" (Form15),
// "Delete subdirectory" (Form17), "Make directory" (Form13) and "Rename file" (Form22). Each
// dialog disables the file manager while it is shown and gives it the focus back however it
// closes.
#include "controls/controls.h"

namespace filemgr {

class Form12;

// A question with "&OK" and "&Cancel".
class QuestionDialog : public controls::Form {
    Q_OBJECT
public:
    controls::Label* Label1;             // the question
    controls::CommandButton* Command1;   // "&OK"
    controls::CommandButton* Command2;   // "&Cancel"
    void askFor(Form12* fm, const QString& question);
    virtual void okClicked() = 0;

protected:
    explicit QuestionDialog(const QString& caption);
    Form12* fm_ = nullptr;
};

class Form15 : public QuestionDialog {
    Q_OBJECT
public:
    Form15() : QuestionDialog(QStringLiteral("Delete files")) {}
    void okClicked() override;
};

class Form17 : public QuestionDialog {
    Q_OBJECT
public:
    Form17() : QuestionDialog(QStringLiteral("Delete subdirectory")) {}
    void okClicked() override;
};

// A name field with "&OK"/"&Rename" and "&Cancel".
class NameDialog : public controls::Form {
    Q_OBJECT
public:
    controls::TextBox* Text1;            // the new name
    controls::CommandButton* Command1;   // "&OK" / "&Rename"
    controls::CommandButton* Command2;   // "&Cancel"
    virtual void okClicked() = 0;

protected:
    NameDialog(const QString& caption, const QString& okCaption);
    void openFor(Form12* fm);
    Form12* fm_ = nullptr;
};

class Form13 : public NameDialog {
    Q_OBJECT
public:
    Form13();
    controls::Label* Label1;   // "Make directory:"
    controls::Label* Label2;   // the parent directory
    void openFor(Form12* fm);
    void okClicked() override;
};

class Form22 : public NameDialog {
    Q_OBJECT
public:
    Form22();
    controls::Label* Label3;   // "Rename"
    controls::Label* Label1;   // the file's full path
    controls::Label* Label2;   // "To:"
    void openFor(Form12* fm, const QString& file);
    void okClicked() override;
};

// "&Delete files", "De&lete subdirectory", "M&ake subdirectory..." and "&Rename file...".
void DeleteFilesClicked(Form12* fm);
void RemoveDirectoryClicked(Form12* fm);
void MakeDirectoryClicked(Form12* fm);
void RenameFileClicked(Form12* fm);

// Whether a name typed for a new directory or a rename is one DOS could hold; a path of such
// names ("..\x", "sub\x") is allowed, its last name may not be "." or "..".
bool IsLegalNameOrPath(const QString& text);

}  // namespace filemgr
