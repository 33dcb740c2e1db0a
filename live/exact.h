// The live mode's exact figures: every launch of the complete set flown over the board's
// layout, counted with its weight, and what is kept of each launch (what it did and where it may
// have been) so that after an edit only the launches that the edit can reach fly again, over
// the new layout, and the figures of the layout before are mended with theirs.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/flights.h"
#include "live/figures.h"

namespace pel {

// The last layout measured exactly, launch by launch.
struct ExactBase {
    bool valid = false;
    NailTable layout{};
    std::vector<LaunchRecord> outcomes;  // one per launch of the set, in its order
    std::vector<ReachCells> reach;       // likewise
};

struct ExactRequest {
    const LaunchSet* launches;  // a complete set (or a part of its phases)
    NailTable table;
    int threads;
    const std::atomic<bool>* cancel = nullptr;  // true: stop at once, base left as it was
    std::atomic<uint64_t>* done = nullptr;      // launches flown so far
    std::atomic<uint64_t>* total = nullptr;     // set to the launches that will fly, before the first
    void (*threadStart)() = nullptr;            // called on each flying thread before its first flight
};

struct ExactRun {
    bool finished;     // false: cancelled, nothing changed
    bool incremental;  // only the launches the change can reach were flown
    uint64_t flights;
    double seconds;
};

// The exact figures of request.table into out, marked exact and, when base held another layout
// of the same set, paired with it (the change of every pocket, exactly). base then holds
// request.table's flights. With a valid base only the launches whose reach meets a place where
// a nail went away, moved or came fly again; the others fly the same under both layouts.
ExactRun measureExact(const ExactRequest& request, ExactBase& base, LiveFigures& out);

}  // namespace pel
