// What the program keeps of a document between sessions (the remembered arrangement and the saved
// views) and how it follows the document's file as another process changes it.

#include "app/AppState.h"
#include "app/ArrangementStore.h"
#include "data/views/DataViewer.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ketterly;
using ketterly::test::TempDir;

namespace {

RememberedArrangement sampleArrangement() {
    RememberedArrangement arrangement;
    arrangement.direction = LayoutDirection::leftToRight;
    arrangement.detail = TableDetail::keys;
    arrangement.positions = {{"orders", {12.5, -40}}, {"Кол-во, шт", {1e6, 0.1}}};
    arrangement.focusTable = "orders";
    arrangement.focusDepth = 2;
    arrangement.views = {
        {"Around orders", std::string("orders"), 3, TableDetail::none, LayoutDirection::topToBottom},
        {"All", std::nullopt, 1, TableDetail::all, LayoutDirection::leftToRight}};
    return arrangement;
}

// Everything in a folder: names, bytes and modification times.
struct FolderState {
    std::map<std::string, std::pair<std::string, qint64>> files;
    bool operator==(const FolderState&) const = default;
};

FolderState folderState(const std::string& path) {
    FolderState state;
    for (const QFileInfo& info : QDir(QString::fromStdString(path)).entryInfoList(QDir::Files | QDir::Hidden))
        state.files[info.fileName().toStdString()] = {
            test::readFile(info.filePath().toStdString()),
            info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch()};
    return state;
}

class DocumentTest : public ::testing::Test {
  protected:
    DocumentTest() {
        // What an earlier test remembered stays with it.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    std::unique_ptr<AppState> newState() {
        auto state = std::make_unique<AppState>();
        state->setLayoutSeed(3);
        state->setRemembersArrangements(true);
        return state;
    }
    // Opens `path` in `state` and waits until it and any relayout it asked for are in place.
    static bool open(AppState& state, const std::string& path) {
        QSignalSpy finished(&state, &AppState::openFinished);
        QSignalSpy relaid(&state, &AppState::relayoutFinished);
        state.openPath(QString::fromStdString(path));
        if (!finished.wait(10000) || !finished.first().first().toBool())
            return false;
        // A remembered direction, detail or focus is laid out after the open.
        while (relaid.wait(300)) {
        }
        return true;
    }
    std::string shop() { return test::writeShop(dir); }
    TempDir dir;
};

} // namespace

TEST(ArrangementStoreTest, WritesAndReadsBackEveryField) {
    const RememberedArrangement arrangement = sampleArrangement();
    EXPECT_EQ(ArrangementStore::decode(ArrangementStore::encode(arrangement)), arrangement);
    EXPECT_EQ(ArrangementStore::decode(ArrangementStore::encode({})), RememberedArrangement{});
}

// A damaged or foreign file is no arrangement; one from a newer version is not read as this one.
TEST(ArrangementStoreTest, RefusesWhatItCannotTrust) {
    const QByteArray good = ArrangementStore::encode(sampleArrangement());
    QByteArray newer = good;
    newer.replace("\"version\": 1", "\"version\": 2");
    ASSERT_NE(newer, good);
    QByteArray deep = good;
    deep.replace("\"depth\": 3", "\"depth\": 9");
    ASSERT_NE(deep, good);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"empty", ""},
                 {"truncated", good.left(good.size() / 2)},
                 {"not an object", "[1, 2]"},
                 {"newer version", newer},
                 {"no version", R"({"direction": "topToBottom"})"},
                 {"a position not a pair", R"({"version": 1, "direction": "topToBottom", "detail": "all",
                    "positions": {"a": [1]}, "focus": null, "views": []})"},
                 {"an unknown direction", R"({"version": 1, "direction": "up", "detail": "all",
                    "positions": {}, "focus": null, "views": []})"},
                 {"a focus too deep", deep}};
    for (const auto& c : cases)
        EXPECT_FALSE(ArrangementStore::decode(c.bytes)) << c.what;
}

