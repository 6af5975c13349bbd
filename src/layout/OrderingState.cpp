#include "layout/OrderingState.h"

namespace ketterly::ordering {

Adjacency adjacencyOf(const Layering& layering) {
    const std::size_t count = layering.layerOf.size();
    Adjacency adjacency;
    adjacency.start.assign(2 * count + 1, 0);
    auto sideOf = [&](int node, int other) {
        const int difference = layering.layerOf[at(other)] - layering.layerOf[at(node)];
        return difference == -1 ? 0 : difference == 1 ? 1 : -1;
    };
    for (const auto& [u, v] : layering.segments)
        for (auto [node, other] : {std::pair{u, v}, std::pair{v, u}})
            if (const int side = sideOf(node, other); side >= 0)
                ++adjacency.start[at(2 * node + side + 1)];
    for (std::size_t i = 1; i < adjacency.start.size(); ++i)
        adjacency.start[i] += adjacency.start[i - 1];
    adjacency.nodes.resize(at(adjacency.start.back()));
    std::vector<int> fill(adjacency.start.begin(), adjacency.start.end() - 1);
    for (const auto& [u, v] : layering.segments)
        for (auto [node, other] : {std::pair{u, v}, std::pair{v, u}})
            if (const int side = sideOf(node, other); side >= 0)
                adjacency.nodes[at(fill[at(2 * node + side)]++)] = other;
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
    position = positionsInLayers(layering);
    versions.reset(layering.layers.size());
}

} // namespace ketterly::ordering
