#include "layout/OrderingWithinLayer.h"

#include <algorithm>

namespace ketterly::ordering {

namespace {

// Where the nodes of the layer stand with x at `slot` and the others in their order: position and
// `moving` as for addTerms.
struct WithXAt {
    const std::vector<int>& position;
    int moving;
    int x;

    int indexOf(int slot, int node) const {
        if (node == x)
            return slot;
        const int rank = slotWithout(position, moving, node);
        return rank < slot ? rank : rank + 1;
    }

    int crosses(int slot, std::pair<int, int> s1, std::pair<int, int> s2) const {
        // Within a layer a segment (u, v) is the pair (index of v, index of u).
        const int a1 = indexOf(slot, s1.second), b1 = indexOf(slot, s1.first);
        const int a2 = indexOf(slot, s2.second), b2 = indexOf(slot, s2.first);
        return ((a1 < a2 && b2 < b1) || (a2 < a1 && b1 < b2)) ? 1 : 0;
    }
};

inline void addPairTerm(const WithXAt& layer, std::pair<int, int> s1, std::pair<int, int> s2,
                        SlotDifferences& differences) {
    const int x = layer.x;
    int breaks[4];
    int count = 0;
    for (int node : {s1.first, s1.second, s2.first, s2.second})
        if (node != x)
            breaks[count++] = slotWithout(layer.position, layer.moving, node) + 1;
    for (int i = 1; i < count; ++i) // at most four: an insertion sort
        for (int j = i; j > 0 && breaks[j] < breaks[j - 1]; --j)
            std::swap(breaks[j], breaks[j - 1]);
    int previousValue = layer.crosses(0, s1, s2);
    differences.g[0] += previousValue;
    for (int b = 0; b < count; ++b) {
        if (b > 0 && breaks[b] == breaks[b - 1])
            continue;
        if (breaks[b] >= static_cast<int>(differences.g.size()))
            continue;
        const int value = layer.crosses(breaks[b], s1, s2);
        differences.write(breaks[b], value - previousValue);
        previousValue = value;
    }
}

} // namespace

WithinLayerSegments::WithinLayerSegments(const Layering& layering) {
    // Segments that run within one layer, per layer, and each node's share of them (few nodes have
    // any: one flat list, indexed from per-node starts).
    perLayer_.resize(layering.layers.size());
    start_.assign(layering.layerOf.size() + 1, 0);
    std::vector<std::pair<int, int>> shares; // (node, slot in its layer's list)
    for (const auto& segment : layering.segments) {
        const auto [u, v] = segment;
        if (layering.layerOf[at(u)] != layering.layerOf[at(v)])
            continue;
        auto& list = perLayer_[at(layering.layerOf[at(u)])];
        const int slot = static_cast<int>(list.size());
        list.push_back(segment);
        shares.emplace_back(u, slot);
        shares.emplace_back(v, slot);
    }
    std::stable_sort(shares.begin(), shares.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& share : shares)
        ++start_[at(share.first) + 1];
    for (std::size_t i = 1; i < start_.size(); ++i)
        start_[i] += start_[i - 1];
    for (const auto& share : shares)
        slots_.push_back(share.second);
}

void WithinLayerSegments::addTermsOf(int x, int k, const std::vector<int>& position, int moving,
                                     SlotDifferences& differences) const {
    const auto& within = perLayer_[at(k)];
    const std::span<const int> mine = of(x);
    const WithXAt layer{position, moving, x};
    for (std::size_t a = 0; a < mine.size(); ++a) {
        const int s1 = mine[a];
        if (a > 0 && mine[a - 1] == s1)
            continue; // listed once per end
        for (int s2 = 0; s2 < static_cast<int>(within.size()); ++s2) {
            if (s2 == s1)
                continue;
            const bool s2Mine = std::binary_search(mine.begin(), mine.end(), s2);
            if (s2Mine && s2 < s1)
                continue; // both involve x: count the pair once
            addPairTerm(layer, within[at(s1)], within[at(s2)], differences);
        }
    }
}

} // namespace ketterly::ordering
