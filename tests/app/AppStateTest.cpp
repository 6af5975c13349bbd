#include "app/AppState.h"

#include "layout/DiagramLayout.h"
#include "support/TestDatabase.h"
#include "support/TestSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

class AppStateTest : public ::testing::Test {
  protected:
    // Opens `path` and waits for the open to end; returns whether it succeeded.
    bool open(const std::string& path) {
        QSignalSpy finished(&state, &AppState::openFinished);
        state.openPath(QString::fromStdString(path));
        EXPECT_TRUE(state.isLoading());
        EXPECT_TRUE(finished.wait(10000));
        EXPECT_FALSE(state.isLoading());
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    std::string shop() { return test::writeShop(dir); }
    TempDir dir;
    AppState state;
};

} // namespace

// A new state shows no document, and its view already stands where an open leaves one: the first
// open changes the document and nothing the canvas would have to animate or redraw for.
TEST_F(AppStateTest, TheFirstOpenBringsADocumentAndLeavesTheViewAsItStands) {
    EXPECT_FALSE(state.schema());
    EXPECT_FALSE(state.selectedTable());
    EXPECT_FALSE(state.databaseURL());
    QSignalSpy schemaChanges(&state, &AppState::schemaChanged);
    QSignalSpy selectionChanges(&state, &AppState::selectedTableChanged);
    QSignalSpy urlChanges(&state, &AppState::databaseURLChanged);
    std::vector<std::unique_ptr<QSignalSpy>> viewChanges;
    for (const auto signal :
         {&AppState::zoomLevelChanged, &AppState::panOffsetChanged, &AppState::viewModeChanged,
          &AppState::layoutDirectionChanged, &AppState::sourceTypeChanged, &AppState::tablePositionsChanged})
        viewChanges.push_back(std::make_unique<QSignalSpy>(&state, signal));

    ASSERT_TRUE(open(shop()));
    EXPECT_EQ(schemaChanges.count(), 1);
    EXPECT_EQ(selectionChanges.count(), 1);
    EXPECT_EQ(urlChanges.count(), 1);
    for (std::size_t i = 0; i < viewChanges.size(); ++i)
        EXPECT_TRUE(viewChanges[i]->isEmpty()) << "view signal " << i;
}

