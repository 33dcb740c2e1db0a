// The stats experiment: many balls launched as a player launches them, each flown to its
// removal by the game's own frame, with the pocket visits counted by the game's own counting;
// optionally where they went (heat) and their totals by launch position (the sweep's bins).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/blocks.h"
#include "analysis/totals.h"

namespace pel {

struct StatsRequest {
    NailTable layout;  // as read, culled or not: each game culls it as its first frame would
    uint64_t balls;
    uint64_t seed;
    int threads;
    bool heatmap;                               // count where the balls' centres were after every substep
    int phaseBins = 0;                          // > 0: totals per bin of launch position as well
    int64_t frameCap = kStuckFrames;            // stepped frames after which a ball is stuck
    const std::atomic<bool>* cancel = nullptr;  // set to true: stop after the blocks under way
};

struct StatsRun {
    Tally tally;                      // every ball: totals, heat when asked for, stuck balls
    std::vector<StatsTotals> phases;  // per bin of launch position, when asked for
    int threads;                      // threads that ran
    double seconds;                   // wall-clock time of the flights alone
    bool cancelled;                   // stopped early: the figures cover only the blocks done
};

// Flies the request's balls on its threads. Unless cancelled, everything but the time and the
// threads depends only on the layout, the ball count, the seed and the frame cap.
StatsRun runStats(const StatsRequest& request, const RunProgress& progress = {});

}  // namespace pel
