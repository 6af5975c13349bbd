#include "data/views/DataViewer.h"

#include "app/AppState.h"
#include "support/TestDatabase.h"
#include "support/TestSchema.h"

#include <QFutureWatcher>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

using namespace ketterly;
using Content = DataViewer::Content;

namespace {

// items: 1,234 rows, each pointing at an owner; owners: 600 rows; an empty table; a table whose
// rows have no row id; and rows whose texts the search must find.
constexpr const char* browserSql =
    "CREATE TABLE owners(id INTEGER PRIMARY KEY, name TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
    "INSERT INTO owners SELECT i, 'owner ' || i FROM n;"
    "CREATE TABLE items(id INTEGER PRIMARY KEY, label TEXT, owner_id INTEGER REFERENCES owners(id),"
    " code TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
    "INSERT INTO items SELECT i, 'item', 1 + (i * 7) % 600, NULL FROM n;"
    "UPDATE items SET label = 'xAbY' WHERE id = 3;"
    "UPDATE items SET code = '555' WHERE id = 7;"
    "CREATE TABLE blank(id INTEGER PRIMARY KEY, note TEXT);"
    "CREATE TABLE pairs(a INTEGER, b INTEGER, PRIMARY KEY(a, b)) WITHOUT ROWID;"
    "INSERT INTO pairs VALUES (1, 2);";

} // namespace

class DataViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("browser.db");
        test::runSql(path, browserSql);
        QSignalSpy finished(&state, &AppState::openFinished);
        state.openDatabase(QString::fromStdString(path));
        ASSERT_TRUE(finished.wait(20000));
        ASSERT_TRUE(finished.first().first().toBool());
        // The viewer comes on screen later, with nothing chosen yet.
        state.setSelectedTable(std::nullopt);
        viewer = std::make_unique<DataViewer>(state);
    }
    void TearDown() override {
        // A load still held at the gate (a test failed before letting it go) ends now.
        held.release(100);
        QThreadPool::globalInstance()->waitForDone();
    }
    const TableSchema& table(const std::string& name) { return test::tableNamed(*state.schema(), name); }
    // Waits until no load is running and its results have arrived.
    bool settled() {
        return QTest::qWaitFor([&] { return !viewer->isLoading(); }, 20000);
    }
    bool show(const std::string& name) {
        state.setSelectedTable(table(name));
        return settled();
    }
    std::vector<std::int64_t> shownIds() const {
        std::vector<std::int64_t> ids;
        for (std::size_t position : viewer->filteredRows())
            ids.push_back((*viewer->rows())[position].id);
        return ids;
    }

    test::TempDir dir;
    std::string path;
    AppState state;
    std::unique_ptr<DataViewer> viewer;
    QSemaphore held;
};

TEST_F(DataViewerTest, PagesThroughATableAndOffersMoreOnlyWithoutASearch) {
    EXPECT_EQ(viewer->content(), Content::noTable);
    ASSERT_TRUE(show("items"));
    EXPECT_EQ(viewer->countText(), "500 of 1234 rows");
    EXPECT_EQ(viewer->content(), Content::grid);
    EXPECT_TRUE(viewer->offersLoadMore());
    viewer->setSearchText("item");
    EXPECT_FALSE(viewer->offersLoadMore());
    EXPECT_EQ(viewer->countText(), "499 matching of 500 loaded"); // all but item 3, "xAbY"
    viewer->clearSearch();
    EXPECT_TRUE(viewer->offersLoadMore());

    for (const char* expected : {"1000 of 1234 rows", "1234 of 1234 rows"}) {
        viewer->loadMoreRows();
        ASSERT_TRUE(settled());
        EXPECT_EQ(viewer->countText(), expected);
    }
    EXPECT_FALSE(viewer->offersLoadMore());
    EXPECT_EQ(viewer->rows()->size(), 1234u);
    EXPECT_EQ(viewer->rows()->back().id, 1234);
    viewer->loadMoreRows(); // nothing left: no load starts
    EXPECT_FALSE(viewer->isLoading());
}

