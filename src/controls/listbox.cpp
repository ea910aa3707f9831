/*
 * Fills and empties a list box on top of the rows ListBase keeps; capacity_ limits what is added,
 * and sorted_ decides who picks an entry's place.
 */
#include "listbox.h"

#include <algorithm>

namespace controls {

ListBox::ListBox(QWidget* parent) : ListBase(parent) {}

bool ListBox::addItem(const QString& text, int index) {
    if (listCount() >= capacity_) return false;
    if (sorted_) {
        // Binary search for the first entry that sorts after the new one.
        int lo = 0, hi = listCount();
        // Relies on the entries already being in order. Equal ones send the search right: "b" into
        // a, B, c gives lo 2, then hi 2, so it lands after "B".
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (QString::compare(list(mid), text, Qt::CaseInsensitive) <= 0) lo = mid + 1;
            else hi = mid;
        }
        index = lo;
    }
    Row row;
    row.text = text;
    insertRow(index, std::move(row));
    return true;
}

int ListBox::addItems(const QStringList& items) {
    if (sorted_) {
        int added = 0;
        for (const QString& t : items) {
            if (!addItem(t)) break;
            ++added;
        }
        return added;
    }
    // With capacity 10 and 8 entries, five items leave n at 2; a capacity below the count gives 0.
    const int room = std::max(0, capacity_ - listCount());
    const int n = int(std::min<qsizetype>(items.size(), room));
    std::vector<Row> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) rows[std::size_t(i)].text = items[i];
    appendRows(std::move(rows));
    return n;
}

void ListBox::removeItem(int index) { removeRowAt(index); }

void ListBox::clear() {
    // Read first, since setRows() drops the selection with the rows.
    const bool hadSelection = selectedRowCount() > 0;
    setRows({});
    if (hadSelection) emit selectionChanged();
}

QString ListBox::text() const { return listIndex() >= 0 ? list(listIndex()) : QString(); }

}  // namespace controls
