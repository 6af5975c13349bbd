#include "layout/OrderingLocalMoves.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace ketterly::ordering {

namespace {

// The element at index `from` taken out and put back at index `to`, the others keeping their order:
// only the stretch between the two moves.
template <typename T> void moveElement(std::vector<T>& values, int from, int to) {
    const auto at = values.begin();
    if (from < to)
        std::rotate(at + from, at + from + 1, at + to + 1);
    else if (to < from)
        std::rotate(at + to, at + from, at + from + 1);
}

// +1 when x passing an end q (none: -1) to the right of its own end p adds a crossing, -1
// when it removes one; 0 for equal ends, a missing end, or no end of x's on that side.
inline int sign(int q, int p) {
    // As unsigned, a missing end (-1) is above every position; as signed, below.
    const int present = p >= 0 ? -1 : 0;
    return ((q > p ? 1 : 0) - (static_cast<unsigned>(q) < static_cast<unsigned>(p) ? 1 : 0)) & present;
}

// How often x's ends (sorted) and o's ends (sorted) cross with x before o, and with x after o.
inline void crossingsOf(const int* mine, std::size_t count, const int* theirs, std::size_t theirCount,
                        long long& before, long long& after) {
    std::size_t below = 0, atMost = 0;
    for (std::size_t i = 0; i < theirCount; ++i) {
        const int q = theirs[i];
        while (below < count && mine[below] < q)
            ++below;
        while (atMost < count && mine[atMost] <= q)
            ++atMost;
        after += static_cast<long long>(below);
        before += static_cast<long long>(count - atMost);
    }
}

} // namespace

LocalMoves::LocalMoves(OrderingState& state, const OrderingSearch& search)
    : state_(state), threads_(search.passThreads), stopRequested_(search.stopRequested),
      within_(state.layering) {
    if (threads_ <= 0)
        threads_ = std::thread::hardware_concurrency() >= 2 ? passes : 1;
    threads_ = std::min(threads_, passes);
    for (int t = 0; t < threads_; ++t)
        moves_.push_back(std::make_unique<LayerMoves>(state, search, within_));
}

void LocalMoves::startAttempt() {
    settledAt_.assign(state_.layering.layers.size(),
                      {LayerVersions::never, LayerVersions::never, LayerVersions::never});
}

long long LocalMoves::run() {
    // Each applied move changes the count by exactly its computed difference: their sum is the change.
    return threads_ > 1 ? runPassesTogether() : runPassesInTurn(0);
}

// Pass p runs on thread p % threads_, this thread being thread 0, each pass a layer and more behind
// the one before. A pass that fails lets every pass after it go on, so that none waits forever, and
// its error is raised once all have ended.
long long LocalMoves::runPassesTogether() {
    const int layers = static_cast<int>(state_.layering.layers.size());
    for (auto& done : done_)
        done.store(0, std::memory_order_relaxed);
    std::array<long long, passes> gains{};
    std::array<std::exception_ptr, passes> failed{};
    std::atomic<int> go = 0; // 1: run, -1: the threads could not all start
    const auto runPasses = [&](int t) {
        go.wait(0, std::memory_order_acquire);
        if (go.load(std::memory_order_acquire) < 0)
            return;
        for (int p = t; p < passes; p += threads_) {
            try {
                runPass(p, *moves_[at(t)], gains[at(p)]);
            } catch (...) {
                failed[at(p)] = std::current_exception();
                for (int q = p; q < passes; q += threads_) {
                    done_[at(q)].store(layers, std::memory_order_release);
                    done_[at(q)].notify_all();
                }
                return;
            }
        }
    };
    std::vector<std::thread> others;
    try {
        for (int t = 1; t < threads_; ++t)
            others.emplace_back(runPasses, t);
    } catch (const std::system_error&) {
        go.store(-1, std::memory_order_release);
        go.notify_all();
        for (auto& other : others)
            other.join();
        return runPassesInTurn(0);
    }
    go.store(1, std::memory_order_release);
    go.notify_all();
    runPasses(0);
    for (auto& other : others)
        other.join();
    for (const auto& error : failed)
        if (error)
            std::rethrow_exception(error);
    long long gain = 0;
    for (long long g : gains)
        gain += g;
    return gain;
}

long long LocalMoves::runPassesInTurn(long long base) {
    for (int pass = 0; pass < passes; ++pass)
        if (!runPass(pass, *moves_[0], base, false))
            break;
    return base;
}

