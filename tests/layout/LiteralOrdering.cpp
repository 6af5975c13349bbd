/*
 * Orders the nodes inside each layer of a layered table graph so that fewer segments cross between
 * layers, using plain search and full recounts. literalOrderLayers turns each foreign key into
 * segments, and a key that spans more than one layer becomes a chain of dummy nodes with ids from
 * the table count upward. It then runs three attempts. Each attempt does alternating mean and
 * median sweeps followed by local moves, and keeps the State with the fewest crossings. Every
 * crossing count goes through literalCountCrossings, which compares each pair of segments between
 * the same two layers. Dummies and emptied layers are dropped from the result.
 */
#include "layout/LiteralOrdering.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

namespace ketterly::test {

namespace {

// Lowercases ASCII letters only and leaves every other byte as it is, so foreign key targets match
// table names regardless of letter case.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// layers lists node ids per layer in order; layerOf maps a node id to its layer, with -1 for a
// table in no layer; segments are the edges, dummy nodes included.
struct State {
    std::vector<std::vector<int>> layers;
    std::vector<int> layerOf;
    std::vector<std::pair<int, int>> segments;
};

// Recounts the whole layering from scratch on every call, so each local move candidate costs a
// full count.
long long count(const State& s) {
    return literalCountCrossings(s.layers, s.layerOf, s.segments);
}

// Reorders layer k against layer ref the plain way: keys from neighbour positions, then
// a stable sort by key.
void reorder(State& s, int k, int ref, bool median) {
    // Maps each node of the ref layer to its position, which is what the keys are built from.
    std::map<int, int> refPosition;
    for (std::size_t i = 0; i < s.layers[std::size_t(ref)].size(); ++i)
        refPosition[s.layers[std::size_t(ref)][i]] = int(i);
    std::vector<std::pair<double, int>> keyed;
    const auto& layer = s.layers[std::size_t(k)];
    for (std::size_t i = 0; i < layer.size(); ++i) {
        const int node = layer[i];
        std::vector<int> positions;
        for (const auto& [u, v] : s.segments) {
            if (u == node && s.layerOf[std::size_t(v)] == ref)
                positions.push_back(refPosition[v]);
            else if (v == node && s.layerOf[std::size_t(u)] == ref)
                positions.push_back(refPosition[u]);
        }
        // A node with no neighbour in ref keeps its own current index as its key.
        double key = double(i);
        if (!positions.empty()) {
            if (median) {
                std::sort(positions.begin(), positions.end());
                const std::size_t n = positions.size();
                // An even count averages the two middle positions: {1,4,6,9} gives (4+6)/2 = 5; an
                // odd count {1,4,6} gives 4.
                key =
                    n % 2 ? double(positions[n / 2]) : double(positions[n / 2 - 1] + positions[n / 2]) * 0.5;
            } else {
                // The mean of the neighbour positions: {1,4,6} gives 11/3, about 3.67.
                double sum = 0;
                for (int p : positions)
                    sum += p;
                key = sum / double(positions.size());
            }
        }
        keyed.emplace_back(key, node);
    }
    // A stable sort keeps nodes with equal keys in their current relative order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        s.layers[std::size_t(k)][i] = keyed[i].second;
}

// Local moves: every candidate recounts the whole layering.
bool localMovesOnLayer(State& s, std::size_t k) {
    // layer refers into s.layers, so assigning a candidate to it changes what count sees.
    auto& layer = s.layers[k];
    long long base = count(s);
    bool moved = false;
    for (std::size_t i = 0; i < layer.size(); ++i) {
        const int node = layer[i];
        long long best = base;
        std::vector<int> choice;
        // Each candidate takes the node out of position i and puts it just before the node that
        // was at j; for [a,b,c] with i=0 and j=2 this gives [b,a,c].
        for (std::size_t j = 0; j < layer.size(); ++j) {
            if (j == i)
                continue;
            const int before = layer[j];
            std::vector<int> candidate = layer;
            candidate.erase(candidate.begin() + long(i));
            candidate.insert(std::find(candidate.begin(), candidate.end(), before), node);
            // The candidate is installed only for the count and the saved order is restored right
            // after.
            const std::vector<int> saved = layer;
            layer = candidate;
            const long long c = count(s);
            layer = saved;
            // Only a strictly lower count is accepted, so ties leave the layer unchanged.
            if (c < best) {
                best = c;
                choice = candidate;
            }
        }
        // After a move, later values of i index the new order, so some nodes may be visited twice
        // or skipped in this pass.
        if (!choice.empty()) {
            layer = choice;
            base = best;
            moved = true;
        }
    }
    return moved;
}

} // namespace

long long literalCountCrossings(const std::vector<std::vector<int>>& layers, const std::vector<int>& layerOf,
                                const std::vector<std::pair<int, int>>& segments) {
    // Gives each node id its position within its own layer; ids that are in no layer stay -1.
    std::vector<int> index(layerOf.size(), -1);
    for (const auto& layer : layers)
        for (std::size_t i = 0; i < layer.size(); ++i)
            index[layer[i]] = int(i);
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> groups;
    for (const auto& [u, v] : segments) {
        const int lu = layerOf[std::size_t(u)], lv = layerOf[std::size_t(v)];
        int a, b;
        // A segment inside one layer stores the v end first.
        if (lu == lv) {
            a = index[std::size_t(v)];
            b = index[std::size_t(u)];
        } else if (lu < lv) {
            a = index[std::size_t(u)];
            b = index[std::size_t(v)];
        } else {
            a = index[std::size_t(v)];
            b = index[std::size_t(u)];
        }
        // Segments are grouped by their (lower, higher) layer pair and only counted against
        // segments in the same group.
        groups[{std::min(lu, lv), std::max(lu, lv)}].emplace_back(a, b);
    }
    long long crossings = 0;
    for (const auto& [key, pairs] : groups)
        for (std::size_t p = 0; p < pairs.size(); ++p)
            for (std::size_t q = p + 1; q < pairs.size(); ++q) {
                const auto [a1, b1] = pairs[p];
                const auto [a2, b2] = pairs[q];
                // Two segments cross only when their orders strictly disagree: (0,2) against (1,1)
                // crosses, while a shared end (equal a or equal b) does not.
                if ((a1 < a2 && b2 < b1) || (a2 < a1 && b1 < b2))
                    ++crossings;
            }
    return crossings;
}

std::vector<std::vector<int>> literalOrderLayers(const std::vector<std::vector<int>>& layers,
                                                 const std::vector<TableSchema>& tables,
                                                 LayoutRandom& random) {
    // With fewer than two layers the input is returned as it is.
    if (layers.size() < 2)
        return layers;
    const int n = int(tables.size());
    // emplace keeps the first table when two names lowercase to the same string.
    std::map<std::string, int> nameIndex;
    for (int i = 0; i < n; ++i)
        nameIndex.emplace(lower(tables[std::size_t(i)].name), i);

    State s;
    s.layers = layers;
    s.layerOf.assign(std::size_t(n), -1);
    for (std::size_t k = 0; k < layers.size(); ++k)
        for (int node : layers[k])
            s.layerOf[std::size_t(node)] = int(k);
    int nextId = n;
    for (int g = 0; g < n; ++g)
        for (const auto& key : tables[std::size_t(g)].foreignKeys) {
            const auto found = nameIndex.find(lower(key.toTable));
            // Keys to an unknown table or to the key's own table add no segment.
            if (found == nameIndex.end() || found->second == g)
                continue;
            const int t = found->second;
            const int lg = s.layerOf[std::size_t(g)], lt = s.layerOf[std::size_t(t)];
            // Tables in the same or adjacent layers are joined directly.
            if (std::abs(lg - lt) <= 1) {
                s.segments.emplace_back(g, t);
                continue;
            }
            // From layer 1 to layer 4 this adds dummies in layers 2 and 3 and the segments g-d1,
            // d1-d2, d2-t. Because each dummy id is nextId and layerOf grows by one each time,
            // layerOf[dummy] is always its layer.
            const int step = lg < lt ? 1 : -1;
            int previous = g;
            for (int k = lg + step; k != lt; k += step) {
                const int dummy = nextId++;
                s.layerOf.push_back(k);
                s.layers[std::size_t(k)].push_back(dummy);
                s.segments.emplace_back(previous, dummy);
                previous = dummy;
            }
            s.segments.emplace_back(previous, t);
        }

    // best starts as the ordering as given, dummies included, so an attempt only replaces it by
    // counting strictly fewer crossings.
    State best = s;
    long long bestCount = count(s);
    State current = s;
    // current is not reset between attempts: attempts two and three shuffle the previous attempt's
    // result.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1)
            for (auto& layer : current.layers)
                random.shuffle(layer);
        const int last = int(current.layers.size()) - 1;
        // 24 rounds; even rounds use the mean and odd rounds use the median. Each round sweeps
        // down, ordering k against k-1, then up, ordering k-1 against k.
        for (int r = 0; r < 24; ++r) {
            const bool median = r % 2 == 1;
            for (int k = 1; k <= last; ++k)
                reorder(current, k, k - 1, median);
            for (int k = last; k >= 1; --k)
                reorder(current, k - 1, k, median);
        }
        // At most three passes of local moves; layers of fewer than two nodes are skipped, and a
        // pass that moves nothing ends them early.
        for (int pass = 0; pass < 3; ++pass) {
            bool moved = false;
            for (std::size_t k = 0; k < current.layers.size(); ++k)
                if (current.layers[k].size() >= 2 && localMovesOnLayer(current, k))
                    moved = true;
            if (!moved)
                break;
        }
        const long long c = count(current);
        if (c < bestCount) {
            bestCount = c;
            best = current;
        }
        // Zero crossings cannot be improved on, so no further attempts run.
        if (bestCount == 0)
            break;
    }
    std::vector<std::vector<int>> result;
    for (const auto& layer : best.layers) {
        std::vector<int> kept;
        // Ids from n upward are dummies; layers left empty are dropped, so the result may have
        // fewer layers than the input.
        for (int node : layer)
            if (node < n)
                kept.push_back(node);
        if (!kept.empty())
            result.push_back(kept);
    }
    return result;
}

} // namespace ketterly::test
