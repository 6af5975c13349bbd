#include "layout/OrderingPrefixCounts.h"

#include <algorithm>

namespace ketterly::ordering {

namespace {

// One end more (change 1) or fewer (-1) before a boundary's row.
inline void adjustRow(int* row, int width, int end, int change) {
    for (int v = end + 1; v < width; ++v)
        row[v] += change;
}

} // namespace

void PrefixCounts::build(int m, std::array<EndsBySide, 2> ends, std::array<int, 2> width,
                         const OrderingSearch& search) {
    const int widest = std::max(width[0], width[1]);
    // About superblocksPerLayer superblocks of whole blocks, never fewer blocks than asked for;
    // they grow until the tables fit their bound.
    const int blockSize = search.blockSize;
    const int wanted =
        (m + blockSize * search.superblocksPerLayer - 1) / (blockSize * search.superblocksPerLayer);
    span_ = std::max(search.blocksPerSuperblock, wanted) * blockSize;
    const auto tableEntries = [&] { return static_cast<long long>(m / span_ + 1) * widest; };
    while (span_ < m && tableEntries() > search.maximumPrefixCounts)
        span_ *= 2;
    const int superblocks = (m + span_ - 1) / span_;
    if (superblocks < 2) {
        span_ = 0;
        return;
    }
    for (int side = 0; side < 2; ++side) {
        Table& counts = tables_[side];
        counts.width = width[at(side)];
        counts.below.assign(at(superblocks + 1) * at(counts.width), 0);
        const EndsBySide& sideEnds = ends[at(side)];
        for (int r = 1; r <= superblocks; ++r) {
            // The row, still all zero, first counts the superblock's ends by position, then takes
            // its running sums on top of the row before.
            int* row = counts.row(r);
            for (int j = (r - 1) * span_; j < std::min(m, r * span_); ++j)
                sideEnds.forEach(j, [&](int end) { ++row[end + 1]; });
            const int* previous = counts.row(r - 1);
            int cumulative = 0;
            for (int v = 0; v < counts.width; ++v) {
                cumulative += row[v];
                row[v] = previous[v] + cumulative;
            }
        }
    }
}

void PrefixCounts::move(int from, int to, std::array<EndsBySide, 2> ends) {
    if (span_ == 0 || from == to)
        return;
    const int superblocks = static_cast<int>(tables_[0].below.size() / at(tables_[0].width)) - 1;
    for (int side = 0; side < 2; ++side) {
        Table& counts = tables_[side];
        const EndsBySide& sideEnds = ends[at(side)];
        for (int r = std::min(from, to) / span_ + 1; r < superblocks && r * span_ <= std::max(from, to);
             ++r) {
            const int boundary = r * span_;
            int* row = counts.row(r);
            const int entering = from < to ? boundary : from;
            const int leaving = from < to ? from : boundary - 1;
            sideEnds.forEach(entering, [&](int end) { adjustRow(row, counts.width, end, 1); });
            sideEnds.forEach(leaving, [&](int end) { adjustRow(row, counts.width, end, -1); });
        }
    }
}

} // namespace ketterly::ordering