bool LocalMoves::runPass(int p, LayerMoves& moves, long long& base, bool together) {
    const int layers = static_cast<int>(state_.layering.layers.size());
    bool moved = false;
    for (int k = 0; k < layers; ++k) {
        if (p > 0 && together) {
            // Layer k is the previous pass's to read until it is done with layer k + 1.
            const int needed = std::min(k + 2, layers);
            std::atomic<int>& before = done_[at(p - 1)];
            for (int done = before.load(std::memory_order_acquire); done < needed;
                 done = before.load(std::memory_order_acquire))
                before.wait(done, std::memory_order_acquire);
        }
        // A layer where no node moved, seen again with it and its neighbours unchanged, would be
        // tried node by node with exactly the same outcome.
        // Once a stop is asked for, the layers left are passed over, still marked done for the
        // pass behind.
        const LayerVersions::Around seen = state_.versions.around(k);
        if (state_.layering.layers[at(k)].size() >= 2 && settledAt_[at(k)] != seen && !stopRequested()) {
            if (moves.movesInLayer(k, base))
                moved = true;
            else
                settledAt_[at(k)] = seen;
        }
        if (together) {
            done_[at(p)].store(k + 1, std::memory_order_release);
            done_[at(p)].notify_all();
        }
    }
    return moved;
}

// The private steps are declared inline, as they were when the class defined them in its body: GCC
// then inlines them into their callers here just as before (the counting loops are tuned for that).

LayerMoves::LayerMoves(OrderingState& state, const OrderingSearch& search, const WithinLayerSegments& within)
    : state_(state), search_(search), within_(within), signs_(signCounting()) {}

// For node x of layer k, G(t) is the number of crossings among segment pairs that involve x
// when x stands after t of the layer's other nodes; the rest of the count does not depend on
// where x stands. A candidate's total is then base - G(current) + G(t). G(0) is a constant and
// G(t + 1) - G(t) the change as x passes the node at slot t; differences_ holds those differences
// (and the constant at 0) where they are not the plain one-end-per-side ones.
bool LayerMoves::movesInLayer(int k, long long& base) {
    auto& layer = state_.layering.layers[at(k)];
    const int m = static_cast<int>(layer.size());
    collectEnds(k);
    buildPrefixCounts(k);
    if (differences_.g.size() < at(m))
        differences_.g.resize(at(m), 0); // kept all zero between nodes
    if (holderStep_.size() < at(m))
        holderStep_.resize(at(m), 0); // kept all zero between nodes
    bool moved = false;
    for (int i = 0; i < m; ++i) {
        const int x = layer[at(i)];
        if (state_.adjacency.empty(x) && within_.of(x).empty())
            continue; // a node without segments crosses nothing wherever it stands
        currentIndex_ = i;
        differences_.touched.clear();
        const bool oneEndPerSide = sides_[0].holderAt[at(i)] < 0 && sides_[1].holderAt[at(i)] < 0;
        const Choice choice = oneEndPerSide              ? bestSlotByBlocks<false>(x, i, k)
                              : prefixCounts_.span() > 0 ? bestSlotByBlocks<true>(x, i, k)
                                                         : bestSlotBySlots(x, i, k);
        if (choice.slot < 0)
            continue;
        moveElement(layer, i, choice.slot);
        prefixCounts_.move(i, choice.slot, endsBySide());
        moveEnds(i, choice.slot);
        for (int p = std::min(i, choice.slot); p <= std::max(i, choice.slot); ++p)
            state_.position[at(layer[at(p)])] = p;
        base += choice.gain;
        moved = true;
        state_.versions.changed(k);
    }
    return moved;
}

// Every difference written out, one slot at a time: for nodes with several ends on a side.
inline LayerMoves::Choice LayerMoves::bestSlotBySlots(int x, int i, int k) {
    const int m = static_cast<int>(state_.layering.layers[at(k)].size());
    addAdjacentLayerTerms(x, i, 0);
    addAdjacentLayerTerms(x, i, 1);
    within_.addTerms(x, k, state_.position, currentIndex_, differences_);
    // A candidate beats the base exactly when its G is below G at x's own slot, and of equal
    // counts the earliest slot wins: so one pass finds the earliest smallest G, and clears the
    // differences for the next node on the way.
    long long running = 0, current = 0, smallest = 0;
    int smallestSlot = -1;
    for (int t = 0; t < m; ++t) {
        running += differences_.g[at(t)];
        differences_.g[at(t)] = 0;
        if (t == i)
            current = running;
        if (t <= m - 2 && (smallestSlot < 0 || running < smallest)) {
            smallest = running;
            smallestSlot = t;
        }
    }
    if (smallest >= current)
        return {};
    return {smallestSlot, smallest - current};
}

