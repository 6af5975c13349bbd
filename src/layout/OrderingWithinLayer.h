#pragma once

// The segments that run within one layer, and the terms they add to a node's crossing differences
// as the local moves carry it along its layer. Internal to the layer ordering (see OrderingState.h).

#include "layout/OrderingState.h"

#include <span>
#include <utility>
#include <vector>

namespace ketterly::ordering {

class WithinLayerSegments {
  public:
    explicit WithinLayerSegments(const Layering& layering);

    // The slots in its layer's list of the within-layer segments at node x, ascending (a segment
    // from x to itself is listed twice).
    std::span<const int> of(int x) const {
        return {slots_.data() + start_[at(x)], slots_.data() + start_[at(x) + 1]};
    }

    // Segments within layer k, for x at index `moving` of it (`position` holding where every node
    // stands): a pair's crossing depends on up to two comparisons with x, so it changes value at
    // most twice as x moves along the layer. Adds G(0) and those changes to the differences.
    void addTerms(int x, int k, const std::vector<int>& position, int moving,
                  SlotDifferences& differences) const {
        if (of(x).empty())
            return;
        addTermsOf(x, k, position, moving, differences);
    }

  private:
    void addTermsOf(int x, int k, const std::vector<int>& position, int moving,
                    SlotDifferences& differences) const;

    std::vector<std::vector<std::pair<int, int>>> perLayer_; // the segments within each layer
    std::vector<int> start_, slots_;                         // node n's slots: [start_[n], start_[n + 1])
};

} // namespace ketterly::ordering
