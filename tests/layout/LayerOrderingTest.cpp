#include "layout/LayerOrdering.h"

#include "layout/CrossingCount.h"
#include "layout/DiagramLayout.h"
#include "layout/LayerAssignment.h"
#include "layout/LiteralOrdering.h"
#include "support/TestSchema.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <span>

using namespace ketterly;

namespace {

// Random schemas with what real ones have and more: chains, cycles, self references, parallel
// keys, keys that skip layers or run within one, missing targets, names equal ignoring case.
std::vector<TableSchema> randomSchema(std::mt19937& rng, int tableCount) {
    std::vector<std::string> names;
    for (int i = 0; i < tableCount; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 't');
        if (i > 0 && rng() % 12 == 0)
            name = names[rng() % names.size()];
        if (rng() % 5 == 0)
            for (auto& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    std::vector<TableSchema> tables;
    for (int i = 0; i < tableCount; ++i) {
        std::vector<std::string> references;
        const int keys = static_cast<int>(rng() % 4);
        for (int k = 0; k < keys; ++k) {
            const unsigned roll = rng() % 20;
            if (roll == 0)
                references.push_back("missing");
            else if (roll == 1)
                references.push_back(names[std::size_t(i)]); // self
            else if (roll < 6 && !references.empty())
                references.push_back(references.back()); // parallel
            else if (roll < 10)
                references.push_back(names[rng() % names.size()]); // anywhere: cycles and back keys
            else
                references.push_back(
                    names[std::min(names.size() - 1, std::size_t(i) + 1 + rng() % 6)]); // forward
        }
        tables.push_back(
            test::tableWithKeys(names[std::size_t(i)], references, 1 + static_cast<int>(rng() % 5)));
    }
    return tables;
}

// Schemas where most tables hold several keys, to a few hubs and to a middle tier, some twice to the
// same table: most nodes then have several ends on a side, in wide layers. (Cycles, which stack
// their tables in layers of their own, are the other test's.)
std::vector<TableSchema> severalEndsSchema(std::mt19937& rng, int tableCount) {
    const int hubs = 3, middle = tableCount / 3;
    const auto pick = [&](int from, int count) { return from + static_cast<int>(rng() % unsigned(count)); };
    std::vector<TableSchema> tables;
    for (int i = 0; i < tableCount; ++i) {
        std::vector<std::string> references;
        const int keys = i < hubs ? 0 : 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < keys; ++k) {
            const bool leaf = i >= hubs + middle;
            const int target = leaf && rng() % 3 != 0 ? pick(hubs, middle) : pick(0, hubs);
            references.push_back("t" + std::to_string(target));
            if (rng() % 4 == 0)
                references.push_back(references.back()); // parallel
        }
        tables.push_back(test::tableWithKeys("t" + std::to_string(i), references));
    }
    return tables;
}

} // namespace

TEST(CrossingCount, EqualsTheLiteralPairwiseCountOnRandomLayerings) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 200; ++round) {
        const auto tables = randomSchema(rng, 2 + static_cast<int>(rng() % 40));
        const auto index = buildNameIndex(tables);
        Layering layering = buildLayering(assignLayers(tables, index), tables, index);
        for (auto& layer : layering.layers)
            std::shuffle(layer.begin(), layer.end(), rng);
        ASSERT_EQ(countCrossings(layering),
                  test::literalCountCrossings(layering.layers, layering.layerOf, layering.segments))
            << "round " << round;
    }
}

