#pragma once

// The sweeps of the layer ordering: layer by layer down and back up, each layer sorted by the
// barycentre or the median of its nodes' neighbours in the layer it is swept from. Internal to the
// layer ordering (see OrderingState.h).

#include "layout/OrderingState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ketterly::ordering {

class OrderingSweeps {
  public:
    explicit OrderingSweeps(OrderingState& state) : state_(state) {}

    // Forgets which reorderings left their layer as it was (after the state's startAttempt).
    void startAttempt();

    // Every layer against the one before it, first to last, then every layer against the one
    // after it, last to first; keyed by medians or else by barycentres.
    void sweep(bool median);

  private:
    void reorder(int layerIndex, int reference, bool median);
    double severalKey(int node, int side, bool median);
    void sortByKey(const std::vector<int>& layer, int buckets);

    OrderingState& state_;
    // Per layer, per side and key (2 * side + median): the versions of the layer and of its
    // reference when a reordering last left it as it was.
    std::vector<std::array<std::pair<std::uint64_t, std::uint64_t>, 4>> unchangedAt_;
    std::vector<int> bucket_; // per index of the layer being reordered: twice its key, rounded down
    std::vector<int> sorted_; // its nodes in their new order
    std::vector<std::pair<std::size_t, double>> fractional_; // the indices whose key is no half
    std::vector<double> exactKey_;
    std::vector<int> found_;
    std::vector<std::size_t> several_; // first: the nodes of the layer reordered with several neighbours
    std::vector<int> bucketStart_;
};

} // namespace ketterly::ordering
