// stats: many balls launched as a player launches them, each flown to its removal by the game's
// own frame, with the pocket visits counted by the game's own counting; and the pieces that the
// tools built on it share (the block runner over threads, paired differences, the sweep's bins).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "board/nails.h"
#include "core/random.h"
#include "sim/pockets.h"

namespace pel {

// A ball still in flight after this many stepped frames is stuck: it is removed and counted.
inline constexpr int64_t kStuckFrames = 100000;

struct BallOutcome {
    int32_t visits[kPocketCount];  // finished visits, and one for a visit open at the removal
    int64_t frames;                // stepped frames of the flight
    bool stuck;
    double launchX;  // the ball as launched: at (launchX, 40), with this velocity
    double launchVx, launchVy;
    double endX, endY;  // where the ball was when it was removed
};

// Ball number index of a run with this seed, up to its launch: a game started over layout, the
// sweep stopped at a point of its period drawn uniformly, a launch frame with Space pressed.
// Returns the ball's generator for the frames that follow. step is the calling thread's context.
Rng launchStatsBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index);

// The same ball launched and flown with nothing pressed until it is removed, or until frameCap
// stepped frames have run (then it is stuck). Depends only on layout, seed, index and frameCap.
BallOutcome flyBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index,
                    int64_t frameCap = kStuckFrames);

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

// The shooter's sweep, x from 245 to 395, cut into bins equal in x: the bin of a launch from x.
inline constexpr double kSweepLeft = 245.0;
inline constexpr double kSweepRight = 395.0;
int phaseBin(double launchX, int bins);

struct StuckBall {
    uint64_t index;
    double launchX, launchVx, launchVy;
    double endX, endY;  // where it was when the cap removed it
};

struct StatsRequest {
    NailTable layout;  // as read, culled or not: each game culls it as its first frame would
    uint64_t balls;
    uint64_t seed;
    int threads;
    bool heatmap;                     // count where the balls' centres were after every substep
    int phaseBins = 0;                // > 0: totals per bin of launch position as well
    int64_t frameCap = kStuckFrames;  // stepped frames after which a ball is stuck
};

struct StatsRun {
    StatsTotals totals;
    int threads;                        // threads that ran
    double seconds;                     // wall-clock time of the flights alone
    std::vector<uint64_t> heat;         // 640 x 480 counts, row by row; empty unless asked for
    std::vector<StatsTotals> phases;    // per bin of launch position, when asked for
    std::vector<StuckBall> stuckBalls;  // in ball order
};

// Called now and then from the calling thread while the balls fly: work done, seconds so far.
using StatsProgress = std::function<void(uint64_t done, double seconds)>;

// Items 0 .. items - 1 handed out to threads in blocks, each block to whichever thread is free.
// run does one block on the thread of worker number worker and returns the units of work it did
// (balls flown), which the progress reports; start and stop, when given, run on each worker's
// thread before its first block and after its last. Whatever the work sums must be summed in a
// way that the order of blocks cannot show.
struct BlockWork {
    uint64_t items;
    uint64_t block;
    int threads;
    std::function<uint64_t(int worker, uint64_t first, uint64_t last)> run;
    std::function<void(int worker)> start;
    std::function<void(int worker)> stop;
};
struct BlockRun {
    int threads;     // threads that ran: at most one per block
    double seconds;  // wall-clock time from the first block to the last
};
BlockRun runBlocks(const BlockWork& work, const StatsProgress& progress = {});

// The number of threads a run should use by default: all cores.
int allCores();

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

// A 95 % interval for a paired difference: one outcome (a pocket's visits, say) of the same
// balls flown over two layouts, summed over the balls as d = b - a per ball.
struct PairedSum {
    int64_t sum;       // of d
    uint64_t squares;  // of d * d
};
void addPaired(PairedSum& into, int64_t d);
void addPaired(PairedSum& into, const PairedSum& from);

// mean(d) with mean +- 1.96 sd / sqrt(n), sd the sample's own; exactly [0, 0] when no ball
// changed. significant: the interval excludes zero.
struct Difference {
    double mean, low, high;
    bool significant;
};
Difference pairedDifference(const PairedSum& s, uint64_t balls);

// The report, as text and as the JSON object that --json prints.
std::string statsText(const std::string& layoutPath, uint64_t seed, const StatsRun& run);
nlohmann::ordered_json statsJson(const std::string& layoutPath, uint64_t seed, const StatsRun& run);

}  // namespace pel
