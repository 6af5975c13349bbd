#pragma once

// The list of the document's tables beside the diagram: a colour dot, the name and the column
// count per row, an arrow for tables that hold foreign keys, one selection shared with the canvas
// through AppState, and a filter field that finds tables by their names or their columns' names
// (AppState's table filter, which the canvas shows too).

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#endif

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;

namespace ketterly {

class AppState;

// The tables the filter of AppState finds, in schema order. Each row's display text is the
// table's name; its index in schema.tables is under TableIndexRole, and for a table found only
// through its columns, their names ("customer_id, customer_name") under MatchedColumnsRole.
class TableListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr int TableIndexRole = Qt::UserRole + 1;
    static constexpr int MatchedColumnsRole = Qt::UserRole + 2;

    explicit TableListModel(AppState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString filter() const;
    int totalCount() const;
    // The row showing the table at `tableIndex` of the schema, or -1 when it is filtered out.
    int rowOf(std::size_t tableIndex) const;

  private:
    void rebuild();
    QString matchedColumnsText(std::size_t tableIndex) const;

    AppState& state_;
    std::vector<std::size_t> shown_; // indices into schema.tables
};

// Paints one row: the dot, the name over the column count, and the foreign-key arrow, whose help
// text says how many keys the table has.
class TableRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    TableRowDelegate(AppState& state, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // "Has N foreign key", with a final "s" unless N is 1.
    static QString foreignKeysHelp(std::size_t count);

  private:
    static QRectF arrowRect(const QRect& row);

    AppState& state_;
};

class SidebarView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 200;
    static constexpr int idealWidth = 220;

    explicit SidebarView(AppState& state, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QListView* list() const { return list_; }
    QLineEdit* filterField() const { return filter_; }
    QLabel* header() const { return header_; }
    TableListModel* model() const { return model_; }

    // Puts the keyboard in the filter field, its text selected.
    void focusFilter();

  signals:
    // The user chose a table in the list, or pressed Enter in the filter field: the window brings
    // the selected table into view.
    void tableChosen();
    // A right click on a table's row, which is now selected, at `globalPosition`.
    void contextMenuRequested(QPoint globalPosition);

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showSelection();
    void updateHeader();
    void choose(const QModelIndex& index);
    void chooseFromFilter();

    AppState& state_;
    TableListModel* model_ = nullptr;
    QLabel* header_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QListView* list_ = nullptr;
};

} // namespace ketterly
