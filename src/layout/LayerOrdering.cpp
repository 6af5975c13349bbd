#include "layout/LayerOrdering.h"

#include "layout/LayerAssignment.h"
#include "layout/OrderingLocalMoves.h"
#include "layout/OrderingState.h"
#include "layout/OrderingSweeps.h"

#include <algorithm>
#include <cstdlib>
#include <future>

namespace ketterly {

namespace {

constexpr int sweepIterations = 24;
constexpr int attempts = 3;

using ordering::at;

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

    // The keys' targets first, so that every list is made at its full size at once: a large schema's
    // keys pass millions of dummy nodes.
    std::vector<std::pair<int, int>> keys; // (from, to) tables, in the order of the tables' keys
    std::vector<std::size_t> dummies(layers.size(), 0);
    std::size_t segments = 0;
    for (int g = 0; g < layering.tableCount; ++g) {
        for (const auto& key : tables[at(g)].foreignKeys) {
            const int t = resolveTable(nameIndex, key.toTable);
            if (t < 0 || t == g)
                continue;
            keys.emplace_back(g, t);
            const int from = layering.layerOf[at(g)], to = layering.layerOf[at(t)];
            for (int k = std::min(from, to) + 1; k < std::max(from, to); ++k)
                ++dummies[at(k)];
            segments += static_cast<std::size_t>(std::max(1, std::abs(from - to)));
        }
    }
    std::size_t nodes = tables.size();
    for (std::size_t k = 0; k < layers.size(); ++k) {
        layering.layers[k].reserve(layers[k].size() + dummies[k]);
        nodes += dummies[k];
    }
    layering.layerOf.reserve(nodes);
    layering.segments.reserve(segments);

    for (const auto& [g, t] : keys) {
        const int from = layering.layerOf[at(g)], to = layering.layerOf[at(t)];
        if (std::abs(from - to) <= 1) {
            layering.segments.emplace_back(g, t);
            continue;
        }
        const int step = from < to ? 1 : -1;
        int previous = g;
        for (int k = from + step; k != to; k += step) {
            const int dummy = static_cast<int>(layering.layerOf.size());
            layering.layerOf.push_back(k);
            layering.layers[at(k)].push_back(dummy);
            layering.segments.emplace_back(previous, dummy);
            previous = dummy;
        }
        layering.segments.emplace_back(previous, t);
    }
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

namespace {

// The same layering with its nodes numbered layer by layer, in order; original[new id] is the
// old one. The sweeps and local moves look up where a layer's neighbours stand, and those
// lookups then fall close together in memory. Nothing in the ordering depends on the ids.
Layering renumberedByLayer(const Layering& layering, std::vector<int>& original) {
    std::vector<int> renumbered(layering.layerOf.size(), -1);
    original.clear();
    original.reserve(layering.layerOf.size());
    Layering result;
    result.tableCount = layering.tableCount;
    result.layers = layering.layers;
    for (auto& layer : result.layers)
        for (int& node : layer) {
            renumbered[at(node)] = static_cast<int>(original.size());
            original.push_back(node);
            node = renumbered[at(node)];
        }
    result.layerOf.resize(original.size());
    for (std::size_t id = 0; id < original.size(); ++id)
        result.layerOf[id] = layering.layerOf[at(original[id])];
    result.segments.reserve(layering.segments.size());
    for (const auto& [u, v] : layering.segments)
        result.segments.emplace_back(renumbered[at(u)], renumbered[at(v)]);
    return result;
}

} // namespace

std::vector<std::vector<int>> orderLayers(const std::vector<std::vector<int>>& layers,
                                          const std::vector<TableSchema>& tables,
                                          const std::unordered_map<std::string, int>& nameIndex,
                                          LayoutRandom& random, const OrderingSearch& search) {
    if (layers.size() < 2)
        return layers;
    std::vector<int> original;
    Layering current = renumberedByLayer(buildLayering(layers, tables, nameIndex), original);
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
    const auto countInBackground = [&current, &positionsCounted, &search, policy] {
        return std::async(policy, [&current, &positionsCounted, &search] {
            return countCrossings(current, positionsCounted, search.stopRequested);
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