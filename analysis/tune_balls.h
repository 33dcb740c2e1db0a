// The search's balls: drawn from the confirmation launches as a player draws them (each launch
// as often as the draws that give it), so that every search ball is a launch whose exact record
// and state the search already holds. Drawing them costs no flight, a confirmed move's flights
// are theirs too, and a ball flies again from where it first came near a movable nail.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/tune_confirm.h"

namespace pel {

struct SearchBalls {
    LaunchSet set;                      // ball j: launch at[j] of the confirmation set, weight 1
    std::vector<uint32_t> at;           // in the order drawn
    std::vector<LaunchRecord> records;  // over the layout the search stands on
    ResumeStates from;                  // ball j's state: that of launch at[j]
};

// The first n balls of seed drawn from ex's launches (a complete set or a part of one), their
// records ex's; the first balls of a larger n are those of a smaller one.
void drawSearchBalls(const ExactState& ex, uint64_t n, uint64_t seed, SearchBalls& into);

// Each ball's record taken again from ex: the search stands on the confirmed layout.
void takeRecords(const ExactState& ex, SearchBalls& balls);

}  // namespace pel
