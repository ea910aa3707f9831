#pragma once
// The window both "Restore" and "Delete files" are: a headline, the archive's members in a
// list, a counter below it, the action button, "&Cancel", "+" and "-". The two dialogs add
// their own steps to the buttons.
#include <string>
#include <vector>

#include "controls/basic.h"
#include "controls/formbase.h"

namespace archtools {

class MemberListBox;

class MemberListDialog : public controls::Form {
    Q_OBJECT
public:
    MemberListBox* List1;
    controls::Label* Label2;              // headline
    controls::Label* Label1;              // counter
    controls::CommandButton* Command2;    // the action: "&Restore" or "&Delete"
    controls::CommandButton* Command1;    // "&Cancel"
    controls::CommandButton* Command3;    // "+"
    controls::CommandButton* Command4;    // "-"

    // The member names as listed (raw bytes), parallel to List1's entries.
    const std::vector<std::string>& members() const { return raw_; }

protected:
    MemberListDialog(const QString& caption, const QString& actionCaption);

    // Writes the members of `rows`, exactly as they were listed, into "c:\tvn2.tmp". A file that
    // cannot be written gives a beep and a message, and false.
    bool writeSelectedMembers(const std::vector<int>& rows);

    std::vector<std::string> raw_;
};

}  // namespace archtools
