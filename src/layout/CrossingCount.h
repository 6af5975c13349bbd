#pragma once

// Layers with the dummy nodes of long keys inserted, the segments joining them, and the count of
// segment crossings of a whole layering.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ketterly {

struct Layering {
    int tableCount = 0;                        // node ids below this are tables, the rest dummies
    std::vector<std::vector<int>> layers;      // node ids in order, per layer
    std::vector<int> layerOf;                  // per node id
    std::vector<std::pair<int, int>> segments; // (from, to), from the referencing side
};

// Counts, per pair of layers (and within a layer), every two segments whose ends lie in opposite
// orders; equal positions never cross. An accumulator tree keeps it at O(S log S).
long long countCrossings(const Layering& layering);
// The same with every node standing at `position` (its index in its layer) instead of where the
// layers' orders put it: reads the layering's layerOf and segments only, never its layers.
// `stopRequested`, when given, is asked between the steps (the keys, each pass of their sort, each
// pair of layers); once it answers true the count ends and returns -1.
long long countCrossings(const Layering& layering, const std::vector<int>& position,
                         const std::function<bool()>& stopRequested = {});

// The working memory of a count, which one count after another may use again instead of asking for
// as much afresh (hundreds of megabytes over a large layering's ordering).
struct CrossingCountMemory {
    std::vector<std::uint64_t> keys, sorted;
    std::vector<std::size_t> digits;
};
long long countCrossings(const Layering& layering, const std::vector<int>& position,
                         const std::function<bool()>& stopRequested, CrossingCountMemory& memory);

// The index of every node in its layer, for the current orders.
std::vector<int> positionsInLayers(const Layering& layering);
// The same into `position`, whose memory it uses again.
void positionsInLayers(const Layering& layering, std::vector<int>& position);

} // namespace ketterly
