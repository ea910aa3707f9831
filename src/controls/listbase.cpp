/*
 * Draws and drives a scrolling list of equally high text rows, with the selection kept as a flag
 * in each row and the highlight as current_. Mouse presses, drags and movement keys work out a
 * target row and pass it to moveHighlight(), which applies the rules of the selection mode,
 * repaints and emits clicked(). anchor_ is the fixed end of a Shift range, and longestRow_ is the
 * row measured for the horizontal range. Code that adds or removes rows must adjust all three
 * indices and then refresh the scroll bars. The vertical bar counts rows, the horizontal one
 * pixels.
 */
#include "listbase.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace controls {

namespace {
constexpr int kMargin = 3;       // left margin of every row
constexpr int kIndent = 12;      // one level of indentation
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;
}  // namespace

ListBase::ListBase(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(8);
}

QString ListBase::rowText(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return rows_[std::size_t(row)].text;
}

void ListBase::setMultiSelect(MultiSelect mode) {
    if (mode == mode_) return;
    // Set first, because setRowsSelectedWhere() and setRowSelected() below act by the new mode.
    mode_ = mode;
    // Start the new mode with the highlighted entry as the only selected one (or none).
    setRowsSelectedWhere([this](int r) { return mode_ == MultiSelect::None ? r != current_ : true; },
                         false);
    if (mode_ == MultiSelect::None && current_ >= 0) setRowSelected(current_, true);
}

void ListBase::setCurrentRow(int row) {
    if (row < -1 || row >= rowCount()) row = -1;
    // In a single-selection list the highlighted row may have been deselected through
    // setRowSelected(); then the call goes on and selects it again instead of returning.
    if (row == current_ && (row < 0 || mode_ != MultiSelect::None || rows_[std::size_t(row)].selected)) {
        if (row >= 0) ensureVisible(row);
        return;
    }
    bool selChanged = false;
    if (mode_ == MultiSelect::None) {
        if (current_ >= 0 && current_ < rowCount() && rows_[std::size_t(current_)].selected) {
            rows_[std::size_t(current_)].selected = false;
            selChanged = true;
        }
        if (row >= 0) {
            rows_[std::size_t(row)].selected = true;
            selChanged = true;
        }
    }
    current_ = row;
    anchor_ = row;
    if (row >= 0) ensureVisible(row);
    viewport()->update();
    // Emitted last, when the highlight, the flags and the scroll position agree, as a slot may
    // read them.
    if (selChanged) emit selectionChanged();
}

bool ListBase::isRowSelected(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    return rows_[std::size_t(row)].selected;
}

void ListBase::setRowSelected(int row, bool selected) {
    if (row < 0 || row >= rowCount()) return;
    if (mode_ == MultiSelect::None) {
        // One entry at most: selecting an entry makes it the highlighted one.
        if (selected) {
            if (current_ != row || !rows_[std::size_t(row)].selected) setCurrentRow(row);
        } else if (rows_[std::size_t(row)].selected) {
            rows_[std::size_t(row)].selected = false;
            viewport()->update();
            emit selectionChanged();
        }
        return;
    }
    Row& r = rows_[std::size_t(row)];
    if (r.selected == selected) return;
    r.selected = selected;
    viewport()->update();
    emit selectionChanged();
}

void ListBase::setAllRowsSelected(bool selected) {
    setRowsSelectedWhere([](int) { return true; }, selected);
}

// Changes many rows with at most one selectionChanged(). pick must not add or remove rows, since
// the loop holds a reference into rows_ while calling it.
void ListBase::setRowsSelectedWhere(const std::function<bool(int)>& pick, bool selected) {
    if (mode_ == MultiSelect::None && selected) {
        // A single-selection list takes the first entry picked.
        for (int i = 0; i < rowCount(); ++i)
            if (pick(i)) {
                setRowSelected(i, true);
                return;
            }
        return;
    }
    bool changed = false;
    for (int i = 0; i < rowCount(); ++i) {
        Row& r = rows_[std::size_t(i)];
        if (r.selected != selected && pick(i)) {
            r.selected = selected;
            changed = true;
        }
    }
    if (changed) {
        viewport()->update();
        emit selectionChanged();
    }
}

int ListBase::selectedRowCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; }));
}

int ListBase::topRow() const { return verticalScrollBar()->value(); }

void ListBase::setTopRow(int row) { verticalScrollBar()->setValue(row); }

