// The tune experiment: a search for nail moves that bring the pocket shares of a layout
// towards a target, and the proof of the result on balls the search never flew.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/statistics.h"
#include "analysis/totals.h"

namespace pel {

// Either six shares in percent (summing to at most 100: the rest is the balls that reach no
// pocket), or one pocket's share as high or as low as it gets.
struct TuneTarget {
    bool shares;                 // true: the six shares below; false: pocket alone
    double share[kPocketCount];  // percent
    int pocket;                  // max/min form: 0 .. 5
    bool maximise;
};

// The figure the search drives down and the report shows. Shares: the sum over the pockets of
// |100 * visits / balls - target|, in points. max/min: the pocket's share in percent.
double tuneDistance(const TuneTarget& target, const uint64_t* visits, uint64_t balls);

struct NailMove {
    int slot;
    int32_t fromX, fromY;  // in the starting layout
    int32_t toX, toY;
};

struct TuneRequest {
    NailTable layout;  // the starting layout, culled as the game's first frame culls it
    TuneTarget target;
    int radius;    // px in each of x and y from the starting place
    int maxMoves;  // nails that may move; negative: any number
    uint64_t balls;
    uint64_t seed;
    int threads;
    const std::atomic<bool>* cancel = nullptr;  // set: stop, keeping the best layout so far
};

struct TuneSearch {
    NailTable layout;             // the best layout found
    std::vector<NailMove> moves;  // by slot
    // As the search reckons them: A's shares over ten times its balls (at most 300,000 unless
    // its balls are more), plus the paired change that the moves make to its balls.
    double startDistance, endDistance;
    int accepted;       // moves accepted (a nail may move more than once)
    int rejectedStuck;  // improving moves turned down because a ball got stuck
    uint64_t flights;   // balls flown by the search, stuck checks included
    double seconds;
    bool cancelled;
};

// Called after every round of the search: the distance so far and the nails moved.
using TuneProgress = std::function<void(double distance, int moved, uint64_t flights)>;

// Greedy descent over the nails whose removal moves the start's shares most. Each round tries
// moves of a few of them, flying only the balls that a move can change, screens them on a
// quarter of the search balls and measures the best few on the rest. It takes the move with the
// largest gain whose gain on the rest stands clear of the paired noise and that passes the
// constraints (on the board, within the radius, no new pair of nails too close to pass between,
// no ball stuck as check finds them). Ends when none of the nails considered has such a move,
// when no more nails may move, or when cancelled. Everything but the time depends only on the
// request without its thread count.
TuneSearch searchTune(const TuneRequest& request, const TuneProgress& progress = {});

// A measured distance with its 95 % interval.
struct DistanceFigure {
    double value, low, high;
};

struct TuneProof {
    uint64_t balls, seed;
    StatsTotals a, b;
    PocketDifferences diff;  // per ball: B - A
    DistanceFigure distanceA, distanceB;
    Difference distanceDiff;  // B - A
    double seconds;
};

// A and B over the same check balls (paired). Distances of share targets carry a
// delta-method interval: the normal interval of the per-ball contributions sum_p g_p * 100 *
// visits_p, g_p the sign of the pocket's measured share minus its target; max/min targets carry
// the pocket's share interval and paired difference.
TuneProof proveTune(const NailTable& a, const NailTable& b, const TuneTarget& target, uint64_t balls, uint64_t seed,
                    int threads);

// The seed of the check balls: never the search's.
uint64_t checkSeed(uint64_t searchSeed);

// True when the move list keeps every rule against the start: slots, free slots and odd slots
// unchanged, each moved nail on the board and within radius, and no pair of nails closer than
// the pass gap that the start did not have.
bool movesAllowed(const NailTable& start, const NailTable& moved, int radius);

}  // namespace pel
