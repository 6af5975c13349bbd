#pragma once

// The counting loops of the local moves' block search: how many of a stretch of a layer's ends lie
// below and above one end of the node being moved, over the whole stretch or block by block. Where
// the processor has AVX-512 they compare sixteen ends at once; elsewhere they are plain loops that
// the compiler vectorises as it can. Both give the same counts. Internal to the layer ordering (see
// OrderingState.h).

namespace ketterly::ordering {

struct SignCounting {
    // Adds to `below` and `above` how many of ends[0, count) lie below p and above p; a missing end
    // (-1) counts as neither, and a missing p (below 0) adds nothing.
    void (*countAgainst)(const int* ends, int count, int p, int& below, int& above);

    // Per block b of `blockSize` ends of [0, m), the last one cut at m: adds #(above p) - #(below p)
    // to sums[b] and -#(below p) to floors[b]. Returns the ends below p in all.
    long long (*addSignsByBlock)(const int* ends, int p, int m, int blockSize, long long* sums,
                                 long long* floors);

    // The same for the ends of both sides at once (p0 against `first`, p1 against `second`),
    // setting the blocks' sums and floors instead of adding to them.
    long long (*sumSignsByBlock)(const int* first, int p0, const int* second, int p1, int m, int blockSize,
                                 long long* sums, long long* floors);
};

// The plain loops.
const SignCounting& portableSignCounting();

// Sixteen ends at once, or null where this build or the processor has no AVX-512.
const SignCounting* wideSignCounting();

// The wide loops where there are, else the plain ones.
const SignCounting& signCounting();

} // namespace ketterly::ordering