// Replaces all rows without emitting selectionChanged() or clicked(). Selected flags in the
// incoming rows are dropped, and a currentRow out of range leaves nothing highlighted.
void ListBase::setRows(std::vector<Row> rows, int currentRow) {
    rows_ = std::move(rows);
    longestRow_ = -1;
    std::size_t best = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].selected = false;
        // An indentation level weighs as much as three characters: 10 characters at level 2 count
        // as 16.
        const std::size_t len = std::size_t(rows_[i].text.size()) + std::size_t(rows_[i].indent) * 3;
        if (longestRow_ < 0 || len > best) {
            best = len;
            longestRow_ = int(i);
        }
    }
    current_ = -1;
    anchor_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    if (currentRow >= 0 && currentRow < rowCount()) {
        current_ = currentRow;
        anchor_ = currentRow;
        if (mode_ == MultiSelect::None) rows_[std::size_t(currentRow)].selected = true;
        ensureVisible(currentRow);
    }
    viewport()->update();
}

void ListBase::insertRow(int at, Row row) {
    if (at < 0 || at > rowCount()) at = rowCount();
    row.selected = false;
    const auto len = row.text.size();
    rows_.insert(rows_.begin() + at, std::move(row));
    // Indices at or behind the insertion move along, so the same entry stays highlighted:
    // inserting at 2 turns a current row 2 into 3. The value -1 is below every position and stays.
    if (current_ >= at) ++current_;
    if (anchor_ >= at) ++anchor_;
    if (longestRow_ >= at) ++longestRow_;
    if (longestRow_ < 0 || len > rows_[std::size_t(longestRow_)].text.size()) longestRow_ = at;
    updateScrollBars();
    viewport()->update();
}

void ListBase::appendRows(std::vector<Row> rows) {
    if (rows.empty()) return;
    std::size_t best = longestRow_ >= 0 ? std::size_t(rows_[std::size_t(longestRow_)].text.size()) : 0;
    // Grown by push_back, not reserved to the exact size: one batch per directory would
    // otherwise copy the whole column each time.
    for (Row& r : rows) {
        r.selected = false;
        const std::size_t len = std::size_t(r.text.size());
        if (longestRow_ < 0 || len > best) {
            best = len;
            longestRow_ = rowCount();
        }
        rows_.push_back(std::move(r));
    }
    updateScrollBars();
    viewport()->update();
}

void ListBase::removeRowAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    const bool wasSelected = rows_[std::size_t(row)].selected;
    rows_.erase(rows_.begin() + row);
    // The highlight is dropped with its row, not passed to a neighbour. Indices behind the row go
    // down by one: with row 3 removed, a current row 5 becomes 4.
    if (current_ == row) current_ = -1;
    else if (current_ > row) --current_;
    if (anchor_ == row) anchor_ = -1;
    else if (anchor_ > row) --anchor_;
    if (longestRow_ == row) {
        longestRow_ = -1;
        for (int i = 0; i < rowCount(); ++i)
            if (longestRow_ < 0 ||
                rows_[std::size_t(i)].text.size() > rows_[std::size_t(longestRow_)].text.size())
                longestRow_ = i;
    } else if (longestRow_ > row) {
        --longestRow_;
    }
    updateScrollBars();
    viewport()->update();
    if (wasSelected) emit selectionChanged();
}

void ListBase::setRowText(int row, const QString& text) {
    if (row < 0 || row >= rowCount()) return;
    rows_[std::size_t(row)].text = text;
    if (longestRow_ < 0 || text.size() > rows_[std::size_t(longestRow_)].text.size())
        longestRow_ = row;
    updateScrollBars();
    viewport()->update();
}

QPixmap ListBase::rowIcon(int) const { return {}; }

int ListBase::rowHeight() const { return fontMetrics().height() + 2; }

// Counts whole rows only: a viewport of 125 pixels with rows of 18 gives 6. The result is at least
// 1, so the page step stays positive in a viewport lower than one row.
int ListBase::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

int ListBase::rowAtPoint(const QPoint& pos) const {
    if (pos.y() < 0) return -1;
    // With top row 10 and rows of 18 pixels, y = 40 gives 10 + 2 = 12. The space below the last
    // row gives -1.
    const int row = topRow() + pos.y() / rowHeight();
    return row < rowCount() ? row : -1;
}

void ListBase::ensureVisible(int row) {
    // The range has to fit the present rows first, because a scroll bar cuts a value to its range.
    updateScrollBars();
    // Scrolls just as far as needed: with 6 rows visible from row 0, row 9 gives the top row 9 - 6
    // + 1 = 4 and becomes the lowest one shown.
    const int top = topRow();
    if (row < top) setTopRow(row);
    else if (row >= top + visibleRows()) setTopRow(row - visibleRows() + 1);
}