TEST_F(AppStateTest, OpeningSelectsTheFirstTableAndResetsTheView) {
    state.setZoomLevel(2.5);
    state.setPanOffset({30, -20});
    state.setViewMode(ViewMode::data);
    state.updateTablePosition("old", 1, 2);
    ASSERT_TRUE(open(shop()));

    ASSERT_TRUE(state.schema());
    EXPECT_EQ(state.schema()->fileName, "shop.db");
    EXPECT_EQ(state.schema()->tables.size(), 3u);
    ASSERT_TRUE(state.selectedTable());
    EXPECT_EQ(state.selectedTable()->name, "customers");
    EXPECT_EQ(state.zoomLevel(), 1.0);
    EXPECT_EQ(state.panOffset(), Size{});
    EXPECT_EQ(state.viewMode(), ViewMode::erd);
    EXPECT_TRUE(state.tablePositions().empty());
    EXPECT_FALSE(state.errorMessage());
    EXPECT_EQ(state.securityScopedURL(), dir.file("shop.db"));

    // The working copy lives in this run's private directory, under the same file name.
    ASSERT_TRUE(state.databaseURL());
    const QString copy = QString::fromStdString(*state.databaseURL());
    EXPECT_TRUE(copy.startsWith(state.temporaryDirectory() + "/"));
    EXPECT_EQ(QFileInfo(copy).fileName(), "shop.db");
    struct stat info {};
    ASSERT_EQ(stat(state.temporaryDirectory().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AppStateTest, OpeningADatabaseWithoutTablesSelectsNothing) {
    const std::string path = dir.file("none.db");
    test::runSql(path, "PRAGMA user_version = 3;");
    ASSERT_TRUE(open(path));
    EXPECT_TRUE(state.schema()->tables.empty());
    EXPECT_FALSE(state.selectedTable());
}

TEST_F(AppStateTest, AFailedOpenKeepsTheDocumentSelectionZoomAndPan) {
    ASSERT_TRUE(open(shop()));
    const auto schema = state.schema();
    const auto copy = state.databaseURL();
    state.setSelectedTable(state.schema()->tables[2]);
    state.setZoomLevel(1.75);
    state.setPanOffset({12, 34});

    // A broken file with the same name as the open document must not replace its working copy.
    TempDir other;
    test::writeFile(other.file("shop.db"), std::string(300, 'n') + " notes, not a database");
    QSignalSpy schemaChanges(&state, &AppState::schemaChanged);
    ASSERT_FALSE(open(other.file("shop.db")));

    ASSERT_TRUE(state.errorMessage());
    const std::string& message = *state.errorMessage();
    EXPECT_TRUE(
        message.starts_with("Cannot open database at '" + state.temporaryDirectory().toStdString() + "/"))
        << message;
    EXPECT_TRUE(
        message.ends_with("/shop.db'. The database may be locked, corrupted, or require WAL files (-shm, "
                          "-wal) that are missing."))
        << message;
    EXPECT_EQ(state.schema(), schema);
    EXPECT_EQ(state.databaseURL(), copy);
    EXPECT_EQ(state.selectedTable()->name, "products");
    EXPECT_EQ(state.zoomLevel(), 1.75);
    EXPECT_EQ(state.panOffset(), (Size{12, 34}));
    EXPECT_TRUE(schemaChanges.isEmpty());
    EXPECT_TRUE(test::fileExists(*copy)); // the data browser still reads it

    ASSERT_FALSE(open(dir.file("missing.db")));
    EXPECT_EQ(state.errorMessage(),
              "Cannot copy '" + dir.file("missing.db") + "': No such file or directory.");
    EXPECT_EQ(state.schema(), schema);
}

TEST_F(AppStateTest, SettersSignalOnlyRealChanges) {
    QSignalSpy zoom(&state, &AppState::zoomLevelChanged);
    QSignalSpy pan(&state, &AppState::panOffsetChanged);
    QSignalSpy positions(&state, &AppState::tablePositionsChanged);
    QSignalSpy panel(&state, &AppState::showOpenPanelChanged);
    state.setZoomLevel(1.0);
    state.setPanOffset({});
    state.setShowOpenPanel(false);
    EXPECT_EQ(zoom.count() + pan.count() + panel.count(), 0);
    state.setZoomLevel(2.0);
    state.setZoomLevel(2.0);
    state.setShowOpenPanel(true);
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(panel.count(), 1);

    state.updateTablePosition("orders", 10, 20);
    state.updateTablePosition("orders", 10, 20);
    state.updateTablePosition("orders", 11, 20);
    EXPECT_EQ(positions.count(), 2);
    EXPECT_EQ(state.tablePositions().at("orders"), (Point{11, 20}));
}

TEST_F(AppStateTest, DisplayedTablesPutDraggedTablesWhereTheyWereDropped) {
    EXPECT_TRUE(state.displayedTables().empty()); // no document
    state.updateTablePosition("orders", 5, 5);
    EXPECT_TRUE(state.displayedTables().empty());

    ASSERT_TRUE(open(shop()));
    state.updateTablePosition("customers", 900, 700);
    const auto laidOut = state.schema()->tables;
    const auto shown = state.displayedTables();
    ASSERT_EQ(shown.size(), laidOut.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(laidOut[i].name);
        EXPECT_EQ(shown[i].id, laidOut[i].id); // the document's order
        const Point expected = laidOut[i].id == "customers" ? Point{900, 700} : laidOut[i].position;
        EXPECT_EQ(shown[i].position, expected);
        EXPECT_EQ(shown[i].columns, laidOut[i].columns);
    }

    // A relayout forgets the drags: the laid-out places show again.
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    state.relayout();
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state.displayedTables(), state.schema()->tables);
}

TEST_F(AppStateTest, ALaterOpenSupersedesOneStillRunning) {
    const std::string first = shop();
    const std::string second = dir.file("second.db");
    test::runSql(second, "CREATE TABLE only_table(x);");
    QSignalSpy finished(&state, &AppState::openFinished);
    state.openDatabase(QString::fromStdString(first));
    state.openDatabase(QString::fromStdString(second));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.schema()->fileName, "second.db");
}

TEST_F(AppStateTest, CopiesCompanionsAndSkipsMissingOnes) {
    const std::string path = dir.file("data.db");
    test::runSql(path, "CREATE TABLE t(x);");
    test::writeFile(path + "-shm", "");
    test::writeFile(path + "-wal", "");
    ASSERT_TRUE(open(path));
    const std::string copy = *state.databaseURL();
    EXPECT_TRUE(test::fileExists(copy + "-wal"));
    EXPECT_FALSE(test::fileExists(copy + "-journal"));
}

