#include "memberlistbox.h"

namespace archtools {

MemberListBox::MemberListBox(QWidget* parent) : controls::ListBox(parent) {
    setMultiSelect(controls::MultiSelect::Simple);
}

void MemberListBox::setEntries(const QStringList& entries) {
    std::vector<Row> rows(std::size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) rows[std::size_t(i)].text = entries[i];
    setRows(std::move(rows));
}

std::vector<int> MemberListBox::selectedRows() const {
    std::vector<int> out;
    const int n = rowCount();
    for (int i = 0; i < n; ++i)
        if (isRowSelected(i)) out.push_back(i);
    return out;
}

bool extensionMatches(const QString& entry, const QString& upperText) {
    // DOS listed member names in capitals; names made on Linux keep their case, so the last
    // three characters are compared in capitals too (".txt" matches "TXT").
    return entry.right(3).toUpper() == upperText;
}

}  // namespace archtools
