#pragma once
// The list box of the member dialogs ("Restore", "Delete files"): one entry per line of the
// listing file, several entries selectable (a click toggles an entry), filled in one step so
// that an archive of 100,000 members opens at once.
#include <QStringList>

#include "controls/listbox.h"

namespace archtools {

class MemberListBox : public controls::ListBox {
    Q_OBJECT
public:
    explicit MemberListBox(QWidget* parent = nullptr);

    // Replaces every entry (no entry current, nothing selected).
    void setEntries(const QStringList& entries);

    // Rows of the selected entries, first to last.
    std::vector<int> selectedRows() const;
};

// The "+"/"-" rule of the member lists: the entry's last three characters equal the field's
// text in upper case (an entry shorter than three characters is compared whole).
bool extensionMatches(const QString& entry, const QString& upperText);

}  // namespace archtools
