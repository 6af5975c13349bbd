#pragma once

// How far a long load has come, and whether it is to stop: written by the worker running the load,
// read (and cancelled) from the thread that asked for it. Plain atomics, so any load can report
// through it and any view can poll it.

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace ketterly {

// What a load is doing: running a script (bytes), reading the tables (tables), then laying them out
// and routing their edges (no count).
enum class LoadPhase { running, readingTables, layingOut, routing };

// How far a load has come, as shown: its phase, and within it `done` of `total` (0: no count).
struct LoadStatus {
    LoadPhase phase = LoadPhase::running;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const LoadStatus&) const = default;
};

struct LoadProgress {
    std::atomic<LoadPhase> phase{LoadPhase::running};
    std::atomic<std::uint64_t> done{0};  // bytes (or any unit) handled so far
    std::atomic<std::uint64_t> total{0}; // of this many; 0 while unknown
    std::atomic<bool> cancelled{false};

    void cancel() { cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }
    // Starts a phase of `count` steps (0: not counted).
    void begin(LoadPhase next, std::uint64_t count = 0) {
        total.store(0, std::memory_order_relaxed);
        done.store(0, std::memory_order_relaxed);
        phase.store(next, std::memory_order_relaxed);
        total.store(count, std::memory_order_relaxed);
    }
    // What to show: the phase, and within it how far (never beyond the total).
    LoadStatus status() const {
        const LoadPhase now = phase.load(std::memory_order_relaxed);
        const std::uint64_t of = total.load(std::memory_order_relaxed);
        const std::uint64_t so = done.load(std::memory_order_relaxed);
        return {now, of ? std::min(so, of) : 0, of};
    }
};

} // namespace ketterly
