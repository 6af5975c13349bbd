#include "layout/LayerOrdering.h"

#include "layout/LayerAssignment.h"
#include "layout/OrderingLocalMoves.h"
#include "layout/OrderingState.h"
#include "layout/OrderingSweeps.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <stdexcept>

namespace ketterly {

namespace {

constexpr int sweepIterations = 24;
constexpr int attempts = 3;

using ordering::at;

} // namespace

namespace {

// The keys between two tables, (from, to) in the order of the tables' keys, and how many dummy
// nodes each layer gets for those that pass over it; so that every list is made at its full size at
// once: a large schema's keys pass millions of dummy nodes.
struct KeyPlan {
    std::vector<std::pair<int, int>> keys;
    std::vector<std::size_t> dummies; // per layer
    std::size_t segments = 0;
};

KeyPlan planKeys(const std::vector<int>& layerOf, std::size_t layerCount,
                 const std::vector<TableSchema>& tables,
                 const std::unordered_map<std::string, int>& nameIndex) {
    KeyPlan plan;
    plan.dummies.assign(layerCount, 0);
    for (int g = 0; g < static_cast<int>(tables.size()); ++g) {
        for (const auto& key : tables[at(g)].foreignKeys) {
            const int t = resolveTable(nameIndex, key.toTable);
            if (t < 0 || t == g)
                continue;
            plan.keys.emplace_back(g, t);
            const int from = layerOf[at(g)], to = layerOf[at(t)];
            for (int k = std::min(from, to) + 1; k < std::max(from, to); ++k)
                ++plan.dummies[at(k)];
            plan.segments += static_cast<std::size_t>(std::max(1, std::abs(from - to)));
        }
    }
    return plan;
}

// Adds the plan's segments to `layering`, whose layers and layerOf hold the tables: a key between
// adjacent layers or within one is one segment, a longer one a chain through a new dummy node in
// each layer between. `nodeOf` gives a table's node, `newDummy(k)` makes a dummy in layer k.
template <typename NodeOf, typename NewDummy>
void addSegments(Layering& layering, const KeyPlan& plan, const std::vector<int>& layerOfTable, NodeOf nodeOf,
                 NewDummy newDummy) {
    layering.segments.reserve(plan.segments);
    for (const auto& [g, t] : plan.keys) {
        const int from = layerOfTable[at(g)], to = layerOfTable[at(t)];
        if (std::abs(from - to) <= 1) {
            layering.segments.emplace_back(nodeOf(g), nodeOf(t));
            continue;
        }
        const int step = from < to ? 1 : -1;
        int previous = nodeOf(g);
        for (int k = from + step; k != to; k += step) {
            const int dummy = newDummy(k);
            layering.segments.emplace_back(previous, dummy);
            previous = dummy;
        }
        layering.segments.emplace_back(previous, nodeOf(t));
    }
}

} // namespace

Layering buildLayering(const std::vector<std::vector<int>>& layers, const std::vector<TableSchema>& tables,
                       const std::unordered_map<std::string, int>& nameIndex) {
    Layering layering;
    layering.tableCount = static_cast<int>(tables.size());
    layering.layers = layers;
    layering.layerOf.assign(tables.size(), -1);
    for (std::size_t k = 0; k < layers.size(); ++k)
        for (int node : layers[k])
            layering.layerOf[at(node)] = static_cast<int>(k);
    const KeyPlan plan = planKeys(layering.layerOf, layers.size(), tables, nameIndex);
    std::size_t nodes = tables.size();
    for (std::size_t k = 0; k < layers.size(); ++k) {
        layering.layers[k].reserve(layers[k].size() + plan.dummies[k]);
        nodes += plan.dummies[k];
    }
    layering.layerOf.reserve(nodes);
    const std::vector<int> layerOfTable = layering.layerOf;
    addSegments(
        layering, plan, layerOfTable, [](int table) { return table; },
        [&layering](int k) {
            const int dummy = static_cast<int>(layering.layerOf.size());
            layering.layerOf.push_back(k);
            layering.layers[at(k)].push_back(dummy);
            return dummy;
        });
    return layering;
}

Layering buildLayeringByLayer(const std::vector<std::vector<int>>& layers,
                              const std::vector<TableSchema>& tables,
                              const std::unordered_map<std::string, int>& nameIndex,
                              std::vector<int>& original) {
    const int tableCount = static_cast<int>(tables.size());
    std::vector<int> layerOfTable(tables.size(), -1);
    std::size_t placed = 0;
    for (std::size_t k = 0; k < layers.size(); ++k)
        for (int table : layers[k]) {
            if (table < 0 || table >= tableCount || layerOfTable[at(table)] >= 0)
                throw std::invalid_argument("every table must stand in exactly one layer");
            layerOfTable[at(table)] = static_cast<int>(k);
            ++placed;
        }
    if (placed != tables.size())
        throw std::invalid_argument("every table must stand in exactly one layer");
    const KeyPlan plan = planKeys(layerOfTable, layers.size(), tables, nameIndex);

    // Layer k's nodes are numbered from first[k]: its tables in their order, then its dummy nodes
    // as they are made (next[k] is the next one's number).
    Layering layering;
    layering.tableCount = tableCount;
    layering.layers.resize(layers.size());
    std::vector<int> nodeOfTable(tables.size(), -1), next(layers.size(), 0);
    std::size_t nodes = 0;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const auto first = static_cast<int>(nodes);
        layering.layers[k].reserve(layers[k].size() + plan.dummies[k]);
        for (std::size_t j = 0; j < layers[k].size(); ++j) {
            nodeOfTable[at(layers[k][j])] = first + static_cast<int>(j);
            layering.layers[k].push_back(first + static_cast<int>(j));
        }
        next[k] = first + static_cast<int>(layers[k].size());
        nodes += layers[k].size() + plan.dummies[k];
    }
    layering.layerOf.resize(nodes);
    original.assign(nodes, -1);
    for (int table = 0; table < tableCount; ++table) {
        layering.layerOf[at(nodeOfTable[at(table)])] = layerOfTable[at(table)];
        original[at(nodeOfTable[at(table)])] = table;
    }
    int made = tableCount; // buildLayering's number for the next dummy node
    addSegments(
        layering, plan, layerOfTable, [&nodeOfTable](int table) { return nodeOfTable[at(table)]; },
        [&](int k) {
            const int dummy = next[at(k)]++;
            layering.layerOf[at(dummy)] = k;
            layering.layers[at(k)].push_back(dummy);
            original[at(dummy)] = made++;
            return dummy;
        });
    return layering;
}