// Dragged positions, direction, detail and focus come back on the next open, and nothing is
// written beside or into the user's file.
TEST_F(DocumentTest, TheArrangementSurvivesClosingAndReopening) {
    const std::string path = shop();
    const FolderState before = folderState(dir.path());
    {
        auto state = newState();
        ASSERT_TRUE(open(*state, path));
        EXPECT_FALSE(
            QFile::exists(ArrangementStore::fileFor(QString::fromStdString(path)))); // opening writes nothing
        state->updateTablePosition("customers", 777, -55);
        state->setLayoutDirection(LayoutDirection::leftToRight);
        state->setTableDetail(TableDetail::keys);
        state->updateTablePosition("products", 5, 6);
        ASSERT_TRUE(state->focusOn("orders", 2));
    }
    auto state = newState();
    ASSERT_TRUE(open(*state, path));
    EXPECT_EQ(state->layoutDirection(), LayoutDirection::leftToRight);
    EXPECT_EQ(state->tableDetail(), TableDetail::keys);
    EXPECT_EQ(state->focusTable(), "orders");
    EXPECT_EQ(state->focusDepth(), 2);
    state->showAll();
    EXPECT_EQ(state->tablePositions(),
              (std::map<std::string, Point>{{"customers", {777, -55}}, {"products", {5, 6}}}));
    EXPECT_EQ(folderState(dir.path()), before);

    // Reset forgets the positions, here and in the file.
    state->resetArrangement();
    EXPECT_TRUE(state->tablePositions().empty());
    EXPECT_TRUE(ArrangementStore::read(QString::fromStdString(path)).arrangement->positions.empty());
}

// Another database copied to the same path keeps the places of the tables it shares and no other;
// one that shares none drops the remembered arrangement.
TEST_F(DocumentTest, AnotherDatabaseAtTheSamePathInheritsOnlyItsOwnTables) {
    const std::string path = shop();
    {
        auto state = newState();
        ASSERT_TRUE(open(*state, path));
        state->updateTablePosition("orders", 1, 2);
        state->updateTablePosition("products", 3, 4);
    }
    std::filesystem::remove(path);
    test::runSql(
        path, "CREATE TABLE orders(id INTEGER PRIMARY KEY); CREATE TABLE invoices(id INTEGER PRIMARY KEY);");
    {
        auto state = newState();
        ASSERT_TRUE(open(*state, path));
        EXPECT_EQ(state->tablePositions(), (std::map<std::string, Point>{{"orders", {1, 2}}}));
    }
    std::filesystem::remove(path);
    test::runSql(path, "CREATE TABLE ledgers(id INTEGER PRIMARY KEY);");
    auto state = newState();
    ASSERT_TRUE(open(*state, path));
    EXPECT_TRUE(state->tablePositions().empty());
    EXPECT_FALSE(QFile::exists(ArrangementStore::fileFor(QString::fromStdString(path))));
}

// A damaged file is reported in one line, changes nothing, and the next change replaces it.
TEST_F(DocumentTest, ADamagedArrangementIsReportedAndReplaced) {
    const std::string path = shop();
    const QString file = ArrangementStore::fileFor(QString::fromStdString(path));
    QDir().mkpath(QFileInfo(file).absolutePath());
    for (const std::string& damage :
         {std::string("{\"version\": 1, \"positions\": {"), std::string("\0\xff\xfe", 3)}) {
        test::writeFile(file.toStdString(), damage);
        auto state = newState();
        ASSERT_TRUE(open(*state, path));
        ASSERT_TRUE(state->notice());
        EXPECT_EQ(*state->notice(), "The remembered arrangement of shop.db could not be read; it will be "
                                    "replaced when the diagram changes");
        EXPECT_TRUE(state->tablePositions().empty());
        state->updateTablePosition("orders", 9, 9);
        const auto reading = ArrangementStore::read(QString::fromStdString(path));
        ASSERT_TRUE(reading.arrangement);
        EXPECT_EQ(reading.arrangement->positions.at("orders"), (Point{9, 9}));
    }
}

TEST_F(DocumentTest, SavedViewsAreKeptOpenedRenamedAndDeleted) {
    const std::string path = shop();
    {
        auto state = newState();
        ASSERT_TRUE(open(*state, path));
        ASSERT_TRUE(state->focusOn("customers", 1));
        state->saveView("  Customers  ");
        state->showAll();
        state->setTableDetail(TableDetail::none);
        state->saveView("Names");
        state->saveView(" "); // no name, no view
        ASSERT_EQ(state->savedViews().size(), 2u);
        EXPECT_EQ(state->savedViews()[0], (SavedView{"Customers", std::string("customers"), 1,
                                                     TableDetail::all, LayoutDirection::topToBottom}));
        EXPECT_EQ(state->savedViews()[1],
                  (SavedView{"Names", std::nullopt, 1, TableDetail::none, LayoutDirection::topToBottom}));
    }
    auto state = newState();
    ASSERT_TRUE(open(*state, path));
    ASSERT_EQ(state->savedViews().size(), 2u);
    QSignalSpy relaid(state.get(), &AppState::relayoutFinished);
    state->openView(0);
    EXPECT_EQ(state->focusTable(), "customers");
    EXPECT_EQ(state->tableDetail(), TableDetail::all);
    ASSERT_TRUE(relaid.wait(10000));
    EXPECT_EQ(state->schema()->tables.size(), 2u); // customers and orders
    state->openView(1);
    EXPECT_FALSE(state->focusTable());
    EXPECT_EQ(state->tableDetail(), TableDetail::none);
    state->renameView(1, "Just names");
    state->deleteView(0);
    auto again = newState();
    ASSERT_TRUE(open(*again, path));
    ASSERT_EQ(again->savedViews().size(), 1u);
    EXPECT_EQ(again->savedViews()[0].name, "Just names");
}

