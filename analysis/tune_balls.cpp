// A draw is a whole number below the set's draws, from a generator of the seed alone; the ball
// is the launch whose span of the cumulative weights holds it. So the balls depend only on the
// set and the seed, never on the threads.
#include "analysis/tune_balls.h"

#include <algorithm>
#include <stdexcept>

namespace pel {

namespace {

uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

}  // namespace

void drawSearchBalls(const ExactState& ex, uint64_t n, uint64_t seed, SearchBalls& into) {
    const LaunchSet& from = *ex.set;
    if (!from.complete) throw std::invalid_argument("drawSearchBalls: the confirmation set must be a complete one");
    std::vector<uint64_t> ends(from.size());
    uint64_t total = 0;
    for (uint64_t i = 0; i < from.size(); ++i) ends[i] = total += from.weight(i);
    if (total == 0 && n > 0) throw std::invalid_argument("drawSearchBalls: a set of no draws");
    uint64_t state = seed;
    into.at.clear();
    into.set = LaunchSet{true, 0, 0, {}, from.firstPhase, from.lastPhase, n};
    for (uint64_t j = 0; j < n; ++j) {
        // A 64-bit draw modulo the total: biased by less than total / 2^64, far below a part in
        // a billion for any set of fewer than 2^32 draws.
        const uint64_t draw = splitMix(state) % total;
        const auto i = static_cast<uint32_t>(std::upper_bound(ends.begin(), ends.end(), draw) - ends.begin());
        into.at.push_back(i);
        CompleteLaunch launch = from.launches[i];
        launch.weight = 1;
        into.set.launches.push_back(launch);
    }
    into.from.resize(n);
    for (uint64_t j = 0; j < n; ++j) into.from[j] = ex.from[into.at[j]];
    takeRecords(ex, into);
}

void takeRecords(const ExactState& ex, SearchBalls& balls) {
    balls.records.resize(balls.at.size());
    for (size_t j = 0; j < balls.at.size(); ++j) balls.records[j] = ex.balls[balls.at[j]];
}

}  // namespace pel
