// One live measurement: the balls of a stats run over one table, with each ball's record kept
// so that the next measurement can be paired with this one ball by ball.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/launch.h"
#include "live/figures.h"

namespace pel {

struct LiveRequest {
    NailTable table;
    uint64_t balls;
    int threads;
    bool heat;
    const std::atomic<bool>* cancel = nullptr;  // true: stop after the blocks under way
    std::atomic<uint64_t>* done = nullptr;      // balls flown so far, for a progress bar
    bool background = false;                    // the threads run at a lower priority
};

// Flies the request's balls (seed kLiveSeed, ball i the stats run's ball i) and keeps each
// ball's record in balls (one per ball). false when the run was cancelled; then balls and out
// are incomplete and must not be used.
bool measureTable(const LiveRequest& request, std::vector<LaunchRecord>& balls, LiveFigures& out);

// out's changes against the previous measurement of the same balls (before[i] and after[i] are
// ball i under the old table and under out's).
void pairFigures(const std::vector<LaunchRecord>& before, const std::vector<LaunchRecord>& after, LiveFigures& out);

}  // namespace pel