// Measures just the row noted as longest by characters, so a long list is not measured row by row.
// Fewer characters can still be wider in a proportional font, hence the tenth added: a text of 200
// pixels without indentation or icons gives 206 + 20 = 226.
int ListBase::textWidthEstimate() const {
    if (longestRow_ < 0 || longestRow_ >= rowCount()) return 0;
    const Row& r = rows_[std::size_t(longestRow_)];
    int w = kMargin * 2 + fontMetrics().horizontalAdvance(r.text);
    int deepest = 0;
    bool icons = false;
    // Indentation and icons only occur in short lists (the directory list).
    if (rowCount() < 2000)
        for (const Row& x : rows_) {
            deepest = std::max(deepest, x.indent);
            icons = icons || x.icon >= 0;
        }
    w += deepest * kIndent + (icons ? kIconSize + kIconGap : 0);
    return w + w / 10;
}

void ListBase::updateScrollBars() {
    const int vis = visibleRows();
    verticalScrollBar()->setPageStep(vis);
    // The highest value is the top row that puts the last row at the bottom: 50 rows with 6
    // visible give 0 to 44.
    verticalScrollBar()->setRange(0, std::max(0, rowCount() - vis));
    const int width = textWidthEstimate();
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

void ListBase::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : (window()->isActiveWindow() ? QPalette::Active
                                                                     : QPalette::Inactive);
    const QPalette& pal = palette();
    const int h = rowHeight();
    const int top = topRow();
    // One row more than fits whole, for the row cut off at the lower edge.
    const int last = std::min(rowCount(), top + visibleRows() + 1);
    const int dx = horizontalScrollBar()->value();
    const int width = viewport()->width();
    for (int row = top; row < last; ++row) {
        const Row& r = rows_[std::size_t(row)];
        const QRect rect(0, (row - top) * h, width, h);
        int x = kMargin + r.indent * kIndent - dx;
        if (r.icon >= 0) {
            const QPixmap pm = rowIcon(r.icon);
            if (!pm.isNull()) {
                p.drawPixmap(x, rect.top() + (h - kIconSize) / 2, kIconSize, kIconSize, pm);
            }
            // The space is taken even when rowIcon() gives a null pixmap, as the base version
            // does, so the texts stay aligned.
            x += kIconSize + kIconGap;
        }
        const int textWidth = fontMetrics().horizontalAdvance(r.text);
        QRect textRect(x - 1, rect.top(), textWidth + 3, h);
        // Rows without an icon are highlighted over the whole width, as the classic lists did.
        if (r.icon < 0) textRect = QRect(0, rect.top(), width, h);
        if (r.selected) {
            p.fillRect(textRect, pal.brush(group, QPalette::Highlight));
            p.setPen(pal.color(group, QPalette::HighlightedText));
        } else {
            p.setPen(pal.color(group, QPalette::Text));
        }
        // drawText clips to its rectangle, so the rectangle is at least as wide as the text, even
        // past the edge of the viewport.
        p.drawText(QRect(x, rect.top(), std::max(textWidth + 2, width - x), h),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, r.text);
        if (row == current_ && hasFocus()) {
            QStyleOptionFocusRect opt;
            opt.initFrom(this);
            opt.rect = textRect;
            opt.backgroundColor = pal.color(group, r.selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
        }
    }
}

void ListBase::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void ListBase::scrollContentsBy(int, int) { viewport()->update(); }

void ListBase::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) updateScrollBars();
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ActivationChange)
        viewport()->update();
}

QSize ListBase::sizeHint() const { return {160, 120}; }

// Selects the rows between from and to, both included, in either order; with clearOthers off, rows
// outside keep their flags. The repaint is left to moveHighlight().
void ListBase::selectRange(int from, int to, bool clearOthers) {
    // Without an anchor the range is the target row alone.
    if (from < 0) from = to;
    const int lo = std::min(from, to), hi = std::max(from, to);
    bool changed = false;
    for (int i = 0; i < rowCount(); ++i) {
        const bool inside = i >= lo && i <= hi;
        Row& r = rows_[std::size_t(i)];
        const bool want = inside ? true : (clearOthers ? false : r.selected);
        if (r.selected != want) {
            r.selected = want;
            changed = true;
        }
    }
    if (changed) emit selectionChanged();
}

// The common end of mouse and keyboard input. byMouse tells them apart: a click toggles the row in
// a toggling list, or with Ctrl in an extended one, while a key only moves the highlight there.
void ListBase::moveHighlight(int row, Qt::KeyboardModifiers mods, bool byMouse) {
    if (row < 0 || row >= rowCount()) return;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    switch (mode_) {
    case MultiSelect::None:
        setCurrentRow(row);
        break;
    case MultiSelect::Simple:
        current_ = row;
        anchor_ = row;
        ensureVisible(row);
        if (byMouse) setRowSelected(row, !rows_[std::size_t(row)].selected);
        break;
    case MultiSelect::Extended:
        // anchor_ stays put, so a range can shrink again: with anchor 2, Shift+click on 6 and then
        // on 4 leaves 2 to 4 selected. Holding Ctrl as well keeps the rows selected outside the
        // range.
        if (shift) {
            current_ = row;
            selectRange(anchor_, row, !ctrl);
        } else if (ctrl) {
            current_ = row;
            anchor_ = row;
            if (byMouse) setRowSelected(row, !rows_[std::size_t(row)].selected);
        } else {
            current_ = row;
            anchor_ = row;
            selectRange(row, row, true);
        }
        ensureVisible(row);
        break;
    }
    viewport()->update();
    // Sent for movement keys as well, and after selectionChanged() if the selection changed.
    emit clicked();
}

