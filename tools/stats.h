// stats: many balls launched as a player launches them, each flown to its removal by the game's
// own frame, with the pocket visits counted by the game's own counting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "board/nails.h"
#include "sim/pockets.h"
#include "sim/rng.h"

namespace pel {

// A ball still in flight after this many stepped frames is stuck: it is removed and counted.
inline constexpr int64_t kStuckFrames = 100000;

struct BallOutcome {
    int32_t visits[kPocketCount];  // finished visits, and one for a visit open at the removal
    int64_t frames;                // stepped frames of the flight
    bool stuck;
};

// Ball number index of a run with this seed, up to its launch: a game started over layout, the
// sweep stopped at a point of its period drawn uniformly, a launch frame with Space pressed.
// Returns the ball's generator for the frames that follow.
Rng launchStatsBall(Game& game, const NailTable& layout, uint64_t seed, uint64_t index);

// The same ball launched and flown with nothing pressed until it is removed. Depends only on
// layout, seed and index.
BallOutcome flyBall(Game& game, const NailTable& layout, uint64_t seed, uint64_t index);

// Integer sums over balls: the same whatever order the balls are added in.
struct StatsTotals {
    uint64_t balls;
    uint64_t visits[kPocketCount];
    uint64_t visitSquares[kPocketCount];  // sum of each ball's visits squared
    uint64_t noPocket;                    // balls that made no visit
    uint64_t stuck;
    uint64_t frameSum;
    int64_t frameMax;
};

void addBall(StatsTotals& totals, const BallOutcome& ball);
void addTotals(StatsTotals& into, const StatsTotals& from);

struct StatsRequest {
    NailTable layout;  // as read, culled or not: each game culls it as its first frame would
    uint64_t balls;
    uint64_t seed;
    int threads;
    bool heatmap;  // count where the balls' centres were after every substep
};

struct StatsRun {
    StatsTotals totals;
    int threads;                 // threads that ran
    double seconds;              // wall-clock time of the flights alone
    std::vector<uint64_t> heat;  // 640 x 480 counts, row by row; empty unless asked for
};

// Called now and then from the calling thread while the balls fly: balls done, seconds so far.
using StatsProgress = std::function<void(uint64_t done, double seconds)>;

// Flies the request's balls on its threads; the totals and the heat counts depend only on the
// layout, the ball count and the seed.
StatsRun runStats(const StatsRequest& request, const StatsProgress& progress = {});

// A 95 % interval for a pocket's share (visits per ball). With at most one visit per ball the
// share is a proportion and the interval is Wilson's score interval; when some ball visited the
// pocket more than once, it is the normal interval of a mean with the sample's own variance.
struct Interval {
    double low, high;
    const char* method;  // "wilson" or "normal"
};
Interval shareInterval(uint64_t count, uint64_t squares, uint64_t balls);

// The report, as text and as the JSON object that --json prints.
std::string statsText(const std::string& layoutPath, uint64_t seed, const StatsRun& run);
nlohmann::ordered_json statsJson(const std::string& layoutPath, uint64_t seed, const StatsRun& run);

}  // namespace pel