TEST_F(DataViewerTest, SearchFindsTextsIgnoringCaseAndFallsBackToTheRowId) {
    ASSERT_TRUE(show("items"));
    const struct {
        const char* search;
        std::size_t count;
        std::vector<std::int64_t> first; // the first ids shown
    } cases[] = {
        {"ab", 1, {3}},               // "xAbY"
        {"555", 2, {7, 422}},         // a text, and item 422's owner 555
        {"null", 499, {1, 2, 3}},     // every code but item 7's, which is "555"
        {"14", 29, {14, 20, 21, 59}}, // item 14 by its id alone; 20 and 21 by owners 141, 148
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        viewer->setSearchText(c.search);
        const auto ids = shownIds();
        EXPECT_EQ(ids.size(), c.count);
        ASSERT_GE(ids.size(), c.first.size());
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), ids.begin()));
    }
    viewer->setSearchText("no such thing");
    EXPECT_EQ(viewer->content(), Content::noMatches);
    EXPECT_EQ(viewer->countText(), "0 matching of 500 loaded");
    viewer->clearSearch();
    EXPECT_EQ(viewer->content(), Content::grid);
}

TEST_F(DataViewerTest, EmptyTablesErrorsAndRetry) {
    ASSERT_TRUE(show("blank"));
    EXPECT_EQ(viewer->content(), Content::emptyTable);
    EXPECT_EQ(viewer->countText(), "");

    // Rows without a row id cannot be paged here: SQLite's own message is shown.
    ASSERT_TRUE(show("pairs"));
    EXPECT_EQ(viewer->content(), Content::error);
    ASSERT_TRUE(viewer->errorMessage());
    EXPECT_NE(viewer->errorMessage()->find("SQLite error"), std::string::npos) << *viewer->errorMessage();

    // A table dropped after the schema was read fails; once it is back, Retry shows it.
    // The browser reads the working copy made when the file was opened.
    const std::string copy = *state.databaseURL();
    test::runSql(copy, "DROP TABLE blank;");
    ASSERT_TRUE(show("blank"));
    EXPECT_EQ(viewer->content(), Content::error);
    EXPECT_NE(viewer->errorMessage()->find("no such table"), std::string::npos);
    test::runSql(copy,
                 "CREATE TABLE blank(id INTEGER PRIMARY KEY, note TEXT); INSERT INTO blank VALUES (1, 'x');");
    viewer->loadData();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(viewer->errorMessage());
    EXPECT_EQ(viewer->content(), Content::grid);
    EXPECT_EQ(viewer->countText(), "1 of 1 rows");
}

TEST_F(DataViewerTest, ChoosingATableClearsSearchAndSelectionAndTheSameTableDoesNotReload) {
    ASSERT_TRUE(show("items"));
    viewer->setSelection(DataGridSelection::row(5));
    viewer->setSearchText("5");
    state.setSelectedTable(table("items")); // the same value
    EXPECT_FALSE(viewer->isLoading());
    EXPECT_EQ(viewer->searchText(), "5");
    ASSERT_TRUE(show("owners"));
    EXPECT_EQ(viewer->searchText(), "");
    EXPECT_EQ(viewer->selection(), DataGridSelection::none());
    EXPECT_EQ(viewer->countText(), "500 of 600 rows");
}