// For a node with at most one end on each side, passing another node o changes G by
// sign(q - p) per side, q being o's end and p x's end there. Those are summed per block of the
// layer, together with how far G can fall inside the block (minus the number of negative
// signs). Walking the blocks from the left, a block whose floor cannot go below the best count
// found so far is passed over whole, so only the blocks near good slots are walked node by
// node. Large layers are first walked by superblocks, whose sums come from the prefix counts
// in a few lookups; only a superblock that may hold a better slot is split into blocks. Most
// nodes of a large layering are of this kind.
template <bool Several> LayerMoves::Choice LayerMoves::bestSlotByBlocks(int x, int i, int k) {
    const int m = static_cast<int>(state_.layering.layers[at(k)].size());
    const int* first = sides_[0].single.data();
    const int* second = sides_[1].single.data();
    const int p0 = first[i], p1 = second[i];
    // x's ends on each side: with several on a side (only in a layer with prefix counts), G is the
    // sum of what each end alone would give, less what x's ends count against each other.
    const int* mine[2] = {&first[i], &second[i]};
    int mineCount[2] = {p0 != none ? 1 : 0, p1 != none ? 1 : 0};
    if constexpr (Several)
        for (int side = 0; side < 2; ++side)
            if (const int holder = sides_[side].holderAt[at(i)]; holder >= 0) {
                const Holder& self = sides_[side].multiple[at(holder)];
                mine[side] = sides_[side].ends.data() + self.offset;
                mineCount[side] = self.count;
            }
    const auto eachEnd = [&](auto f) {
        if constexpr (Several) {
            for (int side = 0; side < 2; ++side)
                for (int e = 0; e < mineCount[side]; ++e)
                    f(side, mine[side][e]);
        } else {
            if (p0 != none)
                f(0, p0);
            if (p1 != none)
                f(1, p1);
        }
    };
    const bool counted = prefixCounts_.span() > 0;
    // With prefix counts, the nodes with several ends are in the superblocks' counts; without, their
    // terms are written out like the within-layer ones.
    if (!counted) {
        addHolderTerms(x, p0, 0);
        addHolderTerms(x, p1, 1);
    }
    within_.addTerms(x, k, state_.position, currentIndex_, differences_);

    const int blockSize = search_.blockSize;
    const int blocks = (m + blockSize - 1) / blockSize;
    const int span = counted ? prefixCounts_.span() : blocks * blockSize;
    const int superblocks = (m + span - 1) / span;
    blockSum_.resize(at(blocks));
    blockFloor_.resize(at(blocks));
    // Which blocks hold a node of several ends is set afresh for each superblock split into blocks;
    // without prefix counts there are none to set.
    if (counted)
        blockHasHolder_.resize(at(blocks));
    else
        blockHasHolder_.assign(at(blocks), 0);
    stepped_.clear();

    // The written differences, by the index of the node whose slot they belong to, with
    // running sums of them and of their negative parts: a stretch of the layer holding some
    // changes its sum by theirs and its floor by their negative parts.
    std::sort(differences_.touched.begin(), differences_.touched.end());
    differences_.touched.erase(std::unique(differences_.touched.begin(), differences_.touched.end()),
                               differences_.touched.end());
    long long writtenUpToCurrent = 0;
    written_.clear();
    written_.push_back({-1, 0, 0});
    for (int t : differences_.touched) {
        if (t == 0)
            continue;
        const long long difference = differences_.g[at(t)];
        if (t <= i)
            writtenUpToCurrent += difference;
        const int index = t < i ? t : t + 1; // the node whose slot is t
        if (index < m)                       // a difference past the last slot touches no candidate
            written_.push_back({index, written_.back().sum + difference,
                                written_.back().negative + std::min(difference, 0LL)});
    }
    // The written differences at indices [from, to), as the walk reaches them in order.
    std::size_t reached = 1;
    const auto writtenIn = [&](int to) {
        std::size_t end = reached;
        while (end < written_.size() && written_[end].index < to)
            ++end;
        const Written& before = written_[reached - 1];
        return std::tuple{end, written_[end - 1].sum - before.sum,
                          written_[end - 1].negative - before.negative};
    };
    // The signs of the ends before superblock boundary r, against x's ends.
    const auto signsBefore = [&](int r) {
        if constexpr (Several) {
            Signs signs;
            eachEnd([&](int side, int p) {
                const Signs one = prefixCounts_.signsBefore(r, side == 0 ? p : none, side == 0 ? none : p);
                signs.below += one.below;
                signs.above += one.above;
            });
            return signs;
        } else {
            return prefixCounts_.signsBefore(r, p0, p1);
        }
    };

    // G(0): x before every other node crosses each end below its own. The prefix counts hold x's own
    // ends too, which lie below one another's as often as above: they leave the sums as they are.
    long long selfBelow = 0;
    if constexpr (Several)
        for (int side = 0; side < 2; ++side)
            for (int e = 0; e < mineCount[side]; ++e)
                selfBelow +=
                    std::lower_bound(mine[side], mine[side] + mineCount[side], mine[side][e]) - mine[side];
    const long long start =
        differences_.g[0] + (counted ? signsBefore(superblocks).below - selfBelow
                                     : signs_.sumSignsByBlock(first, p0, second, p1, m, blockSize,
                                                              blockSum_.data(), blockFloor_.data()));

    // G at x's own slot: everything before x.
    long long current = start + writtenUpToCurrent;
    if (counted) {
        // From the nearer boundary of x's superblock: the signs up to it, then those between.
        const int lo = i / span * span, hi = std::min(m, lo + span);
        const bool fromBelow = i - lo <= hi - i;
        const int from = fromBelow ? lo : i, to = fromBelow ? i : hi;
        int below = 0, above = 0;
        long long holders = 0, unused = 0;
        eachEnd([&](int side, int p) {
            signs_.countAgainst((side == 0 ? first : second) + from, to - from, p, below, above);
            const std::vector<int>& indices = sides_[side].holderIndices;
            for (auto j = std::lower_bound(indices.begin(), indices.end(), from);
                 j != indices.end() && *j < to; ++j)
                if (*j != i)
                    holders += holderStep(side, *j, p, unused);
        });
        current += signsBefore(fromBelow ? i / span : i / span + 1).sum() +
                   (fromBelow ? above - below + holders : below - above - holders);
    } else {
        const int from = i / blockSize * blockSize;
        for (int b = 0; b < i / blockSize; ++b)
            current += blockSum_[at(b)];
        int below = 0, above = 0;
        signs_.countAgainst(first + from, i - from, p0, below, above);
        signs_.countAgainst(second + from, i - from, p1, below, above);
        current += above - below;
    }

    // The signs of the superblock before boundary r, and how far G can fall while x passes its nodes
    // at most. For x of one end a side, each end there below x's end lowers G by one. For x of
    // several, an end q lowers G by #(x's ends above q) - #(x's ends below q) where that is positive,
    // which takes two lookups per distinct end of x's: the ends before the boundary below it, and
    // those at or below it, less those before the previous boundary (carried from one to the next).
    Signs before; // for x of one end a side: the signs before the previous boundary
    if constexpr (Several)
        for (int side = 0; side < 2; ++side) {
            endsBelow_[side].assign(at(mineCount[side]), 0);
            endsAtOrBelow_[side].assign(at(mineCount[side]), 0);
            endsBefore_[side] = 0;
        }
    const auto superblockBefore = [&](int r) {
        if constexpr (Several) {
            Signs inside;
            long long fall = 0;
            for (int side = 0; side < 2; ++side) {
                const int count = mineCount[side];
                if (count == 0)
                    continue;
                const int* ends = mine[side];
                const int* row = prefixCounts_.row(side, r);
                int* below = endsBelow_[side].data();
                int* atOrBelow = endsAtOrBelow_[side].data();
                const int all = row[prefixCounts_.width(side) - 1];
                const long long total = all - std::exchange(endsBefore_[side], all);
                long long previousAtOrBelow = 0;
                for (int e = 0; e < count;) {
                    const int p = ends[e];
                    const long long lower = row[p] - below[e], upTo = row[p + 1] - atOrBelow[e];
                    int equal = e + 1;
                    while (equal < count && ends[equal] == p)
                        ++equal;
                    for (int f = e; f < equal; ++f) {
                        below[f] = row[p];
                        atOrBelow[f] = row[p + 1];
                    }
                    inside.below += (equal - e) * lower;
                    inside.above += (equal - e) * (total - upTo);
                    // Ends between x's previous end and p: e of x's below them, count - e above.
                    fall += std::max(0, count - 2 * e) * (lower - previousAtOrBelow);
                    // Ends at p: e of x's below, count - equal above.
                    fall += std::max(0, count - equal - e) * (upTo - lower);
                    previousAtOrBelow = upTo;
                    e = equal;
                }
            }
            return std::pair{inside, fall};
        } else {
            const Signs after = signsBefore(r);
            const Signs inside = after - std::exchange(before, after);
            return std::pair{inside, inside.below};
        }
    };

    long long running = start, best = current;
    int bestSlot = -1;
    for (int sb = 0; sb < superblocks; ++sb) {
        const int lo = sb * span, hi = std::min(m, lo + span);
        if (counted) {
            const auto [inside, fall] = superblockBefore(sb + 1);
            const auto [end, sum, negative] = writtenIn(hi);
            if (running - fall + negative >= best) {
                running += inside.sum() + sum;
                reached = end;
                continue;
            }
            std::fill(blockHasHolder_.begin() + lo / blockSize,
                      blockHasHolder_.begin() + (hi - 1) / blockSize + 1, 0);
            if constexpr (Several) {
                for (int b = lo / blockSize; b * blockSize < hi; ++b)
                    blockSum_[at(b)] = blockFloor_[at(b)] = 0;
                eachEnd([&](int side, int p) {
                    signs_.addSignsByBlock((side == 0 ? first : second) + lo, p, hi - lo, blockSize,
                                           blockSum_.data() + lo / blockSize,
                                           blockFloor_.data() + lo / blockSize);
                    addHoldersOfSuperblock(lo, hi, side, p, i);
                });
            } else {
                signs_.sumSignsByBlock(first + lo, p0, second + lo, p1, hi - lo, blockSize,
                                       blockSum_.data() + lo / blockSize,
                                       blockFloor_.data() + lo / blockSize);
                addHoldersOfSuperblock(lo, hi, 0, p0, i);
                addHoldersOfSuperblock(lo, hi, 1, p1, i);
            }
        }
        for (int b = lo / blockSize; b * blockSize < hi; ++b) {
            const int begin = b * blockSize, end = std::min(m, (b + 1) * blockSize);
            const auto [past, sum, negative] = writtenIn(end);
            const bool written = past > reached;
            const bool holders = blockHasHolder_[at(b)] != 0;
            const long long* step = holderStep_.data();
            reached = past;
            if (running + blockFloor_[at(b)] + negative >= best) {
                running += blockSum_[at(b)] + sum;
                continue;
            }
            // Nodes before x keep their slot, nodes after it take one less; x is no candidate.
            auto walk = [&](int from, int to, int shift) {
                for (int j = from; j < to; ++j) {
                    const int t = j - shift;
                    if (written && t > 0)
                        running += differences_.g[at(t)];
                    if (running < best) {
                        best = running;
                        bestSlot = t;
                    }
                    if constexpr (Several)
                        eachEnd(
                            [&](int side, int p) { running += sign((side == 0 ? first : second)[j], p); });
                    else
                        running += sign(first[j], p0) + sign(second[j], p1);
                    if (holders)
                        running += step[j];
                }
            };
            if (i >= begin && i < end) {
                walk(begin, i, 0);
                walk(i + 1, end, 1);
            } else {
                walk(begin, end, begin > i ? 1 : 0);
            }
        }
    }
    differences_.g[0] = 0;
    for (int t : differences_.touched)
        differences_.g[at(t)] = 0;
    for (int j : stepped_)
        holderStep_[at(j)] = 0;
    if (bestSlot < 0)
        return {};
    return {bestSlot, best - current};
}

