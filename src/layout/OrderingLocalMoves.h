#pragma once

// The local moves of the layer ordering: each node in turn taken to the slot of its layer where the
// layering crosses least, found by a search over blocks and superblocks of the layer. Internal to
// the layer ordering (see OrderingState.h).

#include "layout/LayerOrdering.h"
#include "layout/OrderingPrefixCounts.h"
#include "layout/OrderingSigns.h"
#include "layout/OrderingState.h"
#include "layout/OrderingWithinLayer.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ketterly::ordering {

// The moves within one layer, with the working memory of their search: one per pass running at a
// time.
class LayerMoves {
  public:
    LayerMoves(OrderingState& state, const OrderingSearch& search, const WithinLayerSegments& within);

    // Each node of layer k in turn, first to last, to its best slot; adds the change of the
    // crossing count to `base`. Reads layers k - 1 and k + 1 and writes layer k (and where its
    // nodes stand) only. Returns whether a node moved.
    bool movesInLayer(int k, long long& base);

  private:
    struct Choice {
        int slot = -1;      // the earliest slot of smallest count, or -1 when none beats the current
        long long gain = 0; // its count minus the current one
    };

    Choice bestSlotBySlots(int x, int i, int k);
    template <bool Several> Choice bestSlotByBlocks(int x, int i, int k);
    void collectEnds(int k);
    void moveEnds(int from, int to);
    std::array<EndsBySide, 2> endsBySide() const; // each side's ends, by index in the layer
    // The change of G as x (with its end p there) passes the node of several ends at index j.
    long long holderStep(int side, int j, int p, long long& before) const;
    void addHoldersOfSuperblock(int lo, int hi, int side, int p, int i);
    void buildPrefixCounts(int k);
    void addAdjacentLayerTerms(int x, int i, int side);
    void addHolderTerms(int x, int p, int side);

    // The rank of a node among the layer's nodes other than x.
    int slotOf(int node) const { return slotWithout(state_.position, currentIndex_, node); }

    OrderingState& state_;
    OrderingSearch search_;
    const WithinLayerSegments& within_;
    const SignCounting& signs_;
    PrefixCounts prefixCounts_;

    static constexpr int none = -1;
    static constexpr int shortEnds = 4; // most nodes with several ends on a side have two or three
    struct Side {
        std::vector<int> single;        // per index in the layer: the one end's position, or none
        std::vector<int> holderAt;      // per index in the layer: its entry in `multiple`, or none
        std::vector<int> holderIndices; // the indices where holderAt has an entry, ascending
        std::vector<int> ends;          // sorted ends of the nodes with several
        std::vector<Holder> multiple;   // those nodes
        std::vector<int> shortLists;    // per entry of `multiple`: its first shortEnds ends, padded
    };
    Side sides_[2]; // the layer above and the layer below
    SlotDifferences differences_;
    std::vector<long long> blockSum_, blockFloor_;
    // In a layer with prefix counts, the nodes with several ends count in the superblocks' sums; only
    // those of a superblock split into blocks are looked at one by one: their steps by index, the
    // blocks that hold one, and the indices to clear after the node.
    std::vector<long long> holderStep_;
    std::vector<char> blockHasHolder_;
    std::vector<int> stepped_;
    struct Written {
        int index;               // of the node at whose slot the difference applies
        long long sum, negative; // of the differences up to this one, and of their negative parts
    };
    std::vector<Written> written_;
    // For x of several ends, per side and end of x's: the ends before the last boundary looked at that
    // lie below it and at or below it; and all the ends before that boundary.
    std::vector<int> endsBelow_[2], endsAtOrBelow_[2];
    int endsBefore_[2] = {};
    int currentIndex_ = 0; // index of the node being moved
};

class LocalMoves {
  public:
    LocalMoves(OrderingState& state, const OrderingSearch& search);

    // Forgets which layers were seen settled (after the state's startAttempt).
    void startAttempt();

    // Up to three passes of local moves over every layer, first to last; a pass runs only after one
    // that moved. Returns how much they changed the crossing count (zero or less).
    //
    // A pass at layer k reads layers k - 1 to k + 1 and changes layer k alone, so the next pass may
    // take layer k as soon as this one is done with layer k + 1: it then sees exactly what it would
    // see after the whole pass. With two threads the passes run so, each behind the one before; a
    // pass after one that moved nothing finds every layer settled and moves nothing, as a pass that
    // never ran.
    long long run();

  private:
    static constexpr int passes = 3;

    // Pass p over every layer; run together with the others, each layer once pass p - 1 is done
    // with the one after it. Adds the change of the count to `base`; returns whether a node moved.
    bool runPass(int p, LayerMoves& moves, long long& base, bool together = true);
    long long runPassesTogether();             // returns the change of the count
    long long runPassesInTurn(long long base); // returns base plus the change
    bool stopRequested() const { return stopRequested_ && stopRequested_(); }

    OrderingState& state_;
    int threads_;
    std::function<bool()> stopRequested_;
    WithinLayerSegments within_;
    std::vector<std::unique_ptr<LayerMoves>> moves_; // one per thread
    std::vector<LayerVersions::Around> settledAt_;   // per layer: the versions around it when no node moved
    std::array<std::atomic<int>, passes> done_{};    // per pass: the layers it is done with
};

} // namespace ketterly::ordering
