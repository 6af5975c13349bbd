#include "layout/OrderingState.h"

#include <cstdint>

namespace ketterly::ordering {

Adjacency adjacencyOf(const Layering& layering) {
    const std::size_t count = layering.layerOf.size();
    Adjacency adjacency;
    // Which way each segment runs, read once: 1 from u's layer down to v's, 2 up, 0 within a layer
    // or across more than one. Both passes then read it in order instead of two layers each.
    std::vector<std::uint8_t> way(layering.segments.size());
    // First each node's count of neighbours on a side at its entry; summed, each entry holds where its
    // neighbours end.
    adjacency.start.assign(2 * count + 1, 0);
    for (std::size_t e = 0; e < layering.segments.size(); ++e) {
        const auto [u, v] = layering.segments[e];
        const int difference = layering.layerOf[at(v)] - layering.layerOf[at(u)];
        way[e] = difference == 1 ? 1 : difference == -1 ? 2 : 0;
        if (way[e] != 0) {
            ++adjacency.start[at(2 * u + (way[e] == 1 ? 1 : 0))];
            ++adjacency.start[at(2 * v + (way[e] == 1 ? 0 : 1))];
        }
    }
    for (std::size_t i = 1; i < 2 * count; ++i)
        adjacency.start[i] += adjacency.start[i - 1];
    adjacency.start[2 * count] = count > 0 ? adjacency.start[2 * count - 1] : 0;
    // Then, the segments taken last to first, each entry's end moves back to its start as it fills.
    adjacency.nodes.resize(at(adjacency.start.back()));
    for (std::size_t e = layering.segments.size(); e-- > 0;) {
        if (way[e] == 0)
            continue;
        const auto [u, v] = layering.segments[e];
        adjacency.nodes[at(--adjacency.start[at(2 * u + (way[e] == 1 ? 1 : 0))])] = v;
        adjacency.nodes[at(--adjacency.start[at(2 * v + (way[e] == 1 ? 0 : 1))])] = u;
    }
    for (int side = 0; side < 2; ++side) {
        adjacency.sole[side].resize(count);
        for (std::size_t node = 0; node < count; ++node) {
            const std::size_t i = 2 * node + at(side);
            const int neighbours = adjacency.start[i + 1] - adjacency.start[i];
            adjacency.sole[side][node] = neighbours == 1   ? adjacency.nodes[at(adjacency.start[i])]
                                         : neighbours == 0 ? -1
                                                           : -2;
        }
    }
    return adjacency;
}

OrderingState::OrderingState(Layering& layering) : layering(layering), adjacency(adjacencyOf(layering)) {}

void OrderingState::startAttempt() {
    positionsInLayers(layering, position);
    versions.reset(layering.layers.size());
}

} // namespace ketterly::ordering
