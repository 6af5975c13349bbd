/*
 * Loads the selected table's rows on a worker thread, a page at a time, and holds what the data
 * browser shows: a shared row vector, the filtered positions into it, the selection, the search
 * text, the loading and error state, and a back/forward history of visited places. startLoad
 * numbers each load, runs the worker, and passes only the newest load's LoadStep results to
 * applyStep. applyStep stores the rows, refilters, runs the caller's after-callback and emits the
 * change signals. Foreign-key and history moves go through loadForNavigation, which sets
 * isNavigatingViaFK_ so that tableChanged does not start a second load. readWholeBlob fetches a
 * full blob value on a worker thread and checks it against the one shown.
 */
#include "data/views/DataViewer.h"

#include "app/AppState.h"
#include "data/DataService.h"
#include "data/RowSearch.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace ketterly {

// One result of a load, handed from the worker to the UI thread: the count, a page, or the error
// that ended the load.
struct DataViewer::LoadStep {
    // A first-page load posts count and then page. A later page posts only page. Any failure posts
    // a single error and nothing after it.
    enum class Kind { count, page, error };
    Kind kind = Kind::error;
    std::int64_t count = 0;
    std::vector<TableRow> rows;
    std::string error;
};

// shownTable_ starts as the current table, so tableChanged ignores that table and the first load
// waits for start().
DataViewer::DataViewer(AppState& state, QObject* parent)
    : QObject(parent), state_(state), shownTable_(state.selectedTable()) {
    connect(&state_, &AppState::selectedTableChanged, this, &DataViewer::tableChanged);
    // A failed reload leaves the rows already shown in place.
    connect(&state_, &AppState::reloadFinished, this, [this](bool succeeded) {
        if (succeeded)
            reloadRows();
    });
}

// The file changed: the same table's rows read again, its search and the chosen row kept where
// that row still is. A viewer that never loaded waits until it is shown.
void DataViewer::reloadRows() {
    const auto& table = state_.selectedTable();
    shownTable_ = table;
    // generation_ is still 0 only while no load has ever started.
    if (!table || generation_ == 0)
        return;
    // Copied first, because startLoad resets selection_ to none for a first page.
    const DataGridSelection selection = selection_;
    startLoad(true, [this, selection] {
        const auto id = selection.rowId();
        if (id &&
            std::any_of(rows_->begin(), rows_->end(), [&](const TableRow& row) { return row.id == *id; }))
            setSelection(selection);
    });
}

DataViewer::~DataViewer() = default;

const TableRow* DataViewer::selectedRow() const {
    const auto id = selection_.rowId();
    if (!id)
        return nullptr;
    // The shown rows are searched first, then every loaded row, so a selected row that the search
    // hides is still found.
    for (std::size_t position : filtered_)
        if ((*rows_)[position].id == *id)
            return &(*rows_)[position];
    for (const TableRow& row : *rows_)
        if (row.id == *id)
            return &row;
    return nullptr;
}

DataViewer::Content DataViewer::content() const {
    if (!state_.selectedTable())
        return Content::noTable;
    // Loading replaces the grid only while nothing is loaded; fetching a later page keeps the rows
    // on screen.
    if (isLoading_ && rows_->empty())
        return Content::loading;
    if (errorMessage_)
        return Content::error;
    if (rows_->empty())
        return Content::emptyTable;
    if (filtered_.empty() && !searchText_.isEmpty())
        return Content::noMatches;
    return Content::grid;
}

QString DataViewer::countText() const {
    if (totalRowCount_ < 1)
        return {};
    // The search covers only loaded rows, so this reads, for example, "12 matching of 200 loaded"
    // rather than counting against the table's total.
    if (!searchText_.isEmpty())
        return tr("%1 matching of %2 loaded").arg(filtered_.size()).arg(loadedRowCount_);
    return tr("%1 of %2 rows").arg(loadedRowCount_).arg(totalRowCount_);
}

void DataViewer::setSelection(const DataGridSelection& selection) {
    // An unchanged selection emits nothing, which keeps the grid's mirroring from bouncing back
    // and forth.
    if (selection == selection_)
        return;
    selection_ = selection;
    emit selectionChanged();
}

void DataViewer::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    searchText_ = text;
    refilter();
    emit searchTextChanged();
    emit rowsChanged();
    emit statusChanged(); // the count reads differently while searching
}

void DataViewer::refilter() {
    // filtered_ holds positions into *rows_, so it has to be rebuilt whenever the rows or the
    // search text change.
    filtered_ = RowSearch(searchText_.toStdString()).filter(*rows_);
}

void DataViewer::setLoading(bool loading) {
    isLoading_ = loading;
}

void DataViewer::tableChanged() {
    // While reloading, reloadRows does the work once the reload succeeds.
    if (state_.isReloading())
        return; // the same document's new version: reloadRows follows
    const auto& table = state_.selectedTable();
    if (table == shownTable_)
        return;
    shownTable_ = table;
    // Cleared, the rows stay in memory but are not shown.
    if (!table)
        return;
    setSearchText({});
    // A foreign-key move starts its own load with an after-callback; loading here too would start
    // a newer load, and the older load's callback would then never run.
    if (!isNavigatingViaFK_)
        loadData();
}

