/*
 * Checks each available SignCounting, the portable one and the wide one if present, against a
 * simple count of ends below and above a given end. expectedByBlock builds that count for each
 * block. Each case is then run through sumSignsByBlock, through two addSignsByBlock calls that
 * accumulate into the same arrays, and through countAgainst. Random ends and several lengths, ends
 * and block sizes cover missing values and partial last blocks.
 */
#include "layout/OrderingSigns.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace ketterly::ordering;

namespace {

// Per-block sums and floors plus the total number of downs; the defaulted == compares all three.
struct Counts {
    std::vector<long long> sums, floors;
    long long negatives = 0;
    bool operator==(const Counts&) const = default;
};

// One end against p, as the local moves define it: a missing end or a missing p counts nowhere.
int below(int q, int p) {
    // below(3,5) is 1, but below(-1,5) and below(3,-1) are both 0.
    return p >= 0 && q >= 0 && q < p ? 1 : 0;
}
int above(int q, int p) {
    return p >= 0 && q >= 0 && q > p ? 1 : 0;
}

// A block holds up to blockSize ends and the last may be shorter: m=17 with blocks of 16 gives a
// block of 16 and one of 1.
Counts expectedByBlock(const std::vector<int>& first, int p0, const std::vector<int>& second, int p1,
                       int blockSize) {
    const int m = static_cast<int>(first.size());
    Counts counts;
    for (int lo = 0; lo < m; lo += blockSize) {
        long long sum = 0, floor = 0;
        for (int j = lo; j < std::min(m, lo + blockSize); ++j) {
            const int down = below(first[j], p0) + below(second[j], p1);
            sum += above(first[j], p0) + above(second[j], p1) - down;
            // floor gathers only the downs, negated: a block with two ends above and one below has
            // sum 1 and floor -1.
            floor -= down;
        }
        counts.sums.push_back(sum);
        counts.floors.push_back(floor);
        // negatives totals the downs of every block, which the counting calls return.
        counts.negatives -= floor;
    }
    return counts;
}

// Stretches with missing ends and every length around a multiple of sixteen, against ends below,
// among and above theirs and a missing one, in blocks of sixteen (the wide loops' own) and others.
TEST(SignCounting, CountsEveryStretchAsTheEndsByThemselves) {
    std::vector<const SignCounting*> countings{&portableSignCounting()};
    // wideSignCounting may give null, in which case only the portable counting is tested.
    if (wideSignCounting())
        countings.push_back(wideSignCounting());
    std::mt19937 rng(11);
    for (const SignCounting* counting : countings) {
        for (const int m : {0, 1, 15, 16, 17, 31, 32, 33, 100, 1024, 1030}) {
            std::vector<int> first(static_cast<std::size_t>(m)), second(static_cast<std::size_t>(m));
            for (int j = 0; j < m; ++j) {
                // Ends range from -1 to 39, and -1 stands for a missing end.
                first[static_cast<std::size_t>(j)] = static_cast<int>(rng() % 41) - 1; // -1: missing
                second[static_cast<std::size_t>(j)] = static_cast<int>(rng() % 41) - 1;
            }
            for (const int p : {-1, 0, 17, 39, 40}) {
                // The second end mirrors the first: p=17 gives q=22, p=40 gives q=-1, and a
                // missing p is paired with q=20.
                const int q = p < 0 ? 20 : 39 - p;
                for (const int blockSize : {16, 5}) {
                    SCOPED_TRACE(testing::Message() << "wide " << (counting != countings.front()) << ", m "
                                                    << m << ", p " << p << ", block " << blockSize);
                    const Counts expected = expectedByBlock(first, p, second, q, blockSize);
                    // The outputs start at 7, so matching expected shows sumSignsByBlock
                    // overwrites each block rather than adding to it.
                    Counts both{std::vector<long long>(expected.sums.size(), 7),
                                std::vector<long long>(expected.sums.size(), 7), 0};
                    both.negatives =
                        counting->sumSignsByBlock(first.data(), p, second.data(), q, m, blockSize,
                                                  both.sums.data(), both.floors.data());
                    EXPECT_EQ(both, expected);

                    // One side after the other, added to what the blocks held.
                    Counts added{std::vector<long long>(expected.sums.size(), 0),
                                 std::vector<long long>(expected.sums.size(), 0), 0};
                    // Starting from zeros, the two single-sided calls must add up to the combined
                    // count, both in the arrays and in the returned totals.
                    added.negatives = counting->addSignsByBlock(first.data(), p, m, blockSize,
                                                                added.sums.data(), added.floors.data()) +
                                      counting->addSignsByBlock(second.data(), q, m, blockSize,
                                                                added.sums.data(), added.floors.data());
                    EXPECT_EQ(added, expected);
                }
                // The counters start at 3 and 5 to show that countAgainst adds to them rather than
                // resetting them.
                int down = 3, up = 5;
                counting->countAgainst(first.data(), m, p, down, up);
                int expectedDown = 3, expectedUp = 5;
                for (int end : first) {
                    expectedDown += below(end, p);
                    expectedUp += above(end, p);
                }
                EXPECT_EQ(down, expectedDown) << "m " << m << ", p " << p;
                EXPECT_EQ(up, expectedUp) << "m " << m << ", p " << p;
            }
        }
    }
}

} // namespace