std::vector<std::vector<int>> withoutDummies(const Layering& layering) {
    std::vector<std::vector<int>> layers;
    for (const auto& layer : layering.layers) {
        std::vector<int> tables;
        for (int node : layer)
            if (node < layering.tableCount)
                tables.push_back(node);
        if (!tables.empty())
            layers.push_back(std::move(tables));
    }
    return layers;
}

std::vector<std::vector<int>> orderLayers(const std::vector<std::vector<int>>& layers,
                                          const std::vector<TableSchema>& tables,
                                          const std::unordered_map<std::string, int>& nameIndex,
                                          LayoutRandom& random, const OrderingSearch& search) {
    if (layers.size() < 2)
        return layers;
    std::vector<int> original;
    // Numbered layer by layer, in order: the sweeps and local moves look up where a layer's
    // neighbours stand, and those lookups then fall close together in memory.
    Layering current = buildLayeringByLayer(layers, tables, nameIndex, original);
    Layering best; // its layers only: the best orders found
    best.tableCount = current.tableCount;
    best.layers = current.layers;
    // The phases share the state and reorder `current` in place: sweeps alternating barycentres
    // and medians, then local moves, from the given orders and then from shuffled ones.
    ordering::OrderingState state(current);
    ordering::OrderingSweeps sweeps(state);
    ordering::LocalMoves moves(state, search);
    const auto stopped = [&] { return search.stopRequested && search.stopRequested(); };

    // Counting the crossings of a whole large layering takes a good part of a sweep's time, and the
    // sweeps keep one core busy: so each count runs on a thread of its own beside the next attempt's
    // sweeps, from a copy of where the nodes stood. The first is that of the given orders; each later
    // one is that of the orders an attempt's moves started from, which with the moves' change is
    // the count of the orders they left (kept in `candidate` meanwhile). The count reads the
    // segments and that copy only, so the moves may reorder the layers meanwhile.
    std::vector<int> positionsCounted = positionsInLayers(current);
    const auto policy = current.segments.size() >= search.countBesideFrom
                            ? std::launch::async | std::launch::deferred
                            : std::launch::deferred;
    // One count runs at a time, and each uses the memory of the one before.
    CrossingCountMemory countMemory;
    const auto countInBackground = [&current, &positionsCounted, &search, &countMemory, policy] {
        return std::async(policy, [&current, &positionsCounted, &search, &countMemory] {
            return countCrossings(current, positionsCounted, search.stopRequested, countMemory);
        });
    };
    std::future<long long> counting = countInBackground();
    long long bestCount = -1; // until the first count is in
    std::vector<std::vector<int>> candidate;
    long long candidateChange = 0;
    const auto settle = [&] {
        const long long count = counting.get(); // -1: stopped, and what was found is thrown away
        if (count < 0)
            return;
        if (bestCount < 0) {
            bestCount = count;
        } else if (count + candidateChange < bestCount) {
            bestCount = count + candidateChange;
            best.layers.swap(candidate);
        }
    };
    for (int attempt = 0; attempt < attempts && !stopped(); ++attempt) {
        const LayoutRandom beforeShuffle = random;
        if (attempt > 0)
            for (auto& layer : current.layers)
                random.shuffle(layer);
        state.startAttempt();
        sweeps.startAttempt();
        moves.startAttempt();
        for (int iteration = 0; iteration < sweepIterations && !stopped(); ++iteration)
            sweeps.sweep(iteration % 2 == 1);
        settle();
        if (attempt > 0 && bestCount == 0) {
            // No attempt can do better: this one would never have begun, nor drawn its shuffle.
            random = beforeShuffle;
            break;
        }
        if (stopped())
            break; // the best orders found stand: a stopped ordering is thrown away
        positionsCounted = state.position;
        // The last attempt's count has no sweeps to run beside: it runs beside the moves.
        const bool last = attempt == attempts - 1;
        if (last)
            counting = countInBackground();
        const long long change = moves.run();
        if (stopped())
            break;
        candidate = current.layers;
        candidateChange = change;
        if (!last)
            counting = countInBackground();
    }
    if (counting.valid() && !stopped())
        settle();
    for (auto& layer : best.layers)
        for (int& node : layer)
            node = original[at(node)];
    return withoutDummies(best);
}

} // namespace ketterly