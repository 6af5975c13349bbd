#include "layout/OrderingPrefixCounts.h"

#include <algorithm>

namespace ketterly::ordering {

namespace {

// One end `entering` more and one end `leaving` fewer before a boundary's row (-1: no end).
inline void adjustRow(int* row, int width, int entering, int leaving) {
    if (entering >= 0)
        for (int v = entering + 1; v < width; ++v)
            ++row[v];
    if (leaving >= 0)
        for (int v = leaving + 1; v < width; ++v)
            --row[v];
}

} // namespace

void PrefixCounts::build(int m, std::array<const int*, 2> single, std::array<int, 2> width,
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
        const int* ends = single[at(side)];
        histogram_.resize(at(counts.width));
        for (int r = 1; r <= superblocks; ++r) {
            std::fill(histogram_.begin(), histogram_.end(), 0);
            for (int j = (r - 1) * span_; j < std::min(m, r * span_); ++j)
                if (ends[j] >= 0)
                    ++histogram_[at(ends[j] + 1)];
            const int* previous = counts.row(r - 1);
            int* row = counts.row(r);
            int cumulative = 0;
            for (int v = 0; v < counts.width; ++v) {
                cumulative += histogram_[at(v)];
                row[v] = previous[v] + cumulative;
            }
        }
    }
}

void PrefixCounts::move(int from, int to, std::array<const int*, 2> single) {
    if (span_ == 0 || from == to)
        return;
    const int superblocks = static_cast<int>(tables_[0].below.size() / at(tables_[0].width)) - 1;
    for (int side = 0; side < 2; ++side) {
        Table& counts = tables_[side];
        const int* ends = single[at(side)];
        const int moving = ends[from];
        for (int r = std::min(from, to) / span_ + 1; r < superblocks && r * span_ <= std::max(from, to);
             ++r) {
            const int boundary = r * span_;
            if (from < to)
                adjustRow(counts.row(r), counts.width, ends[boundary], moving);
            else
                adjustRow(counts.row(r), counts.width, moving, ends[boundary - 1]);
        }
    }
}

} // namespace ketterly::ordering