// The user's file is never written: same bytes, same modification time, no new companions.
TEST_F(AppStateTest, NeverTouchesTheUsersFiles) {
    namespace fs = std::filesystem;
    const std::string plain = dir.file("plain.db");
    test::runSql(plain, "CREATE TABLE a(x); INSERT INTO a VALUES (1);");
    const std::string wal = dir.file("wal.db");
    test::runSql(wal, "PRAGMA journal_mode = WAL; CREATE TABLE b(y);");
    const std::string live = dir.file("live.db");
    test::runSql(live, "PRAGMA journal_mode = WAL; CREATE TABLE c(z);");

    // Another program holds live.db open with uncommitted-to-main changes in its log.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA wal_autocheckpoint = 0; CREATE TABLE d(w); INSERT INTO d VALUES (1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    struct Snapshot {
        std::string bytes;
        fs::file_time_type modified;
        std::vector<std::string> entries;
    };
    const auto snapshot = [&](const std::string& path) {
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        return Snapshot{test::readFile(path), fs::last_write_time(path), entries};
    };
    for (const std::string& path : {plain, wal, live}) {
        const Snapshot before = snapshot(path);
        const std::string walBytes = test::fileExists(path + "-wal") ? test::readFile(path + "-wal") : "";
        ASSERT_TRUE(open(path)) << *state.errorMessage();
        const Snapshot after = snapshot(path);
        EXPECT_EQ(after.bytes, before.bytes) << path;
        EXPECT_EQ(after.modified, before.modified) << path;
        EXPECT_EQ(after.entries, before.entries) << path;
        if (test::fileExists(path + "-wal")) {
            EXPECT_EQ(test::readFile(path + "-wal"), walBytes);
        }
    }
    // The open application's newest table is in the diagram although only its log has it.
    ASSERT_EQ(state.schema()->tables.size(), 2u);
    EXPECT_EQ(state.schema()->tables[1].name, "d");
    sqlite3_close(writer);
}

TEST_F(AppStateTest, RelayoutForgetsDraggedPositionsAndKeepsTheView) {
    QSignalSpy schemaChanges(&state, &AppState::schemaChanged);
    state.relayout(); // nothing loaded: nothing happens
    EXPECT_FALSE(state.schema());
    EXPECT_TRUE(schemaChanges.isEmpty());

    state.setLayoutSeed(11);
    ASSERT_TRUE(open(shop()));
    const auto selected = state.selectedTable();
    const Point before = state.schema()->tables[0].position;
    state.updateTablePosition("customers", 900, 900);
    state.setZoomLevel(0.5);
    state.setPanOffset({40, 50});

    state.setLayoutDirection(LayoutDirection::leftToRight);
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    state.relayout();
    EXPECT_TRUE(state.tablePositions().empty()); // at once
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state.zoomLevel(), 0.5);
    EXPECT_EQ(state.panOffset(), (Size{40, 50}));
    EXPECT_EQ(state.selectedTable(), selected);
    // orders references customers: left to right, customers now lies to the right of orders.
    const auto& tables = state.schema()->tables;
    EXPECT_NE(tables[0].position, before);
    EXPECT_GT(tables[0].position.x, tables[1].position.x);
    EXPECT_EQ(tables[0].position.y, 165); // centred on the first column: orders and products, 222 high
    ASSERT_EQ(state.routedEdges().size(), 1u);
    const auto& waypoints = state.routedEdges()[0].waypoints;
    EXPECT_EQ(waypoints.front().x, tables[1].position.x + 94); // leaves the right side of orders, 188 wide
}

// shop(): orders (key id, foreign key customer_id) and products above customers (key id, name).
// The second layer is 92 high with every row, 70 with the key rows, 48 with the header alone.
TEST_F(AppStateTest, TheTableDetailSizesTheNodesOfAnOpenAndOfARelayout) {
    const auto customersY = [&] { return test::tableNamed(*state.schema(), "customers").position.y; };
    // The route from the bottom of orders (at y 100) to the top of customers.
    const auto routeEnds = [&] {
        EXPECT_EQ(state.routedEdges().size(), 1u);
        const auto& waypoints = state.routedEdges().at(0).waypoints;
        return std::pair(waypoints.front().y, waypoints.back().y);
    };
    const std::string path = shop();
    state.setLayoutSeed(11);
    state.setTableDetail(TableDetail::keys);
    ASSERT_TRUE(open(path));
    EXPECT_EQ(customersY(), 100 + 46 + 180 + 35);
    EXPECT_EQ(routeEnds(), std::pair(146.0, 326.0));

    state.updateTablePosition("customers", 900, 900);
    state.setZoomLevel(0.5);
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    QSignalSpy detailChanges(&state, &AppState::tableDetailChanged);
    state.setTableDetail(TableDetail::none);
    state.setTableDetail(TableDetail::none);
    EXPECT_EQ(detailChanges.count(), 1);
    state.relayout();
    EXPECT_TRUE(state.tablePositions().empty()); // at once, as for a change of direction
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(customersY(), 100 + 24 + 180 + 24);
    EXPECT_EQ(routeEnds(), std::pair(124.0, 304.0));
    EXPECT_EQ(state.zoomLevel(), 0.5);

    // Changed while a document loads: the document is laid out again for the new detail.
    relaid.clear();
    state.openDatabase(QString::fromStdString(path));
    state.setTableDetail(TableDetail::all);
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(customersY(), 100 + 46 + 180 + 46);
    EXPECT_EQ(routeEnds(), std::pair(146.0, 326.0));
}

