#pragma once

// Orders the tables within their layers to reduce crossings: barycentre and median sweeps, local
// moves and two restarts from shuffled orders.

#include "layout/CrossingCount.h"
#include "layout/LayoutRandom.h"
#include "model/DatabaseSchema.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ketterly {

// The layering with a dummy node in every layer that a key passes over, appended to that layer.
Layering buildLayering(const std::vector<std::vector<int>>& layers, const std::vector<TableSchema>& tables,
                       const std::unordered_map<std::string, int>& nameIndex);

// The same layering with its nodes numbered layer by layer, in order: each layer's tables as given,
// then its dummy nodes in the order buildLayering adds them. original[node] is buildLayering's
// number for the node. Every table must stand in exactly one layer (std::invalid_argument).
Layering buildLayeringByLayer(const std::vector<std::vector<int>>& layers,
                              const std::vector<TableSchema>& tables,
                              const std::unordered_map<std::string, int>& nameIndex,
                              std::vector<int>& original);

// How the local moves look for a node's best place in a large layer: nodes per block, blocks per
// superblock at least, superblocks per layer about, and the most entries a layer's prefix counts
// may take per side (superblocks grow to keep within it); and whether their three passes run one
// after another (1) or side by side on that many threads, each pass a layer and more behind the one
// before (2 or 3; 0: a thread per pass on a machine with two cores or more, else 1). The orders
// never depend on these; the defaults suit layers of thousands.
//
// `stopRequested`, when given, is asked between the steps (a sweep, a layer of the local moves): once
// it answers true, the ordering ends with the orders it has, which the one who asked throws away.
//
// The crossing counts that pick the best attempt run beside the next attempt's sweeps from
// `countBesideFrom` segments on; below, where a count takes less than starting a thread, each is
// taken when its outcome is needed.
struct OrderingSearch {
    int blockSize = 16;
    int blocksPerSuperblock = 4;  // at least
    int superblocksPerLayer = 16; // about, for wide layers
    long long maximumPrefixCounts = 1 << 20;
    int passThreads = 0;
    std::function<bool()> stopRequested;
    std::size_t countBesideFrom = 20000;
};

// The layers reordered (tables only, empty layers dropped). Fewer than two layers are returned
// as they are.
std::vector<std::vector<int>> orderLayers(const std::vector<std::vector<int>>& layers,
                                          const std::vector<TableSchema>& tables,
                                          const std::unordered_map<std::string, int>& nameIndex,
                                          LayoutRandom& random, const OrderingSearch& search = {});

// Removes the dummy nodes and drops layers left empty.
std::vector<std::vector<int>> withoutDummies(const Layering& layering);

} // namespace ketterly
