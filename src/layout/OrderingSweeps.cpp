#include "layout/OrderingSweeps.h"

#include <algorithm>

namespace ketterly::ordering {

// The private steps are declared inline, as they were when the class defined them in its body: GCC
// then inlines them into their callers here just as before (the counting loops are tuned for that).

void OrderingSweeps::startAttempt() {
    unchangedAt_.assign(state_.layering.layers.size(), {});
    for (auto& entries : unchangedAt_)
        entries.fill({LayerVersions::never, LayerVersions::never});
}

void OrderingSweeps::sweep(bool median) {
    const int last = static_cast<int>(state_.layering.layers.size()) - 1;
    for (int k = 1; k <= last; ++k)
        reorder(k, k - 1, median);
    for (int k = last; k >= 1; --k)
        reorder(k - 1, k, median);
}

inline void OrderingSweeps::reorder(int layerIndex, int reference, bool median) {
    auto& layer = state_.layering.layers[at(layerIndex)];
    const int side = reference < layerIndex ? 0 : 1;
    // The outcome depends only on the two layers' orders and the key: a reordering that left the
    // layer as it was does so again while neither layer has changed.
    auto& unchanged = unchangedAt_[at(layerIndex)][at(2 * side + (median ? 1 : 0))];
    const std::pair inputs{state_.versions[layerIndex], state_.versions[reference]};
    if (unchanged == inputs)
        return;
    // Keys lie between 0 and the larger layer's size, and nearly all are whole or halves (a
    // position, a median of two): twice the key is a bucket of a counting sort. Most nodes have
    // one neighbour on the reference side or none, so their keys come without a branch; the few
    // with several are keyed after, and the rare key that is no half sets its bucket aside.
    const std::size_t m = layer.size();
    bucket_.resize(m);
    // Only ever grown: shrinking it to the few nodes with several neighbours and growing it back for
    // the next layer would clear it all again each time.
    if (several_.size() < m)
        several_.resize(m);
    const int* sole = state_.adjacency.sole[side].data();
    const int* position = state_.position.data();
    const int* nodes = layer.data();
    int* bucket = bucket_.data();
    std::size_t* several = several_.data();
    std::size_t severalCount = 0;
    int highest = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const int neighbour = sole[at(nodes[i])];
        const int found = position[at(std::max(neighbour, 0))];
        const int key = neighbour >= 0 ? found : static_cast<int>(i);
        bucket[i] = 2 * key;
        highest = std::max(highest, 2 * key);
        several[severalCount] = i; // kept only when the node has several neighbours
        severalCount += neighbour == -2 ? 1 : 0;
    }
    fractional_.clear();
    bool halves = false;
    for (std::size_t e = 0; e < severalCount; ++e) {
        const std::size_t i = several[e];
        const double key = severalKey(layer[i], side, median);
        const int twice = static_cast<int>(key * 2);
        bucket[i] = twice;
        highest = std::max(highest, twice);
        halves = halves || twice % 2 != 0;
        if (twice != key * 2)
            fractional_.emplace_back(i, key);
    }
    int buckets = highest + 1;
    // With whole keys only, the keys themselves are the buckets: half as many to count.
    if (fractional_.empty() && !halves) {
        for (std::size_t i = 0; i < m; ++i)
            bucket[i] /= 2;
        buckets = highest / 2 + 1;
    }
    sortByKey(layer, buckets);

    // Nodes of a layer have neighbouring ids, so where they stand is written in one short stretch.
    const int* sorted = sorted_.data();
    int* layerNodes = layer.data();
    int* positions = state_.position.data();
    bool same = true;
    for (std::size_t i = 0; i < m; ++i) {
        const int node = sorted[i];
        same &= node == layerNodes[i];
        layerNodes[i] = node;
        positions[at(node)] = static_cast<int>(i);
    }
    if (same)
        unchanged = inputs;
    else
        state_.versions.changed(layerIndex);
}

// The barycentre or median of a node's several neighbours on a side.
inline double OrderingSweeps::severalKey(int node, int side, bool median) {
    found_.clear();
    for (const int* other = state_.adjacency.begin(node, side); other != state_.adjacency.end(node, side);
         ++other)
        found_.push_back(state_.position[at(*other)]);
    const std::size_t count = found_.size();
    if (median) {
        std::sort(found_.begin(), found_.end());
        return count % 2 == 1 ? static_cast<double>(found_[count / 2])
                              : static_cast<double>(found_[count / 2 - 1] + found_[count / 2]) * 0.5;
    }
    double sum = 0;
    for (int p : found_)
        sum += p;
    return sum / static_cast<double>(count);
}

// sorted_ becomes the layer's nodes ordered by key, then by index: what a stable sort by key gives.
// A key is half its bucket, unless fractional_ holds it; a node's index is where it still stands.
inline void OrderingSweeps::sortByKey(const std::vector<int>& layer, int buckets) {
    const std::size_t m = layer.size();
    sorted_.resize(m);
    const bool exact = !fractional_.empty();
    if (exact) {
        exactKey_.resize(m);
        for (std::size_t i = 0; i < m; ++i)
            exactKey_[i] = bucket_[i] * 0.5;
        for (const auto& [i, key] : fractional_)
            exactKey_[i] = key;
    }
    const int* position = state_.position.data();
    const auto byKey = [&](int a, int b) {
        const Index i = at(position[at(a)]), j = at(position[at(b)]);
        return exact ? exactKey_[i] < exactKey_[j] : bucket_[i] < bucket_[j];
    };
    if (static_cast<std::size_t>(buckets) > 4 * m + 64) {
        // A short layer against a long one: the buckets would cost more than comparing.
        std::copy(layer.begin(), layer.end(), sorted_.begin());
        std::stable_sort(sorted_.begin(), sorted_.end(), byKey);
        return;
    }
    bucketStart_.assign(at(buckets) + 1, 0);
    for (std::size_t i = 0; i < m; ++i)
        ++bucketStart_[at(bucket_[i]) + 1];
    for (std::size_t b = 1; b < bucketStart_.size(); ++b)
        bucketStart_[b] += bucketStart_[b - 1];
    // Placing moves each bucket's start to its end, which is where the next bucket starts.
    for (std::size_t i = 0; i < m; ++i)
        sorted_[at(bucketStart_[at(bucket_[i])]++)] = layer[i];
    // A bucket holding a fraction is put in order by the keys themselves; its entries are in
    // index order already, and a stable sort keeps that order among equal keys.
    for (const auto& [i, key] : fractional_) {
        const int bucket = bucket_[i];
        std::stable_sort(sorted_.begin() + (bucket == 0 ? 0 : bucketStart_[at(bucket) - 1]),
                         sorted_.begin() + bucketStart_[at(bucket)], byKey);
    }
}

} // namespace ketterly::ordering
