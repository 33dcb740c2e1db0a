// The compare experiment: two layouts over the same balls, every ball launched with the same
// seed and index under both, so that each pocket's difference is measured ball by ball
// (paired) and its noise stays small.
#pragma once

#include <atomic>
#include <cstdint>

#include "analysis/blocks.h"
#include "analysis/totals.h"

namespace pel {

struct CompareRequest {
    NailTable a;  // as read; each game culls it as its first frame would
    NailTable b;
    uint64_t balls;
    uint64_t seed;
    int threads;
    bool heatmap;                               // where the balls went, under each layout
    const std::atomic<bool>* cancel = nullptr;  // set to true: stop after the blocks under way
};

// Differences are b - a: what going from layout A to layout B does.
struct CompareRun {
    Tally a;  // each side's own totals, heat and stuck balls
    Tally b;
    PocketDifferences diff;  // per ball: visits under B - visits under A
    int threads;
    double seconds;
    bool cancelled;  // stopped early: the figures cover only the blocks done
};

// Flies every ball over A and then over B (in blocks, so that each thread's tables change
// once a block, not once a ball). Unless cancelled, everything but the time and the threads
// depends only on the layouts, the ball count and the seed.
CompareRun runCompare(const CompareRequest& request, const RunProgress& progress = {});

}  // namespace pel
