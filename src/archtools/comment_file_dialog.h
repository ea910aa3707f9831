#pragma once
// "ZIP-comment text-file" (Form44): picks the text file whose contents become the archive
// comment of the next ZIP backups. Opened when the backup panel's "Add ZIP &comment" is ticked;
// "&OK" stores the chosen path in the program-wide comment file (core::G().session.commentFile), which
// the backup job hands to PKZIP (" -z" and the file as its standard input). The dialog is made
// anew each time and destroyed when it closes.
#include <functional>

#include "controls/basic.h"
#include "controls/dirlist.h"
#include "controls/drivelist.h"
#include "controls/filelist.h"
#include "controls/formbase.h"
#include "controls/textbox.h"

namespace archtools {

class Form44 : public controls::Form {
    Q_OBJECT
public:
    // `untickCommentBox` clears "Add ZIP &comment" (Check3D14) without its click steps.
    explicit Form44(std::function<void()> untickCommentBox);

    // Makes the dialog, shows it over the disabled main window and returns it. It deletes
    // itself once closed.
    static Form44* open(QWidget* mainWindow, std::function<void()> untickCommentBox);

    void okClicked();          // "&OK"
    void cancelClicked();      // "&Cancel"
    void fileClicked();        // a click on a file
    void fileDoubleClicked();  // a double click: the click, then "&OK"
    void patternChanged();     // Text2 changed

    controls::TextBox* Text2;          // file pattern, "*.txt"
    controls::DriveListBox* Drive1;
    controls::DirListBox* Dir1;
    controls::FileListBox* File1;
    controls::Label* Label1;           // "Path and filename:"
    controls::TextBox* Text1;          // the chosen file's full path
    controls::CommandButton* Command2; // "&OK"
    controls::CommandButton* Command1; // "&Cancel"

private:
    // Drive and directory lists to the ZIP-comment directory ("Can not find ..." otherwise).
    void startInCommentDir();

    std::function<void()> untick_;
};

}  // namespace archtools