TEST_F(AppStateTest, OnlyTheLastRelayoutApplies) {
    state.setLayoutSeed(11);
    ASSERT_TRUE(open(shop()));
    const auto laidOut = state.schema()->tables;
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    state.setLayoutDirection(LayoutDirection::leftToRight);
    state.relayout();
    state.setLayoutDirection(LayoutDirection::topToBottom);
    state.relayout();
    // Every job runs on one worker in the order asked for, and its result comes back as an event
    // posted in that order: once the last one is in, the first one's has been handled. Whatever
    // else is still posted is handled before the signals are counted.
    ASSERT_TRUE(relaid.wait(10000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(relaid.size(), 1);                // the first one's result was dropped
    EXPECT_EQ(state.schema()->tables, laidOut); // top to bottom again, as opened

    // An open asked for while a relayout runs: the relayout's result never shows.
    test::runSql(dir.file("other.db"), "CREATE TABLE lone(id);");
    relaid.clear();
    state.setLayoutDirection(LayoutDirection::leftToRight);
    state.relayout();
    ASSERT_TRUE(open(dir.file("other.db")));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(relaid.isEmpty());
    EXPECT_EQ(state.schema()->tables.at(0).name, "lone");
}

TEST_F(AppStateTest, RoutesEveryRelationshipWhoseTablesExist) {
    const std::string path = dir.file("partial.db");
    test::runSql(
        path, "CREATE TABLE a(id INTEGER PRIMARY KEY, b_id INT REFERENCES b(id), gone INT REFERENCES ghost);"
              "CREATE TABLE b(id INTEGER PRIMARY KEY, parent INT REFERENCES b(id));");
    ASSERT_TRUE(open(path));
    ASSERT_EQ(state.schema()->relationships.size(), 3u);
    ASSERT_EQ(state.routedEdges().size(), 2u);              // the key to the missing table has no edge
    EXPECT_EQ(state.routedEdges()[1].waypoints.size(), 8u); // b's self reference loop
    for (const auto& edge : state.routedEdges())
        EXPECT_EQ(edge.cornerRadius, 8);
}

namespace {

// Two models that refer to each other, written as they usually are.
void writeTripFolder(const std::string& folder) {
    std::filesystem::create_directories(folder);
    test::writeFile(folder + "/Trip.swift", "@Model\n"
                                            "final class Trip {\n"
                                            "    var name: String\n"
                                            "    @Relationship(deleteRule: .cascade) var items: [Item] = []\n"
                                            "}\n");
    test::writeFile(folder + "/Item.swift", "@Model\n"
                                            "final class Item {\n"
                                            "    var title: String\n"
                                            "    var trip: Trip?\n"
                                            "}\n");
}

bool openFolder(AppState& state, const std::string& path) {
    QSignalSpy finished(&state, &AppState::openFinished);
    state.openModelsFolder(QString::fromStdString(path));
    EXPECT_TRUE(state.isLoading()); // the parse runs off the UI thread
    EXPECT_TRUE(finished.wait(10000));
    EXPECT_FALSE(state.isLoading());
    return !finished.isEmpty() && finished.first().first().toBool();
}

} // namespace

TEST_F(AppStateTest, OpeningAModelsFolderReplacesTheDatabaseDocument) {
    const std::string db = shop();
    ASSERT_TRUE(open(db));
    const std::string copy = *state.databaseURL();
    state.setZoomLevel(3);
    state.setPanOffset({5, 6});
    state.setViewMode(ViewMode::data);
    state.updateTablePosition("orders", 1, 2);

    const std::string folder = dir.file("Planner");
    writeTripFolder(folder);
    state.setLayoutSeed(3);
    ASSERT_TRUE(openFolder(state, folder)) << state.errorMessage().value_or("");

    EXPECT_FALSE(state.databaseURL()); // nothing for the data browser to read
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test::fileExists(copy); })); // removed on the worker
    EXPECT_EQ(state.sourceType(), SourceType::modelsFolder);
    EXPECT_EQ(state.securityScopedURL(), folder);
    ASSERT_TRUE(state.schema());
    EXPECT_EQ(state.schema()->fileName, "Planner");
    ASSERT_EQ(state.schema()->tables.size(), 2u);
    EXPECT_EQ(state.schema()->tables[0].name, "Item"); // files in name order
    EXPECT_EQ(state.selectedTable(), state.schema()->tables[0]);
    EXPECT_TRUE(state.tablePositions().empty());
    EXPECT_EQ(state.viewMode(), ViewMode::erd);
    EXPECT_EQ(state.zoomLevel(), 1.0);
    EXPECT_EQ(state.panOffset(), Size{});
    EXPECT_EQ(state.schema()->relationships.size(), 2u);
    EXPECT_EQ(state.routedEdges().size(), 2u);
    EXPECT_NE(state.schema()->tables[0].position, state.schema()->tables[1].position);

    // Reopening a database afterwards brings the database document back.
    ASSERT_TRUE(open(db));
    EXPECT_EQ(state.sourceType(), SourceType::database);
    EXPECT_TRUE(state.databaseURL());
}

