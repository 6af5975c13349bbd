#pragma once

// The data browser the window shows in place of the diagram: a header with the table, its count,
// the search and the refresh, the grid or a state in its place, and beside it the chosen record
// or cell. What it shows and does lives in DataViewer; this is its face.

#include "data/views/DataViewer.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace ketterly {

class AppState;
class CellInspectorView;
class DataGridView;
class RecordFormView;

class DataViewerView : public QWidget {
    Q_OBJECT
  public:
    explicit DataViewerView(AppState& state, QWidget* parent = nullptr);

    DataViewer& viewer() { return viewer_; }
    DataGridView* grid() const { return grid_; }
    RecordFormView* recordForm() const { return recordForm_; }
    CellInspectorView* cellInspector() const { return inspector_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* countLabel() const { return count_; }
    QWidget* header() const { return header_; }
    // The line under the header; the header's own lines between its items are named "divider".
    QWidget* headerDivider() const { return headerDivider_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }
    // The page the content area shows: the grid, or the page of a state.
    QWidget* currentContent() const;
    QWidget* currentSidePanel() const;
    // The state pages' texts, for tests and screen readers: title and detail of the page shown.
    QString contentTitle() const;
    QString contentDetail() const;
    QPushButton* contentButton() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    class StatePage;

    QWidget* makeHeader();
    QWidget* makeSidePlaceholder();
    void showStatus();
    void showRows();
    void showSelection();
    void showSearch();
    void applyAppearance();

    AppState& state_;
    DataViewer viewer_;
    QWidget* header_ = nullptr;
    QWidget* headerDivider_ = nullptr;
    QLabel* tableName_ = nullptr;
    QLabel* tableIcon_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* searchBox_ = nullptr;
    QLabel* searchIcon_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* clearSelection_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QStackedWidget* content_ = nullptr;
    StatePage* noTable_ = nullptr;
    StatePage* loading_ = nullptr;
    StatePage* error_ = nullptr;
    StatePage* empty_ = nullptr;
    StatePage* noMatches_ = nullptr;
    DataGridView* grid_ = nullptr;
    QStackedWidget* side_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* emptySide_ = nullptr;
    RecordFormView* recordForm_ = nullptr;
    CellInspectorView* inspector_ = nullptr;
    std::optional<TableSchema> gridTable_; // the table whose columns the grid shows
    // What the record form or the cell inspector was last given.
    struct SideContent {
        std::string table;
        DataGridSelection selection;
        TableRow row;
        bool operator==(const SideContent&) const = default;
    };
    std::optional<SideContent> sideShown_;
};

} // namespace ketterly
