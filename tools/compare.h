// Two layouts over the same balls: every ball launched with the same seed and index under both,
// so that each pocket's difference is measured ball by ball (paired) and its noise stays small.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/stats.h"

namespace pel {

struct CompareRequest {
    NailTable a;  // as read; each game culls it as its first frame would
    NailTable b;
    uint64_t balls;
    uint64_t seed;
    int threads;
    bool heatmap;  // where the balls went, under each layout
};

// Differences are b - a: what going from layout A to layout B does.
struct CompareRun {
    StatsRun a;  // each side's own totals and picture; their threads and seconds are the pair's
    StatsRun b;
    PairedSum pockets[kPocketCount];  // d = visits under B - visits under A, per ball
    PairedSum noPocket;               // d = (no visit under B) - (no visit under A), per ball
    int threads;
    double seconds;
};

// Flies every ball over A and then over B (in blocks, so that each thread's tables change
// once a block, not once a ball). Everything but the time depends only on the layouts, the
// ball count and the seed.
CompareRun runCompare(const CompareRequest& request, const StatsProgress& progress = {});

std::string compareText(const std::string& pathA, const std::string& pathB, uint64_t seed, const CompareRun& run);
nlohmann::ordered_json compareJson(const std::string& pathA, const std::string& pathB, uint64_t seed,
                                   const CompareRun& run);

}  // namespace pel