// #(its ends above p) - #(its ends below p) for the node of several ends at index j on `side`;
// `before` gets the ends below p. Most such nodes have two or three ends: they are counted against
// a padded copy of their first four, in as many comparisons whatever their count; a longer list in
// one pass, the rare long list by binary search.
inline long long LayerMoves::holderStep(int side, int j, int p, long long& before) const {
    const Side& packed = sides_[side];
    const int holder = packed.holderAt[at(j)];
    const Holder& o = packed.multiple[at(holder)];
    if (o.count <= shortEnds) {
        // The short list's copy, padded with ends above every position: a fixed count of
        // comparisons, whatever the node's.
        const int* ends = packed.shortLists.data() + static_cast<std::ptrdiff_t>(holder) * shortEnds;
        int below = 0, above = 0;
        for (int e = 0; e < shortEnds; ++e) {
            below += ends[e] < p;
            above += ends[e] > p;
        }
        before = below;
        return above - (shortEnds - o.count) - below;
    }
    const int* ends = packed.ends.data() + o.offset;
    if (o.count <= 16) {
        int below = 0, above = 0;
        for (int e = 0; e < o.count; ++e) {
            below += ends[e] < p;
            above += ends[e] > p;
        }
        before = below;
        return above - below;
    }
    const int* endsEnd = ends + o.count;
    before = std::lower_bound(ends, endsEnd, p) - ends;
    const long long after = endsEnd - std::upper_bound(ends, endsEnd, p);
    return after - before;
}