TEST_F(AppStateTest, AFailedFolderOpenKeepsTheDatabaseDiagram) {
    ASSERT_TRUE(open(shop()));
    const auto schema = state.schema();
    const auto copy = state.databaseURL();
    state.setSelectedTable(state.schema()->tables[1]);
    state.setZoomLevel(2);

    const std::string folder = dir.file("docs");
    std::filesystem::create_directories(folder + "/Sources");
    test::writeFile(folder + "/README.md", "@Model final class Readme {}\n");
    test::writeFile(folder + "/Sources/Trip.swift", "@Model\nfinal class Trip {\n}\n");
    QSignalSpy schemaChanges(&state, &AppState::schemaChanged);
    ASSERT_FALSE(openFolder(state, folder + "/"));

    EXPECT_EQ(state.errorMessage(), "No Swift files found in '" + folder + "'");
    EXPECT_TRUE(schemaChanges.isEmpty());
    EXPECT_EQ(state.schema(), schema);
    EXPECT_EQ(state.databaseURL(), copy);
    EXPECT_TRUE(test::fileExists(*copy));
    EXPECT_EQ(state.sourceType(), SourceType::database);
    EXPECT_EQ(state.selectedTable()->name, "orders");
    EXPECT_EQ(state.zoomLevel(), 2);
}

TEST_F(AppStateTest, TheLastOpenWinsWhateverItOpens) {
    const std::string db = shop();
    const std::string folder = dir.file("Planner");
    writeTripFolder(folder);

    QSignalSpy finished(&state, &AppState::openFinished);
    state.openDatabase(QString::fromStdString(db));
    state.openModelsFolder(QString::fromStdString(folder));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(state.sourceType(), SourceType::modelsFolder);
    EXPECT_FALSE(state.databaseURL());

    finished.clear();
    state.openModelsFolder(QString::fromStdString(folder));
    state.openDatabase(QString::fromStdString(db));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(state.sourceType(), SourceType::database);
    EXPECT_EQ(state.schema()->fileName, "shop.db");
}

// Every field is a property with its change signal: an open announces the document's fields by
// their properties' signals, and each property reads the field's value.
TEST_F(AppStateTest, EveryFieldIsAPropertyWithItsChangeSignal) {
    const struct {
        const char* name;
        bool writable;
        bool changesOnOpen;
    } fields[] = {
        {"databaseURL", false, true},       {"schema", false, true},       {"selectedTable", true, true},
        {"isLoading", false, true},         {"errorMessage", true, false}, {"showOpenPanel", true, false},
        {"showFolderPanel", true, false},   {"zoomLevel", true, false},    {"panOffset", true, false},
        {"sourceType", false, false},       {"viewMode", true, false},     {"layoutDirection", true, false},
        {"tableDetail", true, false},       {"routedEdges", false, true},  {"tablePositions", false, false},
        {"securityScopedURL", false, true}, {"tableFilter", true, false},  {"focusTable", false, false},
        {"focusDepth", true, false},        {"focusSizes", false, false},  {"notice", false, false},
        {"loadProgress", false, false}};
    const QMetaObject& meta = AppState::staticMetaObject;
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), static_cast<int>(std::size(fields)));
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        const int index = meta.indexOfProperty(f.name);
        ASSERT_GE(index, 0);
        const QMetaProperty property = meta.property(index);
        EXPECT_EQ(property.isWritable(), f.writable);
        ASSERT_TRUE(property.hasNotifySignal());
        EXPECT_EQ(property.notifySignal().name(), QByteArray(f.name) + "Changed");
        spies.push_back(std::make_unique<QSignalSpy>(&state, property.notifySignal()));
    }
    ASSERT_TRUE(open(shop()));
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(!spies[i]->isEmpty(), fields[i].changesOnOpen) << fields[i].name;

    EXPECT_EQ(state.property("schema").value<AppState::SharedSchema>(), state.schema());
    EXPECT_EQ(state.property("selectedTable").value<AppState::OptionalTable>(), state.selectedTable());
    EXPECT_EQ(state.property("databaseURL").value<AppState::OptionalText>(), state.databaseURL());
    EXPECT_TRUE(state.setProperty("viewMode", QVariant::fromValue(ViewMode::data)));
    EXPECT_EQ(state.viewMode(), ViewMode::data);
}

