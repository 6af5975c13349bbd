// Moving through the rows of a 301-column table with the arrow keys while the record form is open:
// the data browser on screen at 1200 × 800 (offscreen platform) over a real database of 500 such
// rows, the first page loaded, a row chosen and the grid focused. Each step is one Down key (Up
// from the last row back to the first) sent to the grid, the events it queues handled, and the
// side pane rendered into an image, so the form's new values are laid out and drawn:
// - `ArrowKeyRecordForm`: 301 columns: the row id, 99 integers (a third of them times in the
//   date range), 100 reals, 100 short texts and a foreign key to a table of 36-character name.

#include "app/AppState.h"
#include "data/views/DataGridView.h"
#include "data/views/DataViewerView.h"
#include "data/views/RecordFormView.h"
#include "sqlite/Connection.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ketterly;

namespace {

constexpr int rowCount = 500;
constexpr const char* targetTable = "customer_addresses_of_the_north_wing"; // 36 characters

// The schema and rows of the wide table: `c1` to `c299` by kind in turn, all in one statement.
std::string wideTableSql() {
    std::string create = std::string("CREATE TABLE ") + targetTable + "(id INTEGER PRIMARY KEY);" +
                         "CREATE TABLE wide(id INTEGER PRIMARY KEY";
    std::string select = "SELECT i";
    for (int c = 1; c <= 299; ++c) {
        const std::string name = "c" + std::to_string(c);
        switch (c % 3) {
        case 0:
            create += ", " + name + " INTEGER";
            select += c % 9 == 0 ? ", 1700000000 + i * 3600" : ", i * " + std::to_string(c);
            break;
        case 1:
            create += ", " + name + " REAL";
            select += ", i * 1.25 + " + std::to_string(c);
            break;
        default:
            create += ", " + name + " TEXT";
            select += ", 'value ' || i || ' of column " + name + "'";
        }
    }
    create += ", owner INTEGER REFERENCES " + std::string(targetTable) + "(id));";
    select += ", i % 40";
    return create + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rowCount) + ") INSERT INTO wide " + select + " FROM n;";
}

struct Fixture {
    AppState state;
    DataViewerView* view = nullptr;
    QImage image{QSize(400, 800), QImage::Format_ARGB32_Premultiplied};
};

Fixture* fixture = nullptr;

void ArrowKeyRecordForm(benchmark::State& state) {
    QTableView* table = fixture->view->grid()->tableView();
    for (auto _ : state) {
        const bool last = table->currentIndex().row() + 1 >= table->model()->rowCount();
        QTest::keyClick(table, last ? Qt::Key_Home : Qt::Key_Down);
        QApplication::processEvents();
        fixture->view->recordForm()->render(&fixture->image);
    }
    if (fixture->view->currentSidePanel() != fixture->view->recordForm() ||
        fixture->view->recordForm()->findChildren<QWidget*>("field").size() != 301)
        state.SkipWithError("the record form does not show the 301 fields");
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/wide.db").toStdString();
    {
        auto connection = sqlite::Connection::open(path, sqlite::OpenMode::readWriteCreate);
        if (!connection || !connection->execute(wideTableSql())) {
            std::fprintf(stderr, "record_form_bench: the wide table could not be written\n");
            return 1;
        }
    }
    Fixture local;
    fixture = &local;
    QSignalSpy opened(&local.state, &AppState::openFinished);
    local.state.openDatabase(QString::fromStdString(path));
    if (!opened.wait(60000) || !local.state.schema()) {
        std::fprintf(stderr, "record_form_bench: the database did not open\n");
        return 1;
    }
    DataViewerView view(local.state);
    local.view = &view;
    view.resize(1200, 800);
    view.show();
    for (const TableSchema& table : local.state.schema()->tables)
        if (table.name == "wide")
            local.state.setSelectedTable(table);
    if (!QTest::qWaitFor([&] { return view.viewer().rows()->size() == rowCount; }, 60000)) {
        std::fprintf(stderr, "record_form_bench: the rows did not load\n");
        return 1;
    }
    QTableView* table = view.grid()->tableView();
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 1));
    QApplication::processEvents();

    benchmark::RegisterBenchmark("ArrowKeyRecordForm", ArrowKeyRecordForm)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