// Numbered layer by layer, the layering is buildLayering's with each node renamed: the same layers,
// node for node in order, the same layers of the nodes, the same segments in the same order. A table
// in no layer, or in two, is refused.
TEST(BuildLayering, NumberedByLayerIsTheSameLayeringRenamed) {
    std::mt19937 rng(31);
    for (int round = 0; round < 100; ++round) {
        const auto tables = randomSchema(rng, 2 + static_cast<int>(rng() % 40));
        const auto index = buildNameIndex(tables);
        auto layers = assignLayers(tables, index);
        for (auto& layer : layers)
            std::shuffle(layer.begin(), layer.end(), rng);
        const Layering plain = buildLayering(layers, tables, index);
        std::vector<int> original;
        const Layering numbered = buildLayeringByLayer(layers, tables, index, original);
        ASSERT_EQ(original.size(), plain.layerOf.size()) << "round " << round;
        const auto renamed = [&](int node) { return original.at(static_cast<std::size_t>(node)); };
        int expectedNode = 0;
        ASSERT_EQ(numbered.layers.size(), plain.layers.size());
        for (std::size_t k = 0; k < plain.layers.size(); ++k) {
            ASSERT_EQ(numbered.layers[k].size(), plain.layers[k].size());
            for (std::size_t j = 0; j < plain.layers[k].size(); ++j) {
                EXPECT_EQ(numbered.layers[k][j], expectedNode++);
                EXPECT_EQ(renamed(numbered.layers[k][j]), plain.layers[k][j]);
            }
        }
        for (std::size_t node = 0; node < original.size(); ++node)
            EXPECT_EQ(numbered.layerOf[node],
                      plain.layerOf[static_cast<std::size_t>(renamed(static_cast<int>(node)))]);
        ASSERT_EQ(numbered.segments.size(), plain.segments.size());
        for (std::size_t e = 0; e < plain.segments.size(); ++e)
            EXPECT_EQ(std::pair(renamed(numbered.segments[e].first), renamed(numbered.segments[e].second)),
                      plain.segments[e])
                << "round " << round << ", segment " << e;
        EXPECT_EQ(numbered.tableCount, plain.tableCount);
    }
    const auto tables = randomSchema(rng, 6);
    const auto index = buildNameIndex(tables);
    std::vector<int> original;
    EXPECT_THROW(buildLayeringByLayer({{0, 1, 2}, {3, 4}}, tables, index, original), std::invalid_argument);
    EXPECT_THROW(buildLayeringByLayer({{0, 1, 2}, {3, 4, 5, 0}}, tables, index, original),
                 std::invalid_argument);
}

// Counted where given positions put the nodes, the layers' own orders unread; and ended by a stop
// asked for before any step or between two.
TEST(CrossingCount, CountsGivenPositionsAndEndsWhenAskedToStop) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        const auto tables = randomSchema(rng, 2 + static_cast<int>(rng() % 40));
        const auto index = buildNameIndex(tables);
        const Layering layering = buildLayering(assignLayers(tables, index), tables, index);
        Layering shuffled = layering;
        for (auto& layer : shuffled.layers)
            std::shuffle(layer.begin(), layer.end(), rng);
        const std::vector<int> positions = positionsInLayers(shuffled);
        const long long expected =
            test::literalCountCrossings(shuffled.layers, shuffled.layerOf, shuffled.segments);
        int asked = 0;
        EXPECT_EQ(countCrossings(layering, positions, [&] { return ++asked < 0; }), expected)
            << "round " << round;
        EXPECT_EQ(countCrossings(layering, positions, [] { return true; }), -1) << "round " << round;
        const int stopAt = 1 + static_cast<int>(rng() % static_cast<unsigned>(asked));
        int ask = 0;
        EXPECT_EQ(countCrossings(layering, positions, [&] { return ++ask >= stopAt; }), -1)
            << "round " << round << " stopped at ask " << stopAt << " of " << asked;
    }
}

TEST(CrossingCount, CountsOppositeOrdersOnlyAndNeverTies) {
    Layering layering;
    layering.tableCount = 4;
    layering.layers = {{0, 1}, {2, 3}};
    layering.layerOf = {0, 0, 1, 1};
    layering.segments = {{0, 3}, {1, 2}}; // an X
    EXPECT_EQ(countCrossings(layering), 1);
    layering.segments = {{0, 3}, {1, 2}, {1, 2}}; // a parallel pair crosses twice
    EXPECT_EQ(countCrossings(layering), 2);
    layering.segments = {{0, 2}, {1, 3}, {0, 3}}; // segments sharing an end never cross
    EXPECT_EQ(countCrossings(layering), 0);
    layering.segments = {{0, 2}, {0, 2}};
    EXPECT_EQ(countCrossings(layering), 0);
}

namespace {

// What a random sequence gives next: a shuffle of sixteen numbers.
std::vector<int> nextShuffle(LayoutRandom random) {
    std::vector<int> values(16);
    std::iota(values.begin(), values.end(), 0);
    random.shuffle(values);
    return values;
}

// The fast ordering must give the layers of the literal procedure for the same random sequence,
// and leave the sequence where the literal procedure leaves it (it draws only the shuffles of the
// attempts it begins), with each of `searches`, for each seed; the number of orderings compared.
int compareWithTheLiteralProcedure(const std::vector<TableSchema>& tables,
                                   std::initializer_list<std::uint64_t> seeds,
                                   std::span<const OrderingSearch> searches, int round) {
    const auto index = buildNameIndex(tables);
    const auto layers = assignLayers(tables, index);
    int compared = 0;
    for (std::uint64_t seed : seeds) {
        LayoutRandom literal(seed);
        const auto expected = test::literalOrderLayers(layers, tables, literal);
        for (std::size_t search = 0; search < searches.size(); ++search) {
            LayoutRandom fast(seed);
            EXPECT_EQ(orderLayers(layers, tables, index, fast, searches[search]), expected)
                << "round " << round << " seed " << seed << " search " << search;
            EXPECT_EQ(nextShuffle(fast), nextShuffle(literal))
                << "round " << round << " seed " << seed << " search " << search;
            ++compared;
        }
    }
    return compared;
}

} // namespace

