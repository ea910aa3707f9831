#pragma once
// The plain list box: text entries added and removed by the program.
#include <QStringList>

#include "listbase.h"

namespace controls {

class ListBox : public ListBase {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // Adds an entry at the end (or at `index`; in a sorted list at its place in the order).
    // Returns false, adding nothing, when the list already holds capacity() entries.
    bool addItem(const QString& text, int index = -1);
    // Adds entries at the end in one step (an unsorted list), as many as capacity() leaves room
    // for; returns how many were added.
    int addItems(const QStringList& items);
    void removeItem(int index);
    void clear();

    int listCount() const { return rowCount(); }
    QString list(int index) const { return rowText(index); }
    void setList(int index, const QString& text) { setRowText(index, text); }

    // The highlighted entry; -1 until an entry has been current (and again after clear()).
    int listIndex() const { return currentRow(); }
    void setListIndex(int index) { setCurrentRow(index); }
    // The highlighted entry's text, empty when none.
    QString text() const;

    bool isSelected(int index) const { return isRowSelected(index); }
    void setSelected(int index, bool selected) { setRowSelected(index, selected); }
    int selCount() const { return selectedRowCount(); }

    // Kept in case-insensitive order as entries are added.
    bool sorted() const { return sorted_; }
    void setSorted(bool sorted) { sorted_ = sorted; }

    // Most entries the list takes (the classic control's limit; 1,000,000 by default).
    int capacity() const { return capacity_; }
    void setCapacity(int n) { capacity_ = n; }

private:
    bool sorted_ = false;
    int capacity_ = 1000000;
};

}  // namespace controls
