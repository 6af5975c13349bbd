// Writing a 10,000-table schema (15,000 keys, 2 to 12 columns a table) as each text format, with
// every column and with the keys only. The schema is generated in memory; each iteration writes the
// whole text. Before timing, each text is checked to name every table, so a writer that skipped
// tables fails instead of looking fast.

#include "GeneratedSchema.h"
#include "textexport/TextExport.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace ketterly;

namespace {

const DatabaseSchema& largeSchema() {
    static const DatabaseSchema schema = makeSchema(bench::generateSchema({10000, 15000}, 7), "large.db");
    return schema;
}

void writeBenchmark(benchmark::State& state, TextFormat format, TableDetail detail) {
    const DatabaseSchema& schema = largeSchema();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = writeTextDiagram(schema, detail, format, LayoutDirection::topToBottom);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const DatabaseSchema& schema = largeSchema();
    for (TextFormat format : allTextFormats) {
        const std::string text = writeTextDiagram(schema, TableDetail::all, format);
        for (const TableSchema& table : schema.tables) {
            if (text.find(table.name) == std::string::npos) {
                std::fprintf(stderr, "%s names no table %s\n", textFormatName(format).data(),
                             table.name.c_str());
                return EXIT_FAILURE;
            }
        }
    }
    for (TextFormat format : allTextFormats)
        for (TableDetail detail : {TableDetail::all, TableDetail::keys})
            benchmark::RegisterBenchmark(("Write10000Tables/" + std::string(textFormatName(format)) + "/" +
                                          std::string(toText(detail)))
                                             .c_str(),
                                         writeBenchmark, format, detail)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
