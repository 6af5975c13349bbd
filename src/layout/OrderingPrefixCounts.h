#pragma once

// The prefix counts of the local moves' block search: a layer split into superblocks and, per side,
// how many of the ends before each superblock boundary (single ends and those of nodes with
// several) lie below each position of the neighbouring layer, so a superblock's signs against a
// node's end take a few lookups. Internal to the layer ordering (see OrderingState.h).

#include "layout/LayerOrdering.h"
#include "layout/OrderingState.h"

#include <array>
#include <cstddef>
#include <vector>

namespace ketterly::ordering {

// Ends below a node's own ends and ends above them.
struct Signs {
    long long below = 0, above = 0; // ends below x's, ends above
    long long sum() const { return above - below; }
    Signs operator-(const Signs& other) const { return {below - other.below, above - other.above}; }
};

class PrefixCounts {
  public:
    // Per side, for each superblock boundary r (r superblocks of span() nodes, the last one cut at
    // the layer's end): how many of the ends before it lie below each position v of the
    // neighbouring layer, v from 0 to its size. Built once per layer from its m nodes' ends on each
    // side and the widths of the layers on each side (positions plus one, 1 where there is no
    // layer); a move adjusts the rows it crosses.
    void build(int m, std::array<EndsBySide, 2> ends, std::array<int, 2> width, const OrderingSearch& search);

    // Nodes per superblock of the layer; 0: no superblocks (fewer than two), and no counts.
    int span() const { return span_; }

    // The ends on both sides, before superblock boundary r, that lie below and above x's ends.
    Signs signsBefore(int r, int p0, int p1) const {
        Signs signs;
        for (int side = 0; side < 2; ++side) {
            const int p = side == 0 ? p0 : p1;
            if (p < 0)
                continue;
            const Table& counts = tables_[side];
            const int* row = counts.row(r);
            signs.below += row[p];
            signs.above += row[counts.width - 1] - row[p + 1];
        }
        return signs;
    }

    // Side's row at boundary r: how many of the ends before it lie below each position v, v from 0
    // to width(side) - 1 (the last entry: all of them).
    const int* row(int side, int r) const { return tables_[side].row(r); }
    int width(int side) const { return tables_[side].width; }

    // Before the node at `from` moves to index `to`, with the layer's ends as they stand before the
    // move: each boundary between them sees x leave or enter the nodes before it, and one neighbour
    // of the boundary do the opposite.
    void move(int from, int to, std::array<EndsBySide, 2> ends);

  private:
    struct Table {
        int width = 0; // positions of the neighbouring layer, plus one
        std::vector<int> below;
        const int* row(int r) const { return below.data() + static_cast<std::ptrdiff_t>(r) * width; }
        int* row(int r) { return below.data() + static_cast<std::ptrdiff_t>(r) * width; }
    };

    Table tables_[2];
    int span_ = 0;
};

} // namespace ketterly::ordering