// The table filter finds tables by their names and by their columns' names, letter case and the
// spaces around it ignored, and follows the document.
TEST_F(AppStateTest, TheTableFilterFindsTablesByNameAndByColumn) {
    const std::string path = dir.file("find.db");
    test::runSql(path, "CREATE TABLE customers(id INTEGER PRIMARY KEY, customer_name TEXT);"
                       "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER, Customer_Note TEXT);"
                       "CREATE TABLE Étapes(id INTEGER PRIMARY KEY, ÉTAT TEXT);"
                       "CREATE TABLE notes(body TEXT);");
    ASSERT_TRUE(open(path));
    const auto& tables = state.schema()->tables;
    const auto indexOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (tables[i].name == name)
                return i;
        throw std::runtime_error(name);
    };
    // What the filter finds: per table found, "name" when by its name, then its matching columns.
    const auto found = [&] {
        std::vector<std::string> result;
        for (const TableMatch& match : state.tableMatches()) {
            std::string line = tables[match.table].name + (match.byName ? " by name" : "");
            for (std::size_t column : match.columns)
                line += " " + tables[match.table].columns[column].name;
            result.push_back(line);
        }
        return result;
    };
    const struct {
        const char* text;
        std::vector<std::string> expected; // in schema order (the tables sorted by name)
    } cases[] = {
        {"", {"customers by name", "notes by name", "orders by name", "Étapes by name"}},
        {"   ", {"customers by name", "notes by name", "orders by name", "Étapes by name"}},
        {"customer", {"customers by name customer_name", "orders customer_id Customer_Note"}},
        {" CUSTOMER_N ", {"customers customer_name", "orders Customer_Note"}},
        {"éta", {"Étapes by name ÉTAT"}},
        {"ote", {"notes by name", "orders Customer_Note"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        state.setTableFilter(c.text);
        EXPECT_EQ(state.isFilteringTables(), !std::string(c.text).empty() && std::string(c.text) != "   ");
        EXPECT_EQ(found(), c.expected);
    }
    state.setTableFilter("customer");
    ASSERT_TRUE(state.tableMatch(indexOf("orders")));
    EXPECT_FALSE(state.tableMatch(indexOf("notes")));
    // Another document keeps the text and finds in the new one.
    QSignalSpy changed(&state, &AppState::tableMatchesChanged);
    ASSERT_TRUE(open(shop()));
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(state.tableFilter(), "customer");
    for (const TableMatch& match : state.tableMatches())
        EXPECT_LT(match.table, state.schema()->tables.size());
}

namespace {

std::vector<std::string> namesOf(const AppState::SharedSchema& schema) {
    std::vector<std::string> names;
    for (const auto& table : schema->tables)
        names.push_back(table.name);
    return names;
}

// A chain a -> b -> c -> d and a table e apart.
std::string chain(const TempDir& dir, const std::string& name = "chain.db") {
    const std::string path = dir.file(name);
    test::runSql(path, "CREATE TABLE a(id INTEGER PRIMARY KEY, b_ref INT REFERENCES b(id));"
                       "CREATE TABLE b(id INTEGER PRIMARY KEY, c_ref INT REFERENCES c(id));"
                       "CREATE TABLE c(id INTEGER PRIMARY KEY, d_ref INT REFERENCES d(id));"
                       "CREATE TABLE d(id INTEGER PRIMARY KEY);"
                       "CREATE TABLE e(id INTEGER PRIMARY KEY);");
    return path;
}

FocusedDiagram expectedFocus(const DatabaseSchema& whole, const std::string& name, int depth,
                             std::uint64_t seed, LayoutDirection direction = LayoutDirection::topToBottom) {
    LayoutRandom random(seed);
    LayoutConfiguration configuration;
    configuration.direction = direction;
    return focusDiagram(whole, findFocusTable(whole.tables, name), depth, configuration, random);
}

} // namespace

TEST_F(AppStateTest, AFocusShowsTheNearTablesAndShowAllReturnsToTheWholeDiagramAsItWas) {
    state.setLayoutSeed(5);
    ASSERT_TRUE(open(chain(dir)));
    state.setSelectedTable(test::tableNamed(*state.schema(), "c"));
    state.updateTablePosition("a", 900, 900);
    state.setZoomLevel(1.5);
    state.setPanOffset({10, 20});
    const auto whole = state.schema();
    const auto edges = state.routedEdges();
    const auto positions = state.tablePositions();
    const auto selected = state.selectedTable();

    EXPECT_FALSE(state.focusOn("ghost", 1));
    EXPECT_FALSE(state.isFocused());
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    QSignalSpy focusChanges(&state, &AppState::focusTableChanged);
    ASSERT_TRUE(state.focusOn("B", 1));
    EXPECT_EQ(state.focusTable(), "b"); // at once; the diagram follows
    EXPECT_EQ(focusChanges.count(), 1);
    ASSERT_TRUE(relaid.wait(10000));

    const FocusedDiagram expected = expectedFocus(*whole, "b", 1, 5);
    EXPECT_EQ(namesOf(state.schema()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(*state.schema(), expected.schema);
    EXPECT_EQ(state.routedEdges(), expected.edges);
    EXPECT_EQ(state.wholeSchema(), whole);
    EXPECT_TRUE(state.tablePositions().empty());
    EXPECT_EQ(state.focusSizes(), (AppState::FocusSizes{3, 4, 4, 4, 4}));
    EXPECT_TRUE(state.isShown(0));
    EXPECT_FALSE(state.isShown(3));
    EXPECT_EQ(state.selectedTable(), test::tableNamed(*state.schema(), "c")); // among the focused

    // Dragging, zooming and a deeper focus change only the focused diagram.
    state.updateTablePosition("b", 5, 5);
    state.setZoomLevel(0.7);
    state.setFocusDepth(2);
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(namesOf(state.schema()), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(state.focusDepth(), 2);
    EXPECT_EQ(*state.schema(), expectedFocus(*whole, "b", 2, 5).schema);
    // Moving the focus elsewhere selects the new focused table when the selection is left out.
    ASSERT_TRUE(state.focusOn("e", 1));
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(namesOf(state.schema()), (std::vector<std::string>{"e"}));
    EXPECT_EQ(state.selectedTable()->name, "e");

    state.showAll();
    EXPECT_FALSE(state.isFocused());
    EXPECT_EQ(state.schema(), whole);
    EXPECT_EQ(state.routedEdges(), edges);
    EXPECT_EQ(state.tablePositions(), positions);
    EXPECT_EQ(state.selectedTable(), selected);
    EXPECT_EQ(state.zoomLevel(), 1.5);
    EXPECT_EQ(state.panOffset(), (Size{10, 20}));
    EXPECT_EQ(state.focusSizes(), AppState::FocusSizes{});
    EXPECT_TRUE(state.isShown(3));
}

TEST_F(AppStateTest, TheFocusStaysThroughARelayoutAndAnOpenWhileItsTableExists) {
    state.setLayoutSeed(9);
    const std::string path = chain(dir);
    ASSERT_TRUE(open(path));
    QSignalSpy relaid(&state, &AppState::relayoutFinished);
    ASSERT_TRUE(state.focusOn("d", 1));
    ASSERT_TRUE(relaid.wait(10000));
    const auto wholeBefore = state.wholeSchema();

    // A change of direction lays out the focus and the whole diagram again.
    state.setLayoutDirection(LayoutDirection::leftToRight);
    state.relayout();
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state.focusTable(), "d");
    LayoutRandom random(9);
    std::vector<TableSchema> tables = wholeBefore->tables;
    const auto wholeAfter =
        makeSchema(layoutTables(tables, LayoutDirection::leftToRight, TableDetail::all,
                                AppState::layerSeparation, AppState::nodeSeparation, random),
                   "chain.db");
    EXPECT_EQ(*state.wholeSchema(), wholeAfter);
    EXPECT_EQ(*state.schema(), expectedFocus(wholeAfter, "d", 1, 9, LayoutDirection::leftToRight).schema);
    relaid.clear();
    state.showAll();
    EXPECT_EQ(*state.schema(), wholeAfter);
    EXPECT_EQ(relaid.count(), 1); // the whole diagram was laid out anew meanwhile: the canvas fits it

    // Another open keeps the focus on a table of the same name, else shows every table.
    ASSERT_TRUE(state.focusOn("c", 1));
    ASSERT_TRUE(relaid.wait(10000));
    ASSERT_TRUE(open(path));
    EXPECT_EQ(state.focusTable(), "c");
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(namesOf(state.schema()), (std::vector<std::string>{"b", "c", "d"}));
    ASSERT_TRUE(open(shop()));
    EXPECT_FALSE(state.isFocused());
    EXPECT_EQ(state.schema()->tables.size(), 3u);

    // Show All before the focus is laid out: the focus never shows.
    ASSERT_TRUE(state.focusOn("orders", 1));
    state.showAll();
    state.relayout();
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state.schema()->tables.size(), 3u);
    EXPECT_FALSE(state.isFocused());
}

// An SQL script runs into a working copy of its own, which the diagram and the data browser read
// like a database's; the rows it skipped are said in the status line.
TEST_F(AppStateTest, AnSqlScriptOpensThroughAWorkingCopy) {
    const std::string script = dir.file("schema.sql");
    test::writeFile(script,
                    "CREATE TABLE customers(id INTEGER PRIMARY KEY);\n"
                    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INT REFERENCES customers(id));\n"
                    "INSERT INTO customers VALUES(1);\nINSERT INTO customers VALUES(1);\n");
    ASSERT_TRUE(open(script)) << state.errorMessage().value_or("");
    EXPECT_EQ(state.sourceType(), SourceType::sqlScript);
    EXPECT_EQ(state.schema()->fileName, "schema.sql");
    EXPECT_EQ(state.schema()->tables.size(), 2u);
    ASSERT_TRUE(state.databaseURL());
    EXPECT_TRUE(QString::fromStdString(*state.databaseURL()).startsWith(state.temporaryDirectory()));
    EXPECT_EQ(state.skippedStatements().count, 1u);
    EXPECT_EQ(state.notice(),
              "1 statement was skipped (schema.sql, line 4: UNIQUE constraint failed: customers.id)");
    EXPECT_EQ(state.documentPath().toStdString(), script);

    // A database opened next has no skipped statements to tell of.
    ASSERT_TRUE(open(shop()));
    EXPECT_EQ(state.skippedStatements().count, 0u);
    EXPECT_FALSE(state.notice());
}

// A long script shows how far it has come, and cancelling it keeps the document shown and leaves
// no working copy behind.
TEST_F(AppStateTest, CancellingAScriptKeepsThePreviousDocument) {
    ASSERT_TRUE(open(shop()));
    const auto shown = state.schema();
    const QString kept = QString::fromStdString(*state.databaseURL());
    const std::string script = dir.file("endless.sql");
    test::writeFile(script, "CREATE TABLE t(x);\n-- runs until cancelled\n"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                            "INSERT INTO t SELECT i FROM n;\n");
    QSignalSpy finished(&state, &AppState::openFinished);
    QSignalSpy progressed(&state, &AppState::loadProgressChanged);
    state.openPath(QString::fromStdString(script));
    EXPECT_TRUE(state.isLoading());
    EXPECT_FALSE(state.loadProgress()); // nothing to show in the first half second
    ASSERT_TRUE(progressed.wait(5000));
    ASSERT_TRUE(state.loadProgress());
    EXPECT_EQ(state.loadProgress()->total, std::filesystem::file_size(script));
    EXPECT_EQ(state.loadProgress()->done,
              std::string("CREATE TABLE t(x);\n-- runs until cancelled\n").size());

    state.cancelLoad();
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.loadProgress());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(state.errorMessage());
    EXPECT_EQ(state.schema(), shown);
    EXPECT_EQ(state.sourceType(), SourceType::database);
    // The worker stops the script and its directory goes: only the shown document's copy is left.
    const auto entries = [&] {
        return QDir(state.temporaryDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    for (int i = 0; i < 100 && entries().size() > 1; ++i)
        QTest::qWait(50);
    EXPECT_EQ(entries(), QStringList{QFileInfo(kept).dir().dirName()});
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(finished.count(), 1);
}

// Cancelling the open of a large database, whatever it was doing, keeps the document shown and
// leaves no working copy of the other.
TEST_F(AppStateTest, CancellingADatabaseOpenKeepsThePreviousDocument) {
    ASSERT_TRUE(open(shop()));
    const auto shown = state.schema();
    const QString kept = QString::fromStdString(*state.databaseURL());
    std::string sql;
    for (int i = 0; i < 1500; ++i)
        sql += "CREATE TABLE t" + std::to_string(i) + "(id INTEGER PRIMARY KEY, up INTEGER REFERENCES t" +
               std::to_string(i / 2) + "(id));";
    const std::string large = dir.file("large.db");
    test::runSql(large, sql);
    QSignalSpy finished(&state, &AppState::openFinished);
    state.openPath(QString::fromStdString(large));
    ASSERT_TRUE(state.isLoading());
    state.cancelLoad();
    EXPECT_FALSE(state.isLoading());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(state.schema(), shown);
    const auto entries = [&] {
        return QDir(state.temporaryDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries().size() == 1; }, 60000));
    EXPECT_EQ(entries(), QStringList{QFileInfo(kept).dir().dirName()});
    EXPECT_EQ(state.schema(), shown);
}