// The nodes of several ends on `side` in the superblock [lo, hi) about to be walked by blocks,
// against x's end p there (none: nothing), x standing at index i: their steps go into the blocks'
// sums (their ends below p into the floors) and into holderStep_ for the walk.
inline void LayerMoves::addHoldersOfSuperblock(int lo, int hi, int side, int p, int i) {
    if (p == none || sides_[side].multiple.empty())
        return;
    const int blockSize = search_.blockSize;
    const std::vector<int>& indices = sides_[side].holderIndices;
    for (auto found = std::lower_bound(indices.begin(), indices.end(), lo);
         found != indices.end() && *found < hi; ++found) {
        const int j = *found;
        if (j == i)
            continue;
        long long before = 0;
        const long long step = holderStep(side, j, p, before);
        const int b = j / blockSize;
        blockSum_[at(b)] += step;
        blockFloor_[at(b)] -= before;
        blockHasHolder_[at(b)] = 1;
        if (holderStep_[at(j)] == 0)
            stepped_.push_back(j);
        holderStep_[at(j)] += step;
    }
}

// The positions of each node's ends in the layers next to layer k, which stay put while layer
// k is rearranged. Most nodes have one end on a side (every dummy node has): those sit in
// `single`, by index in layer k, so the common case is one tight loop; the rest keep sorted
// lists in `ends`.
inline void LayerMoves::collectEnds(int k) {
    const auto& layer = state_.layering.layers[at(k)];
    for (int side = 0; side < 2; ++side) {
        const int other = side == 0 ? k - 1 : k + 1;
        Side& packed = sides_[side];
        packed.single.assign(layer.size(), none);
        packed.holderAt.assign(layer.size(), none);
        packed.holderIndices.clear();
        packed.ends.clear();
        packed.multiple.clear();
        packed.shortLists.clear();
        if (other < 0 || other >= static_cast<int>(state_.layering.layers.size()))
            continue;
        for (std::size_t j = 0; j < layer.size(); ++j) {
            const int node = layer[j];
            const auto begin = static_cast<std::ptrdiff_t>(packed.ends.size());
            for (const int* neighbour = state_.adjacency.begin(node, side);
                 neighbour != state_.adjacency.end(node, side); ++neighbour)
                packed.ends.push_back(state_.position[at(*neighbour)]);
            const auto count = static_cast<std::ptrdiff_t>(packed.ends.size()) - begin;
            if (count == 1) {
                packed.single[j] = packed.ends.back();
                packed.ends.pop_back();
            } else if (count > 1) {
                std::sort(packed.ends.begin() + begin, packed.ends.end());
                packed.holderAt[j] = static_cast<int>(packed.multiple.size());
                packed.holderIndices.push_back(static_cast<int>(j));
                packed.multiple.push_back({node, static_cast<int>(begin), static_cast<int>(count)});
                for (std::ptrdiff_t e = 0; e < shortEnds; ++e)
                    packed.shortLists.push_back(e < count ? packed.ends[at(static_cast<int>(begin + e))]
                                                          : std::numeric_limits<int>::max());
            }
        }
    }
}

