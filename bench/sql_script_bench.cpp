// Opening what `sqlite3 DB .dump` writes: the 1,000-table schema of the loader's benchmark (with
// its indexes and foreign keys), and the data browser's 1,000,000-row database (two tables of the
// same rows, about 150 MB of SQL). "run" is the script run into a new database; "open" adds the
// schema load that follows it, as the window and --json do.

#include "GeneratedDatabase.h"
#include "GeneratedRows.h"
#include "schema/SchemaLoader.h"
#include "schema/SqlScript.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace ketterly;
namespace fs = std::filesystem;

namespace {

fs::path scratch() {
    static const auto dir = [] {
        std::string pattern = (fs::temp_directory_path() / "ketterly-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        return fs::path(pattern);
    }();
    return dir;
}

// The dump the sqlite3 shell writes of a database made by `write`.
template <typename Write> std::string dumpOf(const std::string& name, Write write) {
    const std::string db = (scratch() / (name + ".db")).string();
    const std::string dump = (scratch() / (name + ".sql")).string();
    if (!fs::exists(dump)) {
        write(db);
        const std::string command = std::string(SQLITE3_SHELL) + " '" + db + "' .dump > '" + dump + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the sqlite3 shell failed");
    }
    return dump;
}

void runDump(benchmark::State& state, const std::string& dump, bool load) {
    const std::string target = (scratch() / "copy.db").string();
    std::size_t tables = 0;
    for (auto _ : state) {
        fs::remove(target);
        const auto ran = runSqlScriptAt(dump, target);
        if (!ran || ran->skipped.count)
            throw std::runtime_error(ran ? ran->skipped.description() : ran.error().description());
        if (load) {
            auto schema = SchemaLoader(target, LayoutConfiguration{}, 1).loadSchema();
            if (!schema)
                throw std::runtime_error(schema.error().description());
            tables = schema->tables.size();
        }
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(dump)) / 1e6;
    if (load)
        state.counters["tables"] = static_cast<double>(tables);
}

void ThousandTableDump(benchmark::State& state) {
    const std::string dump =
        dumpOf("tables", [](const std::string& db) { bench::writeGeneratedDatabase(db, 1000); });
    runDump(state, dump, state.range(0) != 0);
}
BENCHMARK(ThousandTableDump)->Arg(0)->Arg(1)->ArgNames({"open"})->Unit(benchmark::kMillisecond);

void MillionRowDump(benchmark::State& state) {
    const std::string dump =
        dumpOf("rows", [](const std::string& db) { bench::writeRowsDatabase(db, 1000000); });
    runDump(state, dump, false);
}
BENCHMARK(MillionRowDump)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    return 0;
}
