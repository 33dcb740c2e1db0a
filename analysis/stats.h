// The stats experiment: many balls launched as a player launches them (or every distinct launch
// a player can make, each with its weight), each flown to its removal by the game's own frame,
// with the pocket visits counted by the game's own counting; optionally where they went (heat),
// their totals by launch position (the sweep's bins) and each launch's own outcome.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/blocks.h"
#include "analysis/flights.h"
#include "analysis/totals.h"

namespace pel {

struct StatsRequest {
    NailTable layout;  // as read, culled or not: each game culls it as its first frame would
    uint64_t balls;    // sampled: ball i of the seed for i < balls
    uint64_t seed;
    int threads;
    bool heatmap;                               // count where the balls' centres were after every substep
    int phaseBins = 0;                          // > 0: totals per bin of launch position as well
    int64_t frameCap = kStuckFrames;            // stepped frames after which a ball is stuck
    const std::atomic<bool>* cancel = nullptr;  // set to true: stop after the blocks under way
    const LaunchSet* launches = nullptr;        // set: these launches instead of balls and seed
    bool keepOutcomes = false;                  // each launch's outcome and launch, in the set's order
    Ranks* ranks = nullptr;                     // the ranks the flights are shared among: null, one alone
};

struct StatsRun {
    Tally tally;                         // every ball: totals, heat when asked for, stuck balls
    std::vector<StatsTotals> phases;     // per bin of launch position, when asked for
    std::vector<LaunchRecord> outcomes;  // when asked for
    std::vector<Launched> launched;      // when asked for
    bool exact;                          // the complete launch set: every draw counted once
    uint64_t flights;                    // launches flown
    int threads;                         // threads that ran
    double seconds;                      // wall-clock time of the flights alone
    bool cancelled;                      // stopped early: the figures cover only the blocks done
};

// Flies the request's balls on its threads. Unless cancelled, everything but the time and the
// threads depends only on the layout, the launches and the frame cap.
StatsRun runStats(const StatsRequest& request, const RunProgress& progress = {});

// The flights a stats run asks for (sampled: drawn into sampled), and its record made of what they
// did, for runs that ask for more of the same flights.
FlightsRequest statsFlights(const StatsRequest& request, LaunchSet& sampled);
StatsRun statsRunOf(const FlightsRequest& flights, Flights& flown);

}  // namespace pel