void ListBase::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int row = rowAtPoint(e->position().toPoint());
    dragSelecting_ = row >= 0;
    if (row >= 0) moveHighlight(row, e->modifiers(), true);
}

void ListBase::mouseMoveEvent(QMouseEvent* e) {
    // A toggling list ignores drags, since each row crossed would be toggled.
    if (!dragSelecting_ || !(e->buttons() & Qt::LeftButton) || mode_ == MultiSelect::Simple) return;
    const int row = rowAtPoint(e->position().toPoint());
    // Moves inside the current row would otherwise emit clicked() again and again.
    if (row < 0 || row == current_) return;
    // Dragging in an extended list acts like Shift, so the range runs from the anchor and shrinks
    // when the mouse goes back.
    moveHighlight(row, mode_ == MultiSelect::Extended ? Qt::ShiftModifier : Qt::NoModifier, true);
}

void ListBase::mouseReleaseEvent(QMouseEvent* e) {
    dragSelecting_ = false;
    e->accept();
}

void ListBase::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int row = rowAtPoint(e->position().toPoint());
    if (row < 0) return;
    // The second press of a double click counts as a click too (a toggling list toggles back).
    if (mode_ == MultiSelect::Simple || row != current_) moveHighlight(row, e->modifiers(), true);
    rowActivated(row);
    emit doubleClicked();
}

void ListBase::keyPressEvent(QKeyEvent* e) {
    const int n = rowCount();
    // -2 means that the key names no row; -1 cannot serve, as n - 1 gives it for an empty list.
    int target = -2;
    switch (e->key()) {
    case Qt::Key_Up: target = current_ < 0 ? 0 : std::max(0, current_ - 1); break;
    case Qt::Key_Down: target = current_ < 0 ? 0 : std::min(n - 1, current_ + 1); break;
    // A page keeps one row in common: with 6 visible rows, row 20 goes up to 15 and, with Page
    // Down, to 25 if the list is that long.
    case Qt::Key_PageUp: target = std::max(0, (current_ < 0 ? 0 : current_) - visibleRows() + 1); break;
    case Qt::Key_PageDown: target = std::min(n - 1, std::max(0, current_) + visibleRows() - 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = n - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        return;
    case Qt::Key_Space:
        if (current_ >= 0 && (mode_ == MultiSelect::Simple ||
                              (mode_ == MultiSelect::Extended && (e->modifiers() & Qt::ControlModifier)))) {
            setRowSelected(current_, !rows_[std::size_t(current_)].selected);
            emit clicked();
            return;
        }
        break;
    default: {
        // A letter jumps to the next entry starting with it.
        const QString t = e->text();
        if (t.size() == 1 && t[0].isPrint() && !t[0].isSpace() && n > 0) {
            const QChar c = t[0].toLower();
            // Starts behind the current row, wraps round and tries the current row last: with 5
            // rows and row 3 current the order is 4, 0, 1, 2, 3. Without a current row it starts
            // at 0.
            for (int k = 1; k <= n; ++k) {
                const int i = ((current_ < 0 ? -1 : current_) + k) % n;
                const QString& s = rows_[std::size_t(i)].text;
                if (!s.isEmpty() && s[0].toLower() == c) {
                    target = i;
                    break;
                }
            }
            if (target == -2) return;
        }
        break;
    }
    }
    if (target == -2 || n == 0) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // Plain keys in a toggling list, and Ctrl+keys in an extended one, move only the highlight.
    Qt::KeyboardModifiers mods = e->modifiers();
    if (mode_ == MultiSelect::Simple) mods = Qt::NoModifier;
    // At either end of the list nothing moves and clicked() is not repeated. An extended list goes
    // on, because a plain key on the current row still reduces the selection to that row.
    if (target == current_ && mode_ != MultiSelect::Extended) return;
    moveHighlight(target, mods, false);
}

void ListBase::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // The focus rectangle is drawn only while the list has the focus, so gaining or losing it
    // needs a repaint.
    viewport()->update();
    emit focusIn();
}

void ListBase::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
    emit focusOut();
}

}  // namespace controls
