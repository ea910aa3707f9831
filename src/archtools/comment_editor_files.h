#pragma once
// The comment editor's file dialogs, both modal and made anew at each opening:
// "Load ZIP comment" (Load2) and "Save ZIP comment" (Save2). Both start in the ZIP-comment
// directory (drive C:'s root when it cannot be opened), show the free space of their drive and
// delete a file with "&Delete file".
#include "controls/basic.h"
#include "controls/dirlist.h"
#include "controls/drivelist.h"
#include "controls/filelist.h"
#include "controls/formbase.h"
#include "controls/textbox.h"

namespace archtools {

class comment;

// What the two dialogs share: the lists, the free-space label and the three buttons.
class CommentFileDialog : public controls::Form {
    Q_OBJECT
public:
    // "&Delete file": the file highlighted in the file list, after "Are you sure...".
    void deleteClicked();
    void cancelClicked();
    // The file of the name in the file list's directory.
    QString pathOf(const QString& name) const;

    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;
    controls::Label* Label2;            // free space of the drive
    controls::CommandButton* Command1;  // "&Load" / "&Save"
    controls::CommandButton* Command2;  // "&Cancel"
    controls::CommandButton* Command3;  // "&Delete file"

protected:
    CommentFileDialog(comment* editor, const QString& caption, const QString& action);
    // Lists to the ZIP-comment directory; pattern fields and their handlers are in place.
    void startInCommentDir();
    virtual void afterDelete() {}
    virtual void cancelled() {}

    comment* editor_;
};

class Load2 : public CommentFileDialog {
    Q_OBJECT
public:
    explicit Load2(comment* editor);

    void loadClicked();        // "&Load"
    void fileClicked();        // the chosen-name label takes the file name
    void fileDoubleClicked();  // the click, then "&Load"
    void patternChanged();     // the pattern as typed

    controls::TextBox* Text1;  // pattern, "*.txt"
    controls::Label* Label3;   // the chosen file name
};

class Save2 : public CommentFileDialog {
    Q_OBJECT
public:
    explicit Save2(comment* editor);

    // "&Save"; true when the text was saved (the dialog has closed then).
    bool saveClicked();
    void fileClicked();        // the name field takes the file name
    void fileDoubleClicked();  // the click, then "&Save"
    void patternChanged();     // the pattern in lower case
    void nameEntered();        // selects the name without its extension
    bool savedText() const { return saved_; }

    controls::TextBox* Text2;  // pattern, "*.txt"
    controls::TextBox* Text1;  // file name

protected:
    void afterDelete() override;
    void cancelled() override;

private:
    bool saved_ = false;
};

// A name the DOS world can create in a directory: not empty, no drive, directory or wildcard
// characters, and a name before its extension (".txt" alone is none).
bool IsPlainFileName(const QString& name);

}  // namespace archtools