// --- Following the file

namespace {

// The writer process of support/wal_writer.cpp on `path`.
class Writer {
  public:
    explicit Writer(const std::string& path) {
        process_.start(QStringLiteral(KETTERLY_WAL_WRITER), {QString::fromStdString(path)});
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~Writer() {
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    // Runs one line of SQL in the writer and waits for its answer.
    std::string run(const std::string& sql) {
        process_.write(QByteArray::fromStdString(sql + "\n"));
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return "no answer";
        return process_.readLine().trimmed().toStdString();
    }

  private:
    QProcess process_;
};

} // namespace

// A second process adds a table and rows to a WAL database while it is shown: the window follows,
// keeping the selection, zoom, pan, dragged positions and the data browser's search.
TEST_F(DocumentTest, TheWindowFollowsAnotherProcessWritingTheDatabase) {
    const std::string path = shop();
    test::runSql(path,
                 "PRAGMA journal_mode=WAL; INSERT INTO customers(name) VALUES ('Ada'), ('Alan'), ('Grace');");
    AppState state;
    state.setFollowsFile(true);
    ASSERT_TRUE(open(state, path));
    const auto customers = std::find_if(state.schema()->tables.begin(), state.schema()->tables.end(),
                                        [](const TableSchema& t) { return t.name == "customers"; });
    state.setSelectedTable(*customers);
    state.setZoomLevel(0.7);
    state.setPanOffset({12, 34});
    state.updateTablePosition("products", 400, 500);
    DataViewer viewer(state);
    QSignalSpy rows(&viewer, &DataViewer::rowsChanged);
    viewer.start();
    while (viewer.isLoading() || viewer.loadedRowCount() < 3)
        ASSERT_TRUE(rows.wait(10000));
    viewer.setSearchText("A");
    ASSERT_EQ(viewer.filteredRows().size(), 3u); // Ada, Alan, Grace: letter case ignored

    QSignalSpy reloaded(&state, &AppState::reloadFinished);
    Writer writer(path);
    ASSERT_EQ(
        writer.run("CREATE TABLE invoices(id INTEGER PRIMARY KEY, customer_id INT REFERENCES customers(id));"
                   "INSERT INTO customers(name) VALUES ('Anita');"),
        "ok");
    // The writer's opening may be followed on its own first when the machine is slow: wait for the
    // version with the new table.
    while (state.schema()->tables.size() < 4)
        ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_TRUE(reloaded.last().first().toBool());
    EXPECT_EQ(state.schema()->tables.size(), 4u);
    EXPECT_EQ(state.notice(), "Reloaded: 1 table added");
    EXPECT_EQ(state.selectedTable()->name, "customers");
    EXPECT_EQ(state.zoomLevel(), 0.7);
    EXPECT_EQ(state.panOffset(), (Size{12, 34}));
    EXPECT_EQ(state.tablePositions(), (std::map<std::string, Point>{{"products", {400, 500}}}));
    while (viewer.isLoading() || viewer.loadedRowCount() < 4)
        ASSERT_TRUE(rows.wait(10000));
    EXPECT_EQ(viewer.searchText(), "A");
    EXPECT_EQ(viewer.filteredRows().size(), 4u); // and Anita
}

// A reload that fails keeps the document and says why in the status line; the file's return is
// followed again.
TEST_F(DocumentTest, AFailedReloadKeepsTheDocumentAndTheNextChangeReloads) {
    const std::string path = shop();
    const std::string saved = test::readFile(path);
    AppState state;
    state.setFollowsFile(true);
    ASSERT_TRUE(open(state, path));
    const auto shown = state.schema();
    QSignalSpy reloaded(&state, &AppState::reloadFinished);

    std::filesystem::remove(path);
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_FALSE(reloaded.takeFirst().first().toBool());
    EXPECT_EQ(state.notice(), "The file was removed; showing the last version");
    EXPECT_EQ(state.schema(), shown);
    EXPECT_FALSE(state.errorMessage());

    test::writeFile(path, "this is not a database, only some text that is long enough to be a file");
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_FALSE(reloaded.takeFirst().first().toBool());
    EXPECT_TRUE(state.notice()->starts_with("The file could not be read (")) << *state.notice();
    EXPECT_TRUE(state.notice()->ends_with("); showing the last version")) << *state.notice();
    EXPECT_EQ(state.schema(), shown);

    test::writeFile(path, saved);
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_TRUE(reloaded.takeFirst().first().toBool());
    EXPECT_EQ(state.notice(), "Reloaded: no table changed");
}

// Reloads asked for while one runs do not overlap: one more follows it, and each ends once.
TEST_F(DocumentTest, ReloadsDoNotOverlap) {
    const std::string path = shop();
    AppState state;
    ASSERT_TRUE(open(state, path));
    QSignalSpy reloaded(&state, &AppState::reloadFinished);
    QSignalSpy schemas(&state, &AppState::schemaChanged);
    state.reload();
    state.reload();
    state.reload();
    while (reloaded.count() < 2)
        ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_FALSE(reloaded.wait(500)); // no third
    EXPECT_EQ(schemas.count(), 2);
    // Watching off: a change is not followed.
    test::runSql(path, "CREATE TABLE later(id INTEGER PRIMARY KEY);");
    EXPECT_FALSE(reloaded.wait(1500));
}

// A models folder is followed too: a model added to a file, and a file added to the folder.
TEST_F(DocumentTest, AModelsFolderIsFollowed) {
    const std::string folder = dir.file("Planner");
    std::filesystem::create_directory(folder);
    test::writeFile(folder + "/Trip.swift", "@Model\nfinal class Trip {\n    var name: String\n}\n");
    AppState state;
    state.setFollowsFile(true);
    QSignalSpy finished(&state, &AppState::openFinished);
    state.openModelsFolder(QString::fromStdString(folder));
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(state.schema()->tables.size(), 1u);
    QSignalSpy reloaded(&state, &AppState::reloadFinished);

    test::writeFile(folder + "/Trip.swift",
                    "@Model\nfinal class Trip {\n    var name: String\n    var days: Int\n}\n");
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_EQ(state.notice(), "Reloaded: 1 table changed");
    EXPECT_EQ(state.sourceType(), SourceType::modelsFolder);

    test::writeFile(folder + "/Item.swift", "@Model\nfinal class Item {\n    var trip: Trip?\n}\n");
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_EQ(state.schema()->tables.size(), 2u);
    EXPECT_EQ(state.notice(), "Reloaded: 1 table added");
}

// An SQL file is followed as a database is, and a migrations folder as a models folder: a statement
// added to the file, a migration added to the folder. The arrangement is remembered for them too.
TEST_F(DocumentTest, AnSqlScriptAndAMigrationsFolderAreFollowed) {
    const std::string script = dir.file("schema.sql");
    test::writeFile(script, "CREATE TABLE a(id INTEGER PRIMARY KEY);\n");
    const std::string folder = dir.file("migrations");
    std::filesystem::create_directory(folder);
    test::writeFile(folder + "/001.sql", "CREATE TABLE a(id INTEGER PRIMARY KEY);\n");
    for (const auto& [path, change] :
         {std::pair{script, std::function<void()>([&] {
                        test::writeFile(
                            script,
                            "CREATE TABLE a(id INTEGER PRIMARY KEY);\n"
                            "CREATE TABLE b(a_id INT REFERENCES a(id));\nINSERT INTO b VALUES(1, 2);\n");
                    })},
          std::pair{folder, std::function<void()>([&] {
                        test::writeFile(folder + "/002.sql", "CREATE TABLE b(a_id INT REFERENCES a(id));\n"
                                                             "INSERT INTO b VALUES(1, 2);\n");
                    })}}) {
        SCOPED_TRACE(path);
        auto state = newState();
        state->setFollowsFile(true);
        ASSERT_TRUE(open(*state, path));
        EXPECT_EQ(state->sourceType(), SourceType::sqlScript);
        state->updateTablePosition("a", 640, 480);
        QSignalSpy reloaded(state.get(), &AppState::reloadFinished);
        change();
        ASSERT_TRUE(reloaded.wait(10000));
        EXPECT_TRUE(reloaded.last().first().toBool());
        EXPECT_EQ(state->schema()->tables.size(), 2u);
        const std::string where = path == script ? "schema.sql, line 3" : "002.sql, line 2";
        EXPECT_EQ(state->notice(), "Reloaded: 1 table added; 1 statement was skipped (" + where +
                                       ": table b has 1 columns but 2 values were supplied)");
        EXPECT_EQ(state->sourceType(), SourceType::sqlScript);
        EXPECT_EQ(state->displayedPosition(state->schema()->tables[0]), (Point{640, 480}));

        // The arrangement comes back on the next open.
        auto again = newState();
        ASSERT_TRUE(open(*again, path));
        EXPECT_EQ(again->displayedPosition(again->schema()->tables[0]), (Point{640, 480}));
    }
}