// Same layers, same orders. Its search structures are also run at tiny sizes, so that these small
// schemas walk blocks, superblocks and growing superblocks as large layers do, with the passes of
// the local moves one after another and side by side, and the counts taken when needed and beside
// the sweeps.
TEST(OrderLayers, MatchesTheLiteralProcedureOnRandomSchemas) {
    const OrderingSearch searches[] = {{}, {2, 3, 2, 1 << 20, 1, {}, 0}, {1, 2, 8, 16, 2, {}}};
    std::mt19937 rng(7);
    int compared = 0;
    for (int round = 0; round < 100 && !HasFailure(); ++round) {
        // Mostly small schemas, where the literal procedure is quick, and a few of about sixty.
        const int size =
            round % 5 == 4 ? 45 + static_cast<int>(rng() % 16) : 3 + static_cast<int>(rng() % 30);
        compared +=
            compareWithTheLiteralProcedure(randomSchema(rng, size), {1u, 99u, 12345u}, searches, round);
    }
    EXPECT_EQ(compared, 900);
}

// The same where most nodes have several ends on a side, with superblocks small enough that such
// nodes are moved, and moved past, by the superblock search.
TEST(OrderLayers, MatchesTheLiteralProcedureWhereNodesHaveSeveralEnds) {
    const OrderingSearch searches[] = {{}, {2, 2, 4, 1 << 20, 2, {}, 0}, {1, 2, 16, 64, 1, {}}};
    std::mt19937 rng(11);
    int compared = 0;
    for (int round = 0; round < 30 && !HasFailure(); ++round)
        compared += compareWithTheLiteralProcedure(severalEndsSchema(rng, 16 + static_cast<int>(rng() % 24)),
                                                   {3u, 2024u}, searches, round);
    EXPECT_EQ(compared, 180);
}

// Asked to stop, the ordering ends at whatever step it is, with the passes of the local moves one
// after another or side by side (none waits forever for a pass that stopped), and returns every
// table once, in its layer; asked before the first step, it leaves the orders as they came. A stop
// never asked for changes nothing.
TEST(OrderLayers, EndsWhenAskedToStop) {
    std::mt19937 rng(5);
    const auto tables = severalEndsSchema(rng, 40);
    const auto index = buildNameIndex(tables);
    const auto layers = assignLayers(tables, index);
    const auto nonEmpty = [](std::vector<std::vector<int>> orders) {
        std::erase_if(orders, [](const auto& layer) { return layer.empty(); });
        return orders;
    };
    const auto sorted = [&](std::vector<std::vector<int>> orders) {
        orders = nonEmpty(std::move(orders));
        for (auto& layer : orders)
            std::sort(layer.begin(), layer.end());
        return orders;
    };
    LayoutRandom plain(3);
    const auto unstopped = orderLayers(layers, tables, index, plain);
    ASSERT_NE(unstopped, layers) << "the ordering must have something to do";

    for (int threads : {1, 2}) {
        std::atomic<int> asked = 0;
        OrderingSearch search;
        search.passThreads = threads;
        search.countBesideFrom = threads == 2 ? 0 : search.countBesideFrom; // and its counts on a thread
        search.stopRequested = [&] { return ++asked < 0; };
        LayoutRandom counted(3);
        EXPECT_EQ(orderLayers(layers, tables, index, counted, search), unstopped) << threads << " threads";
        const int steps = asked.load();
        ASSERT_GT(steps, 30);
        for (int cut : {0, 1, steps / 3, steps / 2, steps - 5, steps - 1}) {
            asked = 0;
            search.stopRequested = [&] { return asked++ >= cut; };
            LayoutRandom random(3);
            const auto stopped = orderLayers(layers, tables, index, random, search);
            EXPECT_EQ(sorted(stopped), sorted(layers)) << threads << " threads, cut at " << cut;
            if (cut == 0) {
                EXPECT_EQ(stopped, nonEmpty(layers)) << threads << " threads";
            }
        }
    }
}
