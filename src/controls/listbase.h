#pragma once
// The list behind the list box, the file list and the directory list: a column of text
// entries, each with its own selected state, one highlighted entry (the list index), and the
// three selection modes of the classic list box. Drawn row by row, so a list of 100,000
// entries costs no more to show than a list of twenty.
#include <QAbstractScrollArea>
#include <QString>
#include <functional>
#include <vector>

namespace controls {

// How many entries can be selected and how a click treats them.
enum class MultiSelect {
    None,      // one entry: the highlighted one is the selected one
    Simple,    // a click or the space bar toggles the entry under it
    Extended,  // a click selects one entry; Shift extends, Ctrl toggles
};

class ListBase : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ListBase(QWidget* parent = nullptr);

    // Number of rows shown (for the directory list this includes the open directory and its
    // ancestors; see DirListBox).
    int rowCount() const { return int(rows_.size()); }
    QString rowText(int row) const;

    // The highlighted row, -1 when none has been current yet.
    int currentRow() const { return current_; }
    // Highlights a row (-1: none) and scrolls it into view; in MultiSelect::None it is also
    // the selected row. Does not emit clicked().
    void setCurrentRow(int row);

    MultiSelect multiSelect() const { return mode_; }
    void setMultiSelect(MultiSelect mode);

    bool isRowSelected(int row) const;
    // Each change emits selectionChanged() once.
    void setRowSelected(int row, bool selected);
    // Batch changes: one selectionChanged() at the end, whatever the number of rows touched.
    void setAllRowsSelected(bool selected);
    void setRowsSelectedWhere(const std::function<bool(int row)>& pick, bool selected);
    int selectedRowCount() const;

    // First row shown at the top.
    int topRow() const;
    void setTopRow(int row);

signals:
    // A user's click on an entry, or the keyboard moving the highlight (the classic Click).
    void clicked();
    void doubleClicked();
    // Enter or Return pressed in the list (key code 13).
    void enterPressed();
    // Any change of the per-entry selection, by the user or by the program.
    void selectionChanged();
    void focusIn();
    void focusOut();

protected:
    // One row of the column.
    struct Row {
        QString text;
        int indent = 0;       // levels of indentation (directory list)
        int icon = -1;        // index into the icons given by rowIcon(), -1 none
        bool selected = false;
    };

    // Replaces every row; highlight and selection start afresh (current row -1).
    void setRows(std::vector<Row> rows, int currentRow = -1);
    void insertRow(int at, Row row);
    // Rows added at the end in one step (one scroll-bar update, one repaint).
    void appendRows(std::vector<Row> rows);
    void removeRowAt(int row);
    void setRowText(int row, const QString& text);
    const Row& rowAt(int row) const { return rows_[std::size_t(row)]; }

    // Pixmap drawn in front of a row whose icon index is >= 0 (none by default).
    virtual QPixmap rowIcon(int /*icon*/) const;
    // Row opened by a double click (directory list); the default emits doubleClicked() only.
    virtual void rowActivated(int /*row*/) {}

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;
    QSize sizeHint() const override;

private:
    int rowHeight() const;
    int visibleRows() const;
    int rowAtPoint(const QPoint& viewportPos) const;
    void ensureVisible(int row);
    void updateScrollBars();
    void moveHighlight(int row, Qt::KeyboardModifiers mods, bool byMouse);
    void selectRange(int from, int to, bool clearOthers);
    int textWidthEstimate() const;

    std::vector<Row> rows_;
    int current_ = -1;
    int anchor_ = -1;
    MultiSelect mode_ = MultiSelect::None;
    int longestRow_ = -1;      // row with the most characters, for the horizontal range
    bool dragSelecting_ = false;
};

}  // namespace controls
