// One round of the tune search: the moves of a few groups of nails, screened on an eighth of
// the search balls and measured on the rest, so that a move is judged on balls it was not
// chosen on; the result is the moves whose gain there stands clear of the paired noise.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "analysis/launch_set.h"
#include "analysis/tune_objective.h"

namespace pel {

struct RoundRequest {
    const NailTable* start;   // the rules are the start's
    const NailTable* layout;  // the search balls' records are over this one
    const MovableNails* nails;
    std::vector<std::vector<int>> groups;           // single nails or pairs, as indices into nails
    const std::set<std::vector<int32_t>>* refused;  // moves (by moveKey) not to try again
    const LaunchSet* set;
    const std::vector<LaunchRecord>* balls;  // the first n of them are the search balls
    uint64_t n;
    TuneTarget target;
    Shares shares;  // over layout
    int radius;
    double significance;  // standard errors clear of the noise
    int threads;
    const std::atomic<bool>* cancel;
    const ResumeStates* from = nullptr;  // where each search ball is taken up again
    Ranks* ranks = nullptr;              // the ranks the flights are shared among: null, one alone
};

struct RoundMove {
    TuneMove move;
    VisitChange total;  // over all n search balls
};

struct Round {
    bool done = false;             // false: cancelled
    std::vector<RoundMove> clear;  // the best gain over all the search balls first
    uint64_t flights = 0;
    uint64_t frames = 0;  // stepped frames of those flights, from where each was taken up
};

Round runRound(const RoundRequest& r);

// A move as a key of the set of moves not to try again.
std::vector<int32_t> moveKey(const TuneMove& m);

}  // namespace pel