void DataViewer::start() {
    if (state_.selectedTable() && rows_->empty() && !isLoading_)
        loadData();
}

void DataViewer::loadData() {
    if (!state_.selectedTable() || !state_.databaseURL())
        return;
    startLoad(true, {});
}

void DataViewer::loadMoreRows() {
    // Without a URL or a further page, the call does nothing.
    if (!state_.selectedTable() || !state_.databaseURL() || !hasMoreRows())
        return;
    startLoad(false, {});
}

void DataViewer::startLoad(bool firstPage, AfterLoad after) {
    // Results carry this number, and any that are older than generation_ are dropped when they
    // arrive.
    const std::uint64_t generation = ++generation_;
    setLoading(true);
    if (firstPage) {
        errorMessage_.reset();
        setSelection(DataGridSelection::none());
        // A fresh vector: the grid may still hold the old one until it is told of this.
        rows_ = std::make_shared<std::vector<TableRow>>();
        loadedRowCount_ = 0;
        refilter();
        emit rowsChanged();
    }
    emit statusChanged();

    // The worker captures only copies, so it reads no viewer state. The offset is fixed now: with
    // 200 rows loaded, the next page is fetched from row 200.
    const TableSchema table = *state_.selectedTable();
    auto run = [url = *state_.databaseURL(), name = table.name, columns = table.columns, firstPage,
                offset = loadedRowCount_, gate = gate_](QPromise<LoadStep>& promise) {
        // gate, when set, runs on the worker with the table name before any database work.
        if (gate)
            gate(name);
        const auto failed = [&](std::string error) {
            promise.addResult(LoadStep{LoadStep::Kind::error, 0, {}, std::move(error)});
        };
        const DataService service(url);
        // The count and the page each open their own connection.
        if (firstPage) {
            auto connection = service.openConnection();
            if (!connection)
                return failed(connection.error().description());
            auto count = service.countRows(*connection, name);
            if (!count)
                return failed(count.error().description());
            promise.addResult(LoadStep{LoadStep::Kind::count, *count, {}, {}});
        }
        auto connection = service.openConnection();
        if (!connection)
            return failed(connection.error().description());
        auto page = service.fetchRows(*connection, name, columns, DataService::pageSize, offset);
        if (!page)
            return failed(page.error().description());
        promise.addResult(LoadStep{LoadStep::Kind::page, 0, std::move(*page), {}});
    };

    // The watcher belongs to this viewer and deletes itself once the worker finishes.
    auto* watcher = new QFutureWatcher<LoadStep>(this);
    connect(watcher, &QFutureWatcher<LoadStep>::resultReadyAt, this,
            [this, watcher, generation, firstPage, after = std::move(after)](int index) {
                // A newer load has started since: this one's results are stale.
                if (generation == generation_)
                    applyStep(watcher->resultAt(index), firstPage, after);
            });
    connect(watcher, &QFutureWatcher<LoadStep>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(QtConcurrent::run(run));
}

void DataViewer::applyStep(LoadStep step, bool firstPage, const AfterLoad& after) {
    switch (step.kind) {
    case LoadStep::Kind::count:
        // A count leaves loading on; the page or an error still follows.
        totalRowCount_ = step.count;
        emit statusChanged();
        return;
    case LoadStep::Kind::error:
        errorMessage_ = step.error;
        setLoading(false);
        // An error skips the after-callback, so the navigation flag that the callback would clear
        // is cleared here.
        isNavigatingViaFK_ = false;
        emit statusChanged();
        emit rowsChanged();
        return;
    case LoadStep::Kind::page:
        break;
    }
    // loadedRowCount_ is also the offset the next page starts from.
    loadedRowCount_ += static_cast<std::int64_t>(step.rows.size());
    // A first page fills the fresh vector that startLoad created and the grid already shares;
    // rowsChanged below tells the grid to read it again.
    if (firstPage)
        *rows_ = std::move(step.rows);
    else
        rows_->insert(rows_->end(), std::make_move_iterator(step.rows.begin()),
                      std::make_move_iterator(step.rows.end()));
    refilter();
    setLoading(false);
    // The callback runs after refiltering and before the signals, so the selection or search it
    // sets is in place when the grid updates.
    if (after)
        after();
    emit rowsChanged();
    emit statusChanged();
}

const TableSchema* DataViewer::tableNamed(const std::string& name) const {
    const auto& schema = state_.schema();
    if (!schema)
        return nullptr;
    // Returns a pointer into the current schema, found by exact name, or null when there is no
    // schema or no table of that name.
    const auto found = std::find_if(schema->tables.begin(), schema->tables.end(),
                                    [&](const TableSchema& table) { return table.name == name; });
    return found == schema->tables.end() ? nullptr : &*found;
}

void DataViewer::loadForNavigation(const TableSchema& table, AfterLoad after) {
    // Set before the table changes, so that tableChanged does not load on its own.
    isNavigatingViaFK_ = true;
    setSearchText({});
    state_.setSelectedTable(table);
    // Without a database file the table is still selected, but nothing loads and the callback
    // never runs.
    if (!state_.databaseURL()) {
        isNavigatingViaFK_ = false;
        return;
    }
    startLoad(true, [this, after = std::move(after)] {
        isNavigatingViaFK_ = false;
        after();
    });
}

void DataViewer::navigateToForeignKey(const QString& tableName, const QString& columnName,
                                      std::int64_t value) {
    const TableSchema* table = tableNamed(tableName.toStdString());
    if (!table)
        return;
    // The current place is recorded only when a table is shown. Any new move discards the forward
    // history.
    if (state_.selectedTable()) {
        back_.push_back(here());
        forward_.clear();
        emit historyChanged();
    }
    loadForNavigation(*table,
                      [this, column = columnName.toStdString(), value] { selectRowMatching(column, value); });
}

void DataViewer::selectRowMatching(const std::string& columnName, std::int64_t value) {
    // A row whose id equals the value is tried first, then a row whose column holds the value. If
    // value 42 is found in neither, the search text becomes "42".
    for (const TableRow& row : *rows_)
        if (row.id == value)
            return setSelection(DataGridSelection::row(value));
    for (const TableRow& row : *rows_) {
        const DatabaseValue* cell = row.values.find(columnName);
        if (cell && referencedValue(*cell) == value)
            return setSelection(DataGridSelection::row(row.id));
    }
    setSearchText(QString::number(value));
}

DataViewer::Place DataViewer::here() const {
    // With no table selected, the table name is empty.
    return {state_.selectedTable() ? state_.selectedTable()->name : std::string(), selection_, searchText_};
}

void DataViewer::goBack() {
    if (back_.empty())
        return;
    const Place place = back_.back();
    back_.pop_back();
    // The place being left goes onto the opposite stack before the move, so going back and then
    // forward returns to it.
    forward_.push_back(here());
    emit historyChanged();
    visit(place);
}

void DataViewer::goForward() {
    if (forward_.empty())
        return;
    const Place place = forward_.back();
    forward_.pop_back();
    back_.push_back(here());
    emit historyChanged();
    visit(place);
}

void DataViewer::visit(const Place& place) {
    const TableSchema* table = tableNamed(place.tableName);
    if (!table)
        return;
    // loadForNavigation clears the search first. The old selection comes back only if its row is
    // among the loaded rows, and the saved search text is applied after it.
    loadForNavigation(*table, [this, place] {
        const auto id = place.selection.rowId();
        if (id &&
            std::any_of(rows_->begin(), rows_->end(), [&](const TableRow& row) { return row.id == *id; }))
            setSelection(place.selection);
        setSearchText(place.searchText);
    });
}

// Opens its own connection on a worker thread and returns either the whole bytes or a message
// saying why nothing was copied: a connection or read failure, a missing value, or a value that no
// longer matches `expected`.
QFuture<WholeBlob> readWholeBlob(const std::string& databaseFile, const TableSchema& table,
                                 std::int64_t rowId, const std::string& column,
                                 const DatabaseValue::Blob& expected) {
    return QtConcurrent::run([databaseFile, table, rowId, column, expected]() -> WholeBlob {
        const DataService service(databaseFile);
        auto connection = service.openConnection();
        if (!connection)
            return {{},
                    DataViewer::tr("Could not copy the value: ") +
                        QString::fromStdString(connection.error().description())};
        auto bytes = service.fetchBlob(*connection, table.name, table.columns, column, rowId);
        if (!bytes)
            return {{},
                    DataViewer::tr("Could not copy the value: ") +
                        QString::fromStdString(bytes.error().description())};
        // The inner optional is empty when the row no longer holds this value.
        if (!bytes->has_value())
            return {{}, DataViewer::tr("The row no longer holds this value; nothing was copied.")};
        const std::vector<unsigned char>& whole = **bytes;
        // The file is a fixed copy, but a value that reads differently now is not the one shown.
        if (!(DatabaseValue::Blob::of(whole) == expected))
            return {{},
                    DataViewer::tr("The value in the database file differs from the one shown; nothing was "
                                   "copied.")};
        return {QByteArray(reinterpret_cast<const char*>(whole.data()), static_cast<qsizetype>(whole.size())),
                {}};
    });
}

QFuture<WholeBlob> DataViewer::readWholeBlob(const TableSchema& table, std::int64_t rowId,
                                             const std::string& column,
                                             const DatabaseValue::Blob& expected) const {
    // Without a database file, a ready future carries the message and no worker starts.
    if (!state_.databaseURL())
        return QtFuture::makeReadyFuture(WholeBlob{
            {}, tr("The whole value cannot be read without its database file; nothing was copied.")});
    return ketterly::readWholeBlob(*state_.databaseURL(), table, rowId, column, expected);
}

} // namespace ketterly
