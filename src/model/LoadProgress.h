#pragma once

// How far a long load has come, and whether it is to stop: written by the worker running the load,
// read (and cancelled) from the thread that asked for it. Plain atomics, so any load can report
// through it and any view can poll it.

#include <atomic>
#include <cstdint>

namespace ketterly {

struct LoadProgress {
    std::atomic<std::uint64_t> done{0};  // bytes (or any unit) handled so far
    std::atomic<std::uint64_t> total{0}; // of this many; 0 while unknown
    std::atomic<bool> cancelled{false};

    void cancel() { cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }
};

} // namespace ketterly
