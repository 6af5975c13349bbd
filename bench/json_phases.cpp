// Where the time of `ketterly --json` goes on one database file, phase by phase, in process.
//
//   json_phases PATH [SEED]
//
// Opens the file (SQLite parses the whole schema then), reads the tables (SchemaLoader::loadTables),
// infers keys when none is declared, colours, lays out (layer assignment, the layering with its dummy
// nodes, the ordering, coordinates), routes the edges and writes the JSON document, timing each phase
// with steady_clock (one run). Also prints the shape of the layering: layers, nodes with dummies,
// segments, the widest layer, and the nodes with several ends on a side (the local moves' slow case).
// The layout is the one `prepareTables` makes with a fresh LayoutRandom(SEED) (default 7), as
// `ketterly --json --seed SEED`. Last, the ordering runs again and is asked to stop halfway through
// its time, as a cancelled open asks it: the time it then still takes is what a cancel waits for.

#include "cli/JsonWriter.h"
#include "layout/CrossingCount.h"
#include "layout/DiagramLayout.h"
#include "layout/EdgeRouter.h"
#include "layout/LayerAssignment.h"
#include "layout/LayerOrdering.h"
#include "layout/LayoutRandom.h"
#include "model/LayoutConfiguration.h"
#include "schema/DomainClassifier.h"
#include "schema/RelationshipInferrer.h"
#include "schema/SchemaLoader.h"
#include "sqlite/Connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace ketterly;

