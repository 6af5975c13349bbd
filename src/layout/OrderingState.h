#pragma once

// What the phases of the layer ordering share: the layering being ordered, each node's segment
// neighbours, where every node stands in its layer, and the layers' versions. Internal to the layer
// ordering (LayerOrdering.cpp and the Ordering*.cpp files beside it); nothing outside src/layout
// includes it.

#include "layout/CrossingCount.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ketterly::ordering {

using Index = std::size_t;
inline Index at(int i) {
    return static_cast<Index>(i);
}

// Each node's segment neighbours, with multiplicity, whichever way the segment points, grouped by
// side: those in the layer before the node's, then those in the layer after it. Segments within a
// layer are kept apart (see WithinLayerSegments). One flat array, as the sweeps read it for every
// node many times over.
struct Adjacency {
    std::vector<int> start; // node n's neighbours before: [start[2n], start[2n+1]), after: up to start[2n+2]
    std::vector<int> nodes;

    const int* begin(int node, int side) const { return nodes.data() + start[at(2 * node + side)]; }
    const int* end(int node, int side) const { return nodes.data() + start[at(2 * node + side + 1)]; }
    // The one neighbour on a side, -1 for none, -2 for several: most nodes have exactly one, and the
    // sweeps find it in a single lookup. One array per side, as a sweep reads one side only.
    std::vector<int> sole[2];
    bool empty(int node) const { return start[at(2 * node)] == start[at(2 * node + 2)]; }
};

Adjacency adjacencyOf(const Layering& layering);

// Every change of a layer's order gives it a new version; records of what left a layer as it was,
// keyed by the versions it saw, let the sweeps and local moves skip repeating themselves. Passes of
// the local moves running side by side change layers apart from each other's: each layer's version
// is written by one thread at a time, and the numbers they draw stay unique.
class LayerVersions {
  public:
    static constexpr std::uint64_t never = ~std::uint64_t{0}; // a record of nothing seen yet
    // The versions of layer k and of the layers before and after it (0 where there is none).
    using Around = std::array<std::uint64_t, 3>;

    void reset(std::size_t layers) {
        version_.assign(layers, 0);
        changes_ = 0;
    }
    std::uint64_t operator[](int k) const { return version_[at(k)]; }
    Around around(int k) const {
        const int last = static_cast<int>(version_.size()) - 1;
        return {k > 0 ? version_[at(k - 1)] : 0, version_[at(k)], k < last ? version_[at(k + 1)] : 0};
    }
    void changed(int k) { version_[at(k)] = changes_.fetch_add(1, std::memory_order_relaxed) + 1; }

  private:
    std::vector<std::uint64_t> version_;
    std::atomic<std::uint64_t> changes_ = 0;
};

// The layering the phases reorder in place, with what they all read and keep up to date.
struct OrderingState {
    explicit OrderingState(Layering& layering);

    // Takes the layers' orders as they now are, forgetting what earlier attempts saw.
    void startAttempt();

    Layering& layering;
    const Adjacency adjacency;
    std::vector<int> position; // per node: its index in its layer
    LayerVersions versions;
};

// A node with several ends on one side of its layer: where its ends lie in a list of sorted ends.
struct Holder {
    int node, offset, count;
};

// One side of a layer's ends, by index in the layer, as the local moves keep them: the one end's
// position (-1: none), or for a node with several, its entry in `holders` (-1: not one).
struct EndsBySide {
    const int* single;
    const int* holderAt;
    const Holder* holders;
    const int* ends;

    // Calls f(end) for every end of the node at index j.
    template <typename F> void forEach(int j, F f) const {
        if (single[j] >= 0)
            f(single[j]);
        else if (holderAt[j] >= 0)
            for (int e = 0; e < holders[holderAt[j]].count; ++e)
                f(ends[holders[holderAt[j]].offset + e]);
    }
};

// The rank of a node among its layer's nodes other than the one at index `moving`.
inline int slotWithout(const std::vector<int>& position, int moving, int node) {
    const int p = position[at(node)];
    return p > moving ? p - 1 : p;
}

// For the node x being moved along its layer, G(t) is the number of crossings among segment pairs
// that involve x when x stands after t of the layer's other nodes. g holds G(0) at 0 and
// G(t + 1) - G(t) at t + 1, where they are not the plain one-end-per-side ones; it is kept all zero
// between nodes.
struct SlotDifferences {
    std::vector<long long> g;
    std::vector<int> touched; // slots of g written since the last node, besides 0

    void write(int t, long long difference) {
        g[at(t)] += difference;
        touched.push_back(t);
    }
};

} // namespace ketterly::ordering
