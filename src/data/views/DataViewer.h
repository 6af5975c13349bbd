#pragma once

// What the data browser shows and does, without its widgets: the rows loaded page by page on a
// worker, the search over them, the chosen row or cell, following foreign keys, and the way back.
//
// Every load carries a generation: a result that arrives after a newer load started (the user
// chose another table meanwhile, or refreshed) is dropped and never replaces the newer rows.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "data/DatabaseValue.h"
#include "model/DatabaseSchema.h"
#endif

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ketterly {

class AppState;

// The whole bytes of a blob that a row keeps only the start of, or why they could not be read.
struct WholeBlob {
    QByteArray bytes;
    QString error;
};

// Reads the whole blob of `column` in row `rowId` of `table` from `databaseFile`, off the UI thread.
// A value that reads differently from `expected` now is not the one shown, and is refused.
QFuture<WholeBlob> readWholeBlob(const std::string& databaseFile, const TableSchema& table,
                                 std::int64_t rowId, const std::string& column,
                                 const DatabaseValue::Blob& expected);

// How a view asks for a whole blob: the data viewer's readWholeBlob, or any other source.
using WholeBlobReader =
    std::function<QFuture<WholeBlob>(const TableSchema& table, std::int64_t rowId, const std::string& column,
                                     const DatabaseValue::Blob& expected)>;

class DataViewer : public QObject {
    Q_OBJECT
  public:
    // Exactly one of these fills the content area, tested in this order.
    enum class Content { noTable, loading, error, emptyTable, noMatches, grid };

    // A place the viewer can return to: a table, what was chosen in it and the search.
    struct Place {
        std::string tableName;
        DataGridSelection selection;
        QString searchText;
        bool operator==(const Place&) const = default;
    };

    explicit DataViewer(AppState& state, QObject* parent = nullptr);
    ~DataViewer() override;

    // All rows loaded so far, in load order; shared with the grid, replaced by a fresh load and
    // appended to by the next page.
    const std::shared_ptr<std::vector<TableRow>>& rows() const { return rows_; }
    // Positions in rows() of the rows the search lets through, in order.
    const std::vector<std::size_t>& filteredRows() const { return filtered_; }
    const DataGridSelection& selection() const { return selection_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    std::int64_t totalRowCount() const { return totalRowCount_; }
    std::int64_t loadedRowCount() const { return loadedRowCount_; }
    const QString& searchText() const { return searchText_; }
    bool isNavigatingViaFK() const { return isNavigatingViaFK_; }
    bool hasMoreRows() const { return loadedRowCount_ < totalRowCount_ && !isLoading_; }
    // Whether the grid offers the next page: there is one and nothing is searched.
    bool offersLoadMore() const { return hasMoreRows() && searchText_.isEmpty(); }
    // The chosen row: among the filtered rows first, else among all loaded ones.
    const TableRow* selectedRow() const;
    Content content() const;
    // The header's count: "500 of 1234 rows", "3 matching of 500 loaded", or empty without rows.
    QString countText() const;

    void setSelection(const DataGridSelection& selection);
    void setSearchText(const QString& text);
    void clearSearch() { setSearchText({}); }

    void loadData();
    void loadMoreRows();
    void navigateToForeignKey(const QString& tableName, const QString& columnName, std::int64_t value);
    // Loads the selected table when nothing is loaded yet (the viewer has come on screen).
    void start();

    // Places left by following a key, and the ones gone back from.
    bool canGoBack() const { return !back_.empty(); }
    bool canGoForward() const { return !forward_.empty(); }
    void goBack();
    void goForward();

    // The whole bytes of a blob shown only in part, read from the open document's file.
    QFuture<WholeBlob> readWholeBlob(const TableSchema& table, std::int64_t rowId, const std::string& column,
                                     const DatabaseValue::Blob& expected) const;

    // Runs on the worker, with the table's name, before each load touches the database. Tests
    // hold a load there to make it slow on purpose.
    void setLoadGate(std::function<void(const std::string& table)> gate) { gate_ = std::move(gate); }

  signals:
    void rowsChanged(); // rows, filtered rows or the load-more offer
    void selectionChanged();
    void statusChanged(); // loading, error, counts
    void searchTextChanged();
    void historyChanged();

  private:
    struct LoadStep;
    using AfterLoad = std::function<void()>;

    void tableChanged();
    void reloadRows();
    void startLoad(bool firstPage, AfterLoad after);
    void applyStep(LoadStep step, bool firstPage, const AfterLoad& after);
    void refilter();
    void selectRowMatching(const std::string& columnName, std::int64_t value);
    Place here() const;
    const TableSchema* tableNamed(const std::string& name) const;
    // Selects `table` without the load a table change starts, loads it, then runs `after`.
    void loadForNavigation(const TableSchema& table, AfterLoad after);
    // Shows `place`: selects its table and loads it, then chooses its row again when it is among
    // the first page and puts back its search.
    void visit(const Place& place);
    void setLoading(bool loading);

    AppState& state_;
    std::shared_ptr<std::vector<TableRow>> rows_ = std::make_shared<std::vector<TableRow>>();
    std::vector<std::size_t> filtered_;
    DataGridSelection selection_;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;
    std::int64_t totalRowCount_ = 0;
    std::int64_t loadedRowCount_ = 0;
    QString searchText_;
    bool isNavigatingViaFK_ = false;
    std::optional<TableSchema> shownTable_; // the selected table as last seen, to notice changes
    std::uint64_t generation_ = 0;
    std::vector<Place> back_;
    std::vector<Place> forward_;
    std::function<void(const std::string&)> gate_;
};

} // namespace ketterly