namespace {

using Clock = std::chrono::steady_clock;

// Wall milliseconds since `start`; each phase line also shows the process's CPU milliseconds
// (the machine may be shared, and CPU time suffers less from that).
std::clock_t cpuStart = 0;
double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
// The process's peak resident memory so far, in MB (VmHWM).
long peakMegabytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes < 0 ? -1 : kilobytes / 1024;
}
double cpu() {
    const double ms = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    cpuStart = std::clock();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: json_phases PATH [SEED]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 7;
    const LayoutConfiguration configuration;
    SchemaLoader loader(argv[1], configuration, seed);
    auto start = Clock::now();
    cpu();
    auto connection = loader.openReadOnly();
    if (!connection) {
        std::fprintf(stderr, "%s\n", connection.error().description().c_str());
        return 1;
    }
    std::printf("open (SQLite reads the schema)\t%.1f ms\t(CPU %.1f ms, peak %ld MB)\n", since(start), cpu(),
                peakMegabytes());
    start = Clock::now();
    auto loaded = loader.loadTables(*connection);
    if (!loaded) {
        std::fprintf(stderr, "cannot read the tables\n");
        return 1;
    }
    std::vector<TableSchema> tables = std::move(loaded).value();
    std::printf("read tables\t%.1f ms\t(CPU %.1f ms, peak %ld MB)\n", since(start), cpu(), peakMegabytes());

    start = Clock::now();
    const bool declaresNoKey =
        std::all_of(tables.begin(), tables.end(), [](const TableSchema& t) { return t.foreignKeys.empty(); });
    if (declaresNoKey)
        tables = inferRelationships(std::move(tables));
    tables = classifyTables(std::move(tables));
    std::printf("infer and colour\t%.1f ms\t(CPU %.1f ms, peak %ld MB)\n", since(start), cpu(),
                peakMegabytes());

    start = Clock::now();
    const auto nameIndex = buildNameIndex(tables);
    const auto assigned = assignLayers(tables, nameIndex);
    std::printf("assign layers\t%.1f ms\t(CPU %.1f ms, peak %ld MB)\n", since(start), cpu(), peakMegabytes());

    start = Clock::now();
    const Layering layering = buildLayering(assigned, tables, nameIndex);
    const double layeringMs = since(start), layeringCpu = cpu();
    std::size_t widest = 0;
    for (const auto& layer : layering.layers)
        widest = std::max(widest, layer.size());
    const auto position = positionsInLayers(layering);
    std::vector<int> ends[2];
    ends[0].assign(layering.layerOf.size(), 0);
    ends[1].assign(layering.layerOf.size(), 0);
    for (const auto& [u, v] : layering.segments)
        for (auto [node, other] : {std::pair{u, v}, std::pair{v, u}}) {
            const int d = layering.layerOf[std::size_t(other)] - layering.layerOf[std::size_t(node)];
            if (d == -1 || d == 1)
                ++ends[d == 1 ? 1 : 0][std::size_t(node)];
        }
    long long several = 0, severalEnds = 0, maxHoldersInLayer = 0, holderPairs = 0;
    for (const auto& layer : layering.layers) {
        long long holders = 0;
        for (int node : layer)
            for (int side = 0; side < 2; ++side)
                if (ends[side][std::size_t(node)] > 1) {
                    ++holders;
                    severalEnds += ends[side][std::size_t(node)];
                }
        several += holders;
        maxHoldersInLayer = std::max(maxHoldersInLayer, holders);
        holderPairs += holders * static_cast<long long>(layer.size());
    }
    std::printf("build layering\t%.1f ms\t(CPU %.1f ms; %zu layers, %zu nodes with dummies, %zu segments, "
                "widest layer %zu)\n",
                layeringMs, layeringCpu, layering.layers.size(), layering.layerOf.size(),
                layering.segments.size(), widest);
    std::printf("several ends on a side\t%lld node sides, %lld ends, at most %lld in a layer, sum of holders "
                "x layer size %lld\n",
                several, severalEnds, maxHoldersInLayer, holderPairs);
    std::printf("crossings before ordering\t%lld\n", countCrossings(layering));
    cpu();

    start = Clock::now();
    LayoutRandom random(seed);
    const auto ordered = orderLayers(assigned, tables, nameIndex, random);
    const double orderingMs = since(start);
    std::printf("order layers\t%.1f ms\t(CPU %.1f ms, peak %ld MB)\n", orderingMs, cpu(), peakMegabytes());

    start = Clock::now();
    auto centres = assignCoordinates(ordered, tables, configuration.direction, configuration.tableDetail,
                                     configuration.layerSeparation, configuration.nodeSeparation);
    resolveOverlaps(centres, tables, configuration.direction, configuration.tableDetail);
    normalizePositions(centres);
    for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i].position = centres[i];
    std::printf("coordinates\t%.1f ms\t(CPU %.1f ms, peak %ld MB)\n", since(start), cpu(), peakMegabytes());

    const DatabaseSchema schema = makeSchema(std::move(tables), argv[1]);
    start = Clock::now();
    const auto edges = routeEdges(schema.relationships, schema.tables, configuration.direction,
                                  configuration.tableDetail, configuration.edgeCornerRadius);
    std::printf("route edges\t%.1f ms\t(CPU %.1f ms, peak %ld MB)\n", since(start), cpu(), peakMegabytes());

    start = Clock::now();
    std::string text;
    writeDocumentJson(text, schema, edges, SourceType::database, configuration.direction,
                      configuration.tableDetail);
    std::printf("write json\t%.1f ms\t(CPU %.1f ms, peak %ld MB, %zu bytes)\n", since(start), cpu(),
                peakMegabytes(), text.size());

    std::atomic<bool> stop = false;
    OrderingSearch search;
    search.stopRequested = [&] { return stop.load(std::memory_order_relaxed); };
    Clock::time_point askedAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(orderingMs / 2));
        askedAt = Clock::now();
        stop = true;
    });
    LayoutRandom again(seed);
    orderLayers(assigned, schema.tables, nameIndex, again, search); // the tables, as moved there
    const auto ended = Clock::now();
    canceller.join();
    std::printf("ordering asked to stop halfway\tended %.1f ms later\n",
                std::chrono::duration<double, std::milli>(ended - askedAt).count());
    return 0;
}
