// Comparing two versions of a 1,000-table schema (1,500 keys, 2 to 12 columns a table), as
// `ketterly --diff` and File › Compare With... do once both sides are loaded. The old version is
// generated in memory by GeneratedSchema.h, with an index on each table's first key column; the new
// one is the old with a share of changes: 2 % of the tables dropped, 2 % added, and in 10 % of them
// a column added, one dropped, one retyped, one made NOT NULL, a key's ON DELETE and an index made
// unique. Before timing, the difference is checked to find exactly those changes.

#include "GeneratedSchema.h"
#include "model/SchemaDifference.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace ketterly;

namespace {

struct Versions {
    DatabaseSchema before, after;
    std::size_t added = 0, removed = 0, changed = 0;
};

const Versions& versions() {
    static const Versions made = [] {
        Versions v;
        std::vector<TableSchema> tables = bench::generateSchema({1000, 1500}, 7);
        for (auto& table : tables)
            if (!table.foreignKeys.empty())
                table.indexes.push_back({"idx_" + table.name,
                                         "idx_" + table.name,
                                         {table.foreignKeys.front().fromColumn},
                                         false});
        v.before = makeSchema(tables, "old.db");
        std::vector<TableSchema> changed;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            TableSchema table = tables[i];
            if (i % 50 == 7) { // dropped
                ++v.removed;
                continue;
            }
            if (i % 10 == 3 && table.columns.size() >= 3 && !table.indexes.empty()) {
                ColumnSchema extra;
                extra.id = extra.name = "added_column";
                extra.type = "TEXT";
                table.columns.push_back(extra);
                table.columns.erase(table.columns.end() - 2); // the last column before it
                table.columns[1].type = "BLOB";
                table.columns[1].isNotNull = !table.columns[1].isNotNull;
                table.foreignKeys.front().onDelete = ForeignKeyAction::cascade;
                table.indexes.front().isUnique = true;
                ++v.changed;
            }
            changed.push_back(std::move(table));
            if (i % 50 == 11) { // added
                TableSchema added = tables[i];
                added.id = added.name = tables[i].name + "_archive";
                for (auto& key : added.foreignKeys) {
                    key.fromTable = added.name;
                    key.id = foreignKeyId(key.fromTable, key.fromColumn, key.toTable, key.toColumn);
                }
                added.indexes.clear();
                changed.push_back(std::move(added));
                ++v.added;
            }
        }
        v.after = makeSchema(std::move(changed), "new.db");
        return v;
    }();
    return made;
}

void diffBenchmark(benchmark::State& state) {
    const Versions& v = versions();
    for (auto _ : state) {
        SchemaDifference difference = diffSchemas(v.before, v.after);
        benchmark::DoNotOptimize(difference.tablesChanged.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    const Versions& v = versions();
    const SchemaDifference difference = diffSchemas(v.before, v.after);
    bool right = difference.tablesAdded.size() == v.added && difference.tablesRemoved.size() == v.removed &&
                 difference.tablesChanged.size() == v.changed;
    for (const auto& table : difference.tablesChanged)
        right = right && table.columnsAdded.size() == 1 && table.columnsRemoved.size() == 1 &&
                table.columnsChanged.size() == 1 && table.columnsChanged.front().fields.size() == 2 &&
                table.foreignKeysChanged.size() == 1 && table.indexesChanged.size() == 1;
    if (!right) {
        std::fprintf(
            stderr, "diff_bench: the difference is not the one made (%zu added, %zu removed, %zu changed)\n",
            difference.tablesAdded.size(), difference.tablesRemoved.size(), difference.tablesChanged.size());
        return EXIT_FAILURE;
    }
    std::printf("diff_bench: %zu and %zu tables; %zu added, %zu removed, %zu changed\n",
                v.before.tables.size(), v.after.tables.size(), v.added, v.removed, v.changed);
    benchmark::RegisterBenchmark("Diff1000Tables", diffBenchmark)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
