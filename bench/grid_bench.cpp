// The data grid with 50,000 loaded rows of the generated `orders` table (read page by page through
// the data service, as the viewer loads them), on screen at 1200 × 800, offscreen platform. Each
// measure ends with the grid rendered into an image, so the cells on screen are made and drawn:
// - `Keystroke`: new shown rows for one search keystroke (every row, then every other row, in
//   turn), which resets the table;
// - `AppendPage`: 49,500 shown rows become 50,000, as "Load more rows..." does;
// - `SortByRowId`: the "#" column sorted, then new shown rows, which sorts them again;
// - `CellTextOfLongText`: the cut text of one 10 MB text value.

#include "GeneratedRows.h"
#include "data/DataService.h"
#include "data/views/DataGridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <numeric>

using namespace ketterly;

namespace {

constexpr std::size_t loadedRows = 50000;

struct Fixture {
    TableSchema table;
    std::shared_ptr<const std::vector<TableRow>> rows;
    std::vector<std::size_t> all;
    std::vector<std::size_t> everyOther;
    DataGridView grid;
    QImage image{QSize(1200, 800), QImage::Format_ARGB32_Premultiplied};

    void render() { grid.render(&image); }
};

Fixture* fixture = nullptr;

void Keystroke(benchmark::State& state) {
    bool half = false;
    for (auto _ : state) {
        half = !half;
        fixture->grid.setRows(fixture->rows, half ? fixture->everyOther : fixture->all);
        fixture->render();
    }
}

void AppendPage(benchmark::State& state) {
    const std::vector<std::size_t> before(fixture->all.begin(), fixture->all.end() - DataService::pageSize);
    for (auto _ : state) {
        state.PauseTiming();
        fixture->grid.setRows(fixture->rows, before);
        fixture->render();
        state.ResumeTiming();
        fixture->grid.setRows(fixture->rows, fixture->all);
        fixture->render();
    }
}

void SortByRowId(benchmark::State& state) {
    QHeaderView* header = fixture->grid.tableView()->horizontalHeader();
    header->setSortIndicator(0, Qt::DescendingOrder);
    bool half = false;
    for (auto _ : state) {
        half = !half;
        fixture->grid.setRows(fixture->rows, half ? fixture->everyOther : fixture->all);
        fixture->render();
    }
    fixture->grid.setTable(fixture->table);
}

void CellTextOfLongText(benchmark::State& state) {
    const DatabaseValue value = DatabaseValue::text(std::string(10'000'000, 'x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(cellText(value));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/rows.db").toStdString();
    bench::writeRowsDatabase(path, loadedRows);

    Fixture local;
    fixture = &local;
    local.table.id = local.table.name = bench::indexedTable;
    local.table.columns = bench::generatedRowColumns();
    const DataService service(path);
    auto connection = service.openConnection();
    if (!connection) {
        std::fprintf(stderr, "grid_bench: %s\n", connection.error().description().c_str());
        return 1;
    }
    std::vector<TableRow> loaded;
    while (loaded.size() < loadedRows) {
        auto page = service.fetchRows(*connection, local.table.name, local.table.columns,
                                      DataService::pageSize, static_cast<std::int64_t>(loaded.size()));
        if (!page || page.value().empty()) {
            std::fprintf(stderr, "grid_bench: the generated rows did not load\n");
            return 1;
        }
        loaded.insert(loaded.end(), page.value().begin(), page.value().end());
    }
    local.rows = std::make_shared<const std::vector<TableRow>>(std::move(loaded));
    local.all.resize(loadedRows);
    std::iota(local.all.begin(), local.all.end(), std::size_t{0});
    for (std::size_t i = 0; i < loadedRows; i += 2)
        local.everyOther.push_back(i);

    local.grid.setTable(local.table);
    local.grid.setLoadMoreAvailable(true);
    local.grid.resize(local.image.size());
    local.grid.show();
    QApplication::processEvents();

    benchmark::RegisterBenchmark("Keystroke", Keystroke)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AppendPage", AppendPage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SortByRowId", SortByRowId)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CellTextOfLongText", CellTextOfLongText)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