TEST_F(DataViewerTest, FollowingAKeySelectsTheRowOrSearchesForItAndBackReturns) {
    ASSERT_TRUE(show("items"));
    viewer->setSelection(DataGridSelection::cell(2, "owner_id"));

    // Inside the first page: the row is chosen, the sidebar follows.
    viewer->navigateToForeignKey("owners", "id", 15);
    ASSERT_TRUE(settled());
    EXPECT_EQ(state.selectedTable()->name, "owners");
    EXPECT_EQ(viewer->selection(), DataGridSelection::row(15));
    ASSERT_NE(viewer->selectedRow(), nullptr);
    EXPECT_EQ(viewer->selectedRow()->id, 15);

    // Beyond it: nothing is chosen and the number goes into the search.
    viewer->navigateToForeignKey("owners", "id", 550);
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer->selection(), DataGridSelection::none());
    EXPECT_EQ(viewer->searchText(), "550");

    // A row id wins, whatever the column; else the column's value (item 422 has owner 555).
    viewer->navigateToForeignKey("items", "owner_id", 8);
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer->selection(), DataGridSelection::row(8));
    viewer->navigateToForeignKey("items", "owner_id", 555); // to the table already shown
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer->selection(), DataGridSelection::row(422));

    viewer->navigateToForeignKey("no_such_table", "id", 1); // ignored
    EXPECT_FALSE(viewer->isLoading());

    // Back: items with row 8, owners with the search for 550, then owners with row 15, then items
    // with its cell.
    ASSERT_TRUE(viewer->canGoBack());
    viewer->goBack();
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer->selection(), DataGridSelection::row(8));
    viewer->goBack();
    ASSERT_TRUE(settled());
    EXPECT_EQ(state.selectedTable()->name, "owners");
    EXPECT_EQ(viewer->searchText(), "550");
    viewer->goBack();
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer->selection(), DataGridSelection::row(15));
    EXPECT_EQ(viewer->searchText(), "");
    viewer->goBack();
    ASSERT_TRUE(settled());
    EXPECT_EQ(state.selectedTable()->name, "items");
    EXPECT_EQ(viewer->selection(), DataGridSelection::cell(2, "owner_id"));
    EXPECT_FALSE(viewer->canGoBack());
    ASSERT_TRUE(viewer->canGoForward());
    viewer->goForward();
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer->selection(), DataGridSelection::row(15));
}

TEST_F(DataViewerTest, AStaleLoadNeverReplacesTheRowsOfANewerTable) {
    ASSERT_TRUE(show("items"));
    // The load of owners is held before it reads anything; others run freely.
    std::atomic<int> loads = 0;
    viewer->setLoadGate([&](const std::string& table) {
        ++loads;
        if (table == "owners")
            held.acquire();
    });
    state.setSelectedTable(table("owners"));
    EXPECT_TRUE(viewer->isLoading());
    EXPECT_EQ(viewer->content(), Content::loading);
    // The count of the table before stays until the new one arrives.
    EXPECT_EQ(viewer->countText(), "0 of 1234 rows");

    state.setSelectedTable(table("blank"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer->content(), Content::emptyTable);

    held.release(); // the owners load now ends, too late
    // Each load hands its results to a watcher of the viewer, which goes once it has passed on
    // the last of them: with none left, the stale load has said all it will.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewer->findChildren<QFutureWatcherBase*>().isEmpty(); }, 20000));
    EXPECT_EQ(viewer->content(), Content::emptyTable);
    EXPECT_TRUE(viewer->rows()->empty());
    EXPECT_EQ(viewer->totalRowCount(), 0);
    EXPECT_EQ(loads.load(), 2);
}

TEST(DataViewerWithoutAFile, AModelsFolderShowsTheEmptyState) {
    test::TempDir dir;
    test::writeFile(dir.file("Models.swift"),
                    "import SwiftData\n@Model final class Note {\n  var title: String\n}\n");
    AppState state;
    QSignalSpy finished(&state, &AppState::openFinished);
    state.openModelsFolder(QString::fromStdString(dir.path()));
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_TRUE(state.schema());
    DataViewer viewer(state);
    state.setSelectedTable(state.schema()->tables.front());
    EXPECT_FALSE(viewer.isLoading());
    EXPECT_EQ(viewer.content(), Content::emptyTable);
}