// Keeps the per-index ends in step with a move of the node at `from` to index `to`.
inline void LayerMoves::moveEnds(int from, int to) {
    for (Side& packed : sides_) {
        const int holder = packed.holderAt[at(from)];
        moveElement(packed.single, from, to);
        moveElement(packed.holderAt, from, to);
        // The indices between the two shift by one towards `from`; the moving node's goes to `to`,
        // and its entry to where that keeps the list ascending.
        const int low = std::min(from, to), high = std::max(from, to), shift = from < to ? -1 : 1;
        auto& indices = packed.holderIndices;
        int moving = -1;
        for (std::size_t e = 0; e < indices.size(); ++e) {
            int& j = indices[e];
            if (j == from && holder >= 0 && moving < 0)
                moving = static_cast<int>(e);
            else if (j >= low && j <= high)
                j += shift;
        }
        if (moving >= 0) {
            indices.erase(indices.begin() + moving);
            indices.insert(std::lower_bound(indices.begin(), indices.end(), to), to);
        }
    }
}

// Segments between layer k and a neighbouring layer: x and another node o of layer k cross
// #(x's ends after o's ends) times when x stands before o, #(before) times when after. x at
// slot t stands before o exactly when t <= slot(o).
inline void LayerMoves::addAdjacentLayerTerms(int x, int i, int side) {
    const Side& packed = sides_[side];
    const int m = static_cast<int>(packed.single.size());
    long long* g = differences_.g.data();
    const int* single = packed.single.data();
    const int holder = packed.holderAt[at(i)];
    if (single[i] == none && holder < 0)
        return;

    int one = single[i];
    const int* mine = &one;
    std::size_t count = 1;
    if (holder >= 0) {
        const Holder& self = packed.multiple[at(holder)];
        mine = packed.ends.data() + self.offset;
        count = static_cast<std::size_t>(self.count);
    }

    long long total = 0;
    if (count == 1) {
        const int p = mine[0];
        // Nodes before x keep their slot, nodes after x move one slot down.
        for (int j = 0; j < i; ++j) {
            const int q = single[j];
            const int has = q != none;
            const int before = has & (q < p), after = has & (q > p);
            total += before;
            g[j + 1] += after - before;
        }
        for (int j = i + 1; j < m; ++j) {
            const int q = single[j];
            const int has = q != none;
            const int before = has & (q < p), after = has & (q > p);
            total += before;
            g[j] += after - before;
        }
    } else {
        for (int j = 0; j < m; ++j) {
            if (j == i || single[j] == none)
                continue;
            long long before = 0, after = 0;
            crossingsOf(mine, count, &single[j], 1, before, after);
            total += before;
            g[(j < i ? j : j - 1) + 1] += after - before;
        }
    }
    for (const Holder& o : packed.multiple) {
        if (o.node == x)
            continue;
        long long before = 0, after = 0;
        crossingsOf(mine, count, packed.ends.data() + o.offset, static_cast<std::size_t>(o.count), before,
                    after);
        total += before;
        g[slotOf(o.node) + 1] += after - before;
    }
    g[0] += total;
}

