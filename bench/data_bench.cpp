// The data browser on a generated table of 1,000,000 rows: from "load this table" to its first
// page (open and count, open again and fetch 500 rows, as the viewer does), next to the same COUNT
// and SELECT through SQLite's C interface alone; and one search keystroke over 50,000 loaded rows.
// The database (two tables of 1,000,000 rows, about 230 MB) is written at start into a fresh
// temporary directory, 10 to 20 s, and deleted at the end.

#include "GeneratedRows.h"
#include "data/DataService.h"
#include "data/RowSearch.h"
#include "schema/SchemaLoader.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

using namespace ketterly;

namespace {

constexpr long long rowCount = 1'000'000;
constexpr std::int64_t loadedRows = 50'000;

class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ketterly-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        bench::writeRowsDatabase(database(), rowCount);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string database() const { return (dir_ / "rows.db").string(); }

  private:
    std::filesystem::path dir_;
};

const Scratch& scratch() {
    static const Scratch instance;
    return instance;
}

const char* tableOf(const benchmark::State& state) {
    return state.range(0) == 0 ? bench::indexedTable : bench::plainTable;
}

// What the viewer does for a table it is asked to show.
std::pair<std::int64_t, std::vector<TableRow>> firstPage(const DataService& service, const char* table,
                                                         const std::vector<ColumnSchema>& columns) {
    auto counting = service.openConnection();
    if (!counting)
        throw std::runtime_error(counting.error().description());
    auto count = service.countRows(*counting, table);
    if (!count)
        throw std::runtime_error(count.error().description());
    auto fetching = service.openConnection();
    if (!fetching)
        throw std::runtime_error(fetching.error().description());
    auto rows = service.fetchRows(*fetching, table, columns, DataService::pageSize, 0);
    if (!rows)
        throw std::runtime_error(rows.error().description());
    return {*count, std::move(rows).value()};
}

void FirstPage(benchmark::State& state) {
    const DataService service(scratch().database());
    const auto columns = bench::generatedRowColumns();
    const char* table = tableOf(state);
    const auto [count, rows] = firstPage(service, table, columns);
    if (count != rowCount || rows.size() != static_cast<std::size_t>(DataService::pageSize) ||
        rows.back().id != 500)
        state.SkipWithError("the first page is not what was written");
    for (auto _ : state)
        benchmark::DoNotOptimize(firstPage(service, table, columns));
    state.SetLabel(table);
}
BENCHMARK(FirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two statements through SQLite's C interface on one immutable connection, each column
// read by its storage class and nothing kept: what SQLite itself needs.
void FirstPageSqliteOnly(benchmark::State& state) {
    const char* table = tableOf(state);
    const std::string count = DataService::countStatement(table);
    const std::string fetch = DataService::fetchStatement(table, bench::generatedRowColumns());
    const std::string uri = sqlite::immutableUri(scratch().database());
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, count.c_str(), -1, &statement, nullptr);
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(db, fetch.c_str(), -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, DataService::pageSize);
        sqlite3_bind_int64(statement, 2, 0);
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c) & 1);
                    break;
                case SQLITE_FLOAT:
                    bytes += sqlite3_column_double(statement, c) > 0;
                    break;
                case SQLITE_TEXT:
                    bytes += sqlite3_column_text(statement, c)[0] +
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                    break;
                case SQLITE_BLOB:
                    bytes += static_cast<const unsigned char*>(sqlite3_column_blob(statement, c))[0];
                    break;
                default:
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }
    state.SetLabel(table);
}
BENCHMARK(FirstPageSqliteOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<TableRow>& loaded() {
    static const std::vector<TableRow> rows = [] {
        const DataService service(scratch().database());
        auto connection = service.openConnection();
        // Page by page, as the viewer loads them.
        std::vector<TableRow> all;
        const auto columns = bench::generatedRowColumns();
        while (static_cast<std::int64_t>(all.size()) < loadedRows) {
            auto page = service.fetchRows(*connection, bench::indexedTable, columns, DataService::pageSize,
                                          static_cast<std::int64_t>(all.size()));
            if (!page || page->empty())
                throw std::runtime_error("cannot load the rows to search");
            all.insert(all.end(), std::make_move_iterator(page->begin()),
                       std::make_move_iterator(page->end()));
        }
        return all;
    }();
    return rows;
}

const char* const queries[] = {
    "zzz",         // matches nothing: every value of every row is looked at, then every row id
    "customer 42", // some rows, found in their second value
    "4",           // digits: numbers are written out, and most rows match
    "\xC3\x84",    // Ä, not ASCII, matches nothing
    "null",        // the rows with a NULL note
};

void SearchKeystroke(benchmark::State& state) {
    const auto& rows = loaded();
    const char* query = queries[state.range(0)];
    std::size_t matches = 0;
    for (auto _ : state) {
        const auto found = RowSearch(query).filter(rows);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetLabel(std::string("\"") + query + "\" over " + std::to_string(rows.size()) + " rows");
}
BENCHMARK(SearchKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
