#pragma once

// The data browser's grid: the rows the viewer gives it, one column per table column after a "#"
// column of row ids, one selected row or cell kept in step with the viewer's selection, a context
// menu per row and a button under the table that asks for the next page.

// moc cannot parse the standard library's concepts; it needs only the names.
#ifndef Q_MOC_RUN
#include "data/DatabaseValue.h"
#include "model/DatabaseSchema.h"
#endif

#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QPushButton;
class QTableView;

namespace ketterly {

// How many user-perceived characters a cell shows before it cuts the text and adds "...".
inline constexpr qsizetype cellTextLimit = 100;

// The text of a cell: the value's display text, cut after cellTextLimit user-perceived characters
// with "..." added. A long text is read only as far as the cut needs, never converted whole.
QString cellText(const DatabaseValue& value);

// The width a data column opens with: 7 points per character of its name and 30 more, at least 80
// and at most 180.
int idealColumnWidth(const QString& columnName);

class DataGridModel;

class DataGridView : public QWidget {
    Q_OBJECT
  public:
    explicit DataGridView(QWidget* parent = nullptr);
    ~DataGridView() override;

    // The table whose columns the grid shows; resets rows and selection mirror.
    void setTable(const TableSchema& table);
    // The rows to show: `shown` holds positions into `*rows`, in display order (the viewer's
    // filtered rows). Shared, so that a keystroke in the search never copies 50,000 rows.
    void setRows(std::shared_ptr<const std::vector<TableRow>> rows, std::vector<std::size_t> shown);
    // The viewer's selection (the binding's read side); the grid mirrors it without emitting.
    void setSelection(const DataGridSelection& selection);
    DataGridSelection selection() const;
    // Whether the viewer offers a next page (the callback is present); shows or hides the button.
    void setLoadMoreAvailable(bool available);
    QTableView* tableView() const;
    QPushButton* loadMoreButton() const;

  signals:
    // The user changed the selection (the binding's write side).
    void selectionChanged(const DataGridSelection& selection);
    void loadMoreRequested();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    friend class DataGridTableView;

    // The selection the grid itself makes (a click, a double-click, a menu item, activation).
    void writeSelection(const DataGridSelection& selection);
    // Moves the table control's selected row to `rowId` when it differs from the one it holds.
    void mirrorRowId(std::optional<std::int64_t> rowId, bool reveal);
    // Shows selectedRowId_ as the highlighted row (none when that row is not shown), silently.
    void showSelectedRow(bool reveal, int column = 0);
    void viewSelectionChanged();
    void activateRow(int viewRow);
    void cellDoubleClicked(int viewRow, int viewColumn);
    void showContextMenu(const QPoint& viewportPosition, bool fromKeyboard, const QPoint& globalPosition);
    void copyCell(int viewRow, int viewColumn) const;
    void sortIndicatorChanged(int section, Qt::SortOrder order);
    void clampSectionWidth(int section, int width);
    void updateLoadMore();
    void applyAppearance();

    TableSchema table_;
    DataGridModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* loadMoreBar_ = nullptr;
    QPushButton* loadMoreButton_ = nullptr;
    bool loadMoreAvailable_ = false;

    // The row the table control has selected, and the last value of the viewer's selection the
    // grid saw or wrote: each side reacts only when its own value really changes.
    std::optional<std::int64_t> selectedRowId_;
    DataGridSelection mirrored_;
    // Set while the grid moves the control's selection itself, so that the move is not taken for
    // the user's.
    bool mirroring_ = false;
    // The "#" column's sort: absent until its header is first activated.
    std::optional<Qt::SortOrder> sortOrder_;
};

} // namespace ketterly
