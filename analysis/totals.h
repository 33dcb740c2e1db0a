// The totals of many flights: integer sums over balls, the same whatever order the balls are
// added in, so that the split of a run over threads cannot show in them.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/launch.h"
#include "analysis/statistics.h"

namespace pel {

struct StatsTotals {
    uint64_t balls;
    uint64_t visits[kPocketCount];
    uint64_t visitSquares[kPocketCount];  // sum of each ball's visits squared
    uint64_t noPocket;                    // balls that made no visit
    uint64_t stuck;
    uint64_t frameSum;
    int64_t frameMax;
};

// One flight counted weight times (the draws of the player that give it; 1 for a sampled ball).
void addBall(StatsTotals& totals, const LaunchRecord& ball, uint64_t weight = 1);
void addTotals(StatsTotals& into, const StatsTotals& from);
// The totals of the records of every launch of set (records[i] launch i's), each with its weight.
StatsTotals totalsOf(const LaunchSet& set, const std::vector<LaunchRecord>& records);

// Stepped frames per ball; 0 for no balls.
double meanFrames(const StatsTotals& totals);

struct StuckBall {
    uint64_t index;   // of the launch in its set
    uint64_t weight;  // the draws it stands for
    double launchX, launchY, launchVx, launchVy;
    double endX, endY;  // where it was when the cap removed it
};

// Everything a set of flights over one layout adds up to.
struct Tally {
    StatsTotals totals;
    std::vector<uint64_t> heat;         // 640 x 480 counts, row by row; empty unless recorded
    std::vector<StuckBall> stuckBalls;  // in ball order once sorted
};

// An empty tally, with zeroed heat counts when the flights are to record them.
Tally newTally(bool heat);

// The flyer's last flight (its record: ball) added to tally with its weight: its totals, and the
// stuck ball where it stuck.
void addOutcome(Tally& tally, const LaunchRecord& ball, const Flyer& flyer, uint64_t index, uint64_t weight);

// from added to into: totals and heat counts summed, stuck balls appended.
void addTally(Tally& into, const Tally& from);
void sortStuckBalls(Tally& tally);

// The per-ball differences of the same balls over two layouts (after - before), per pocket and
// for the balls that reached no pocket.
struct PocketDifferences {
    PairedSum pockets[kPocketCount];
    PairedSum noPocket;
};

// One ball's visits under both layouts added, weight times; true when some pocket's visits differ.
bool addPairedVisits(PocketDifferences& into, const int32_t* before, const int32_t* after, uint64_t weight = 1);
void addDifferences(PocketDifferences& into, const PocketDifferences& from);

}  // namespace pel