// The terms of the nodes with several ends on a side, for x with its one end p there (none: no
// end, no terms). Their slots are recorded as touched.
inline void LayerMoves::addHolderTerms(int x, int p, int side) {
    if (p == none)
        return;
    const Side& packed = sides_[side];
    long long total = 0;
    for (const Holder& o : packed.multiple) {
        if (o.node == x)
            continue;
        const int* ends = packed.ends.data() + o.offset;
        const int* endsEnd = ends + o.count;
        const long long before = std::lower_bound(ends, endsEnd, p) - ends;
        const long long after = endsEnd - std::upper_bound(ends, endsEnd, p);
        total += before;
        differences_.write(slotOf(o.node) + 1, after - before);
    }
    differences_.g[0] += total;
}

inline std::array<EndsBySide, 2> LayerMoves::endsBySide() const {
    const auto of = [](const Side& side) {
        return EndsBySide{side.single.data(), side.holderAt.data(), side.multiple.data(), side.ends.data()};
    };
    return {of(sides_[0]), of(sides_[1])};
}

// The prefix counts of layer k, from the single ends collectEnds found.
inline void LayerMoves::buildPrefixCounts(int k) {
    const int layerCount = static_cast<int>(state_.layering.layers.size());
    std::array<int, 2> width{};
    for (int side = 0; side < 2; ++side) {
        const int other = side == 0 ? k - 1 : k + 1;
        width[at(side)] = other >= 0 && other < layerCount
                              ? static_cast<int>(state_.layering.layers[at(other)].size()) + 1
                              : 1;
    }
    prefixCounts_.build(static_cast<int>(state_.layering.layers[at(k)].size()), endsBySide(), width, search_);
}

} // namespace ketterly::ordering
