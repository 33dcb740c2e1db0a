// The compare experiment: two layouts over the same launches, every launch the same under both,
// so that each pocket's difference is measured launch by launch (paired) and its noise stays
// small. Layout B flies only the launches that the change from A can reach; the others fly
// under B exactly as under A.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "analysis/blocks.h"
#include "analysis/flights.h"
#include "analysis/totals.h"

namespace pel {

struct CompareRequest {
    NailTable a;  // as read; each game culls it as its first frame would
    NailTable b;
    uint64_t balls;  // sampled: ball i of the seed for i < balls
    uint64_t seed;
    int threads;
    bool heatmap;                               // where the balls went, under each layout
    const std::atomic<bool>* cancel = nullptr;  // set to true: stop after the blocks under way
    const LaunchSet* launches = nullptr;        // set: these launches instead of balls and seed
    bool keepOutcomes = false;                  // each launch's outcome under A and under B
    bool everyLaunch = false;                   // fly every launch under B too (the same figures)
    Ranks* ranks = nullptr;                     // the ranks the flights are shared among: null, one alone
};

// Differences are b - a: what going from layout A to layout B does.
struct CompareRun {
    Tally a;  // each side's own totals, heat and stuck balls
    Tally b;
    PocketDifferences diff;                          // per launch: visits under B - visits under A, weighted
    std::vector<LaunchRecord> outcomesA, outcomesB;  // when asked for, in the set's order
    std::vector<Launched> launched;                  // when asked for: the launches, the same under both
    bool exact;
    uint64_t flights;  // launches flown under both layouts together
    uint64_t flownB;   // of them under B: the launches the change can reach
    int threads;
    double seconds;
    bool cancelled;  // stopped early: no figures (B's would lack the launches not yet flown)
};

// stage 0 flies A (total: the launches), stage 1 flies B (total: the launches it re-flies).
using StageProgress = std::function<void(int stage, uint64_t done, uint64_t total, double seconds)>;

// Unless cancelled, everything but the time, the threads and what was flown depends only on
// the layouts and the launches.
CompareRun runCompare(const CompareRequest& request, const StageProgress& progress = {});

// A comparison's record as its first flights leave it: whether exact, their threads and time,
// and whether they were cut short.
CompareRun comparisonAfter(const LaunchSet& set, const Flights& first);

// run.b and run.diff from A's outcome of every launch of set (and A's stuck balls) and B's
// flights b of the launches again (ascending, b's order); every other launch flies under B
// exactly as under A.
void addOutcomesB(CompareRun& run, const LaunchSet& set, const std::vector<LaunchRecord>& a,
                  const std::vector<StuckBall>& aStuck, const std::vector<uint64_t>& again, const Flights& b);

}  // namespace pel
