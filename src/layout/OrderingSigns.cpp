/*
 * Counts how many end positions in a neighbouring layer lie below and above a node's end p, either
 * over one run of ends or per block. There are two implementations: a portable loop, and
 * sixteen-lane AVX-512 compares for x86-64 builds with GCC-style compilers, used only when the
 * processor reports AVX-512F and POPCNT. The by-block forms give each block a signed sum (above
 * minus below) and a floor (minus the below count), and return the total below count. The Add form
 * accumulates into sums and floors, while the Sum form overwrites them using two sides at once.
 * signCounting picks the wide table once if it is available, otherwise the portable one.
 */
#include "layout/OrderingSigns.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KETTERLY_WIDE_SIGNS 1
#endif

namespace ketterly::ordering {

namespace {

// A missing end (-1) is above every position as unsigned, and below every one as signed: so it is
// counted neither below nor above.
inline void countAgainstPlainly(const int* ends, int count, int p, int& below, int& above) {
    // When x has no end on this side (p below zero), nothing is counted.
    if (p < 0)
        return;
    const unsigned up = static_cast<unsigned>(p);
    int lower = 0, higher = 0;
    for (int j = 0; j < count; ++j) {
        lower += static_cast<unsigned>(ends[j]) < up;
        higher += ends[j] > p;
    }
    below += lower;
    above += higher;
}

void plainCountAgainst(const int* ends, int count, int p, int& below, int& above) {
    countAgainstPlainly(ends, count, p, below, above);
}

long long plainAddSignsByBlock(const int* ends, int p, int m, int blockSize, long long* sums,
                               long long* floors) {
    if (p < 0)
        return 0;
    long long negatives = 0;
    // Block b covers indices lo to lo + blockSize - 1, with the last block cut at m; for example,
    // m = 40 and blockSize 16 give blocks of 16, 16 and 8 ends.
    for (int lo = 0, b = 0; lo < m; lo += blockSize, ++b) {
        int below = 0, above = 0;
        countAgainstPlainly(ends + lo, std::min(m, lo + blockSize) - lo, p, below, above);
        sums[b] += above - below;
        // Each block's floor only gathers minus its below count, so repeated calls keep it at or
        // under its starting value; the returned total is the below count over all blocks.
        floors[b] -= below;
        negatives += below;
    }
    return negatives;
}

long long plainSumSignsByBlock(const int* first, int p0, const int* second, int p1, int m, int blockSize,
                               long long* sums, long long* floors) {
    long long negatives = 0;
    for (int lo = 0, b = 0; lo < m; lo += blockSize, ++b) {
        const int count = std::min(m, lo + blockSize) - lo;
        int below = 0, above = 0;
        countAgainstPlainly(first + lo, count, p0, below, above);
        countAgainstPlainly(second + lo, count, p1, below, above);
        // The sums and floors are assigned rather than added to, so they need no clearing first; a
        // side with p below zero adds nothing to either.
        sums[b] = above - below;
        floors[b] = -below;
        negatives += below;
    }
    return negatives;
}

#ifdef KETTERLY_WIDE_SIGNS

constexpr int wide = 16; // ends per comparison

#define KETTERLY_WIDE __attribute__((target("avx512f,popcnt")))

// The ends of a stretch of at most sixteen (those in `lanes`) below and above p (in every lane of v).
KETTERLY_WIDE inline void countLanes(const int* ends, __mmask16 lanes, __m512i v, int& below, int& above) {
    // Lanes outside the mask load as zero and are masked out of both compares, so the ends past
    // the stretch add nothing.
    const __m512i q = _mm512_maskz_loadu_epi32(lanes, ends);
    // The unsigned compare keeps a missing end out of the below count, and the signed compare
    // keeps it out of the above count, as in the portable loop.
    below += __builtin_popcount(_mm512_mask_cmplt_epu32_mask(lanes, q, v));
    above += __builtin_popcount(_mm512_mask_cmpgt_epi32_mask(lanes, q, v));
}

KETTERLY_WIDE inline void countSixteen(const int* ends, __m512i v, int& below, int& above) {
    const __m512i q = _mm512_loadu_si512(ends);
    below += __builtin_popcount(_mm512_cmplt_epu32_mask(q, v));
    above += __builtin_popcount(_mm512_cmpgt_epi32_mask(q, v));
}

KETTERLY_WIDE inline __mmask16 firstLanes(int count) {
    // A count of sixteen or more sets every lane; for example, a count of 5 gives the mask 0x1f,
    // the first five lanes.
    return static_cast<__mmask16>(count >= wide ? 0xffffU : (1U << count) - 1U);
}

KETTERLY_WIDE void wideCountAgainst(const int* ends, int count, int p, int& below, int& above) {
    if (p < 0)
        return;
    const __m512i v = _mm512_set1_epi32(p);
    int lower = 0, higher = 0, j = 0;
    // Full groups of sixteen are compared first, then a single masked compare covers the rest.
    for (; j + wide <= count; j += wide)
        countSixteen(ends + j, v, lower, higher);
    if (j < count)
        countLanes(ends + j, firstLanes(count - j), v, lower, higher);
    below += lower;
    above += higher;
}

KETTERLY_WIDE long long wideAddSignsByBlock(const int* ends, int p, int m, int blockSize, long long* sums,
                                            long long* floors) {
    // The wide path handles only blocks of exactly sixteen ends, one vector per block; any other
    // block size falls back to the portable loop.
    if (blockSize != wide)
        return plainAddSignsByBlock(ends, p, m, blockSize, sums, floors);
    if (p < 0)
        return 0;
    const __m512i v = _mm512_set1_epi32(p);
    long long negatives = 0;
    for (int lo = 0, b = 0; lo < m; lo += wide, ++b) {
        int below = 0, above = 0;
        if (lo + wide <= m)
            countSixteen(ends + lo, v, below, above);
        else
            countLanes(ends + lo, firstLanes(m - lo), v, below, above);
        sums[b] += above - below;
        floors[b] -= below;
        negatives += below;
    }
    return negatives;
}

KETTERLY_WIDE long long wideSumSignsByBlock(const int* first, int p0, const int* second, int p1, int m,
                                            int blockSize, long long* sums, long long* floors) {
    if (blockSize != wide)
        return plainSumSignsByBlock(first, p0, second, p1, m, blockSize, sums, floors);
    // A side whose p is below zero skips its compares, which matches the portable counting.
    const __m512i v0 = _mm512_set1_epi32(p0), v1 = _mm512_set1_epi32(p1);
    long long negatives = 0;
    for (int lo = 0, b = 0; lo < m; lo += wide, ++b) {
        int below = 0, above = 0;
        if (lo + wide <= m) {
            if (p0 >= 0)
                countSixteen(first + lo, v0, below, above);
            if (p1 >= 0)
                countSixteen(second + lo, v1, below, above);
        } else {
            const __mmask16 lanes = firstLanes(m - lo);
            if (p0 >= 0)
                countLanes(first + lo, lanes, v0, below, above);
            if (p1 >= 0)
                countLanes(second + lo, lanes, v1, below, above);
        }
        sums[b] = above - below;
        floors[b] = -below;
        negatives += below;
    }
    return negatives;
}

#undef KETTERLY_WIDE

#endif

} // namespace

const SignCounting& portableSignCounting() {
    static const SignCounting plain{plainCountAgainst, plainAddSignsByBlock, plainSumSignsByBlock};
    return plain;
}

const SignCounting* wideSignCounting() {
#ifdef KETTERLY_WIDE_SIGNS
    static const SignCounting wideCounting{wideCountAgainst, wideAddSignsByBlock, wideSumSignsByBlock};
    // The processor is checked once, at the first call, so a build that contains the wide code
    // still runs on processors without these instructions.
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("popcnt");
    return available ? &wideCounting : nullptr;
#else
    return nullptr;
#endif
}

const SignCounting& signCounting() {
    // The choice is made at the first call and kept for the rest of the process.
    static const SignCounting& chosen = wideSignCounting() ? *wideSignCounting() : portableSignCounting();
    return chosen;
}

} // namespace ketterly::ordering
