// The tune experiment: a search for nail moves that bring the pocket shares of a layout
// towards a target, and the proof of the result: exact over every draw, or on balls the search
// never flew.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/launch_set.h"
#include "analysis/ranks.h"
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

// Flights of a search unless asked otherwise, in confirmation sets: the set's first flight (one
// of them), the search and the confirmations. A share of the set, not a count, so that the
// budget scales with the launches every move is confirmed on, whatever the board and the target.
inline constexpr double kTuneBudgetSets = 2.5;
// The request's budget that asks for that default.
inline constexpr uint64_t kTuneBudget = 0;
// The most search balls a search grows to.
inline constexpr uint64_t kTuneMostBalls = 10000000;
// A share target counts as met once the exact distance is at most this, in points.
inline constexpr double kTargetMet = 0.05;

struct TuneRequest {
    NailTable layout;  // the starting layout, culled as the game's first frame culls it
    TuneTarget target;
    int radius;      // px in each of x and y from the starting place
    int maxMoves;    // nails that may move; negative: any number
    uint64_t balls;  // the search balls it starts with
    uint64_t seed;
    int threads;
    const std::atomic<bool>* cancel = nullptr;  // set: stop, keeping the best layout so far
    uint64_t budget = kTuneBudget;              // flights of the search, after which it stops
    double seconds = 0.0;                       // > 0: stop once this long has passed
    uint64_t mostBalls = kTuneMostBalls;        // the search balls grow up to this many
    // How many standard errors clear of the paired noise a move's gain on the balls it was not
    // chosen on must stand before it goes to the exact confirmation.
    double significance = 2.5;
    Ranks* ranks = nullptr;  // the ranks the search's flights are shared among: null, one alone
    // The launches every move is confirmed on: null for the complete set (completeLaunches()).
    const LaunchSet* exact = nullptr;
    // The start's exact totals over those launches, when the caller has them already (the
    // window's exact figures of the board): the search reports them from its first moment, while
    // its own first flight of the launches, which keeps what its moves need, is still under way.
    const StatsTotals* startTotals = nullptr;
};

// Why a search ended. LittleGain: what the budget left would buy at the rate of the latest gains
// is a small part of what the search has gained.
enum class TuneStop { TargetMet, NoMove, Budget, Time, Cancelled, LittleGain };
// "target_met", "no_move", "budget", "time", "cancelled", "little_gain"
const char* tuneStopName(TuneStop stop);

// A measured distance with its 95 % interval ([value, value] when exact).
struct DistanceFigure {
    double value, low, high;
};

struct TuneProof {
    bool exact;
    uint64_t balls, seed;           // sampled: the check balls and their seed; exact: every draw
    int32_t firstPhase, lastPhase;  // exact: the sweep phases covered
    StatsTotals a, b;
    PocketDifferences diff;  // per ball: B - A
    DistanceFigure distanceA, distanceB;
    Difference distanceDiff;  // B - A
    uint64_t flights;
    double seconds;
};

struct TuneSearch {
    NailTable layout;             // the best layout found
    std::vector<NailMove> moves;  // by slot
    // Exact, over the confirmation launches: the start's and the result's.
    double startDistance, endDistance;
    int accepted;        // moves accepted (a nail may move more than once)
    int acceptedGroups;  // of them, moves of a pair of nails
    int rejectedStuck;   // improving moves turned down because check found a ball stuck
    int rejectedCost;    // improving moves turned down: confirming them would not fit the budget left
    int refusedExact;    // moves the complete set did not confirm: no exact gain, or more stuck draws
    int refusedBatches;  // moves taken together that did not gain together, then confirmed one by one
    int confirmations;   // runs over the complete set after its first flight
    uint64_t balls;      // search balls at the end
    uint64_t flights;    // every flight of the search: ranking, candidates, confirmations, stuck checks
    // Of the budget: every flight counted at its cost, a flight taken up from a kept state as
    // the part of a flight of the start's mean length that it stepped (so that a flight taken up
    // near its end costs little of the budget, as of the machine's time).
    uint64_t spent;
    uint64_t confirmFlights;                  // of them, over the complete set: its first flight and the confirmations
    uint64_t exactStuckStart, exactStuckEnd;  // draws stuck (kStuckFrames) over the confirmation launches
    double seconds;
    double confirmSeconds;  // of them, over the complete set
    TuneStop stop;
    bool cancelled;
    uint64_t budget;  // the flights it was given (the request's, or kTuneBudgetSets of the set)
    // The exact proof from the search's own flights: A as the complete set's first flight left
    // it, B as the confirmations left it (the same to the last bit as flying both from the
    // shooter). proved false: cancelled before the start was flown; the proof must fly.
    bool proved;
    TuneProof proof;
};

// Where a search stands, reported on the searching thread as it goes: to a terminal, and to
// the window, which draws the confirmed moves on the board while the search runs.
struct TuneStatus {
    // Exact, over the confirmation launches, of the best confirmed layout (the start before any
    // move is confirmed): its distance, its shares in percent and the share reaching no pocket.
    double distance;
    double shares[kPocketCount];
    double noPocket;
    std::vector<NailMove> confirmed;  // that layout's moves from the start, by slot
    double searchDistance;            // sampled: of the layout the search stands on
    uint64_t flights, budget;         // flights spent so far (TuneSearch::spent), of the budget
    double seconds;                   // since the search started
    double secondsLeft;               // until the budget is spent at the rate so far (< 0: not known yet)
    // false while the start is flown over the confirmation launches: distance, shares and
    // noPocket are not known yet.
    bool startKnown;
};

using TuneProgress = std::function<void(const TuneStatus&)>;

// Greedy descent over the nails whose removal moves the start's shares most (at most 24; pairs
// of those near each other when no single move helps). It takes a move when its gain on search
// balls it was not chosen on stands clear of the paired noise and it passes the constraints (on
// the board, within the radius, no new pair of nails too close to pass between, no ball stuck
// as check finds them). The moves taken are confirmed over the confirmation launches together,
// up to eight at a time and always before the search ends (the search balls may grow while
// moves wait, and a move is not taken when its confirmation would not fit the budget left): kept when
// their exact gain together is positive with no more stuck draws than the start, and otherwise
// confirmed again one by one on the same terms. Ends when the target is met, when the budget or
// the time is spent, when cancelled, or when no move helps at the most search balls.
// Everything but the time depends only on the request without its thread count (and its time).
TuneSearch searchTune(const TuneRequest& request, const TuneProgress& progress = {});

// A and B over the same launches (paired; B flies again only where A's flights could change).
// Sampled, distances of share targets carry a delta-method interval: the normal interval of the
// per-ball contributions sum_p g_p * 100 * visits_p, g_p the sign of the pocket's measured share
// minus its target; max/min targets carry the pocket's share interval and paired difference.
// Exact, every figure is the exact one. ranks: shared among them (null: one rank alone).
TuneProof proveTune(const NailTable& a, const NailTable& b, const TuneTarget& target, const LaunchSet& launches,
                    int threads, Ranks* ranks = nullptr);

// proveTune's exact proof of A and B over launches (a complete set or a part) from every
// launch's record under each (a[i], b[i]: launch i's), without a flight.
TuneProof proofOfRecords(const TuneTarget& target, const LaunchSet& launches, const std::vector<LaunchRecord>& a,
                         const std::vector<LaunchRecord>& b);

// The seed of the check balls: never the search's.
uint64_t checkSeed(uint64_t searchSeed);

// True when the move list keeps every rule against the start: slots, free slots and odd slots
// unchanged, each moved nail on the board and within radius, and no pair of nails closer than
// the pass gap that the start did not have.
bool movesAllowed(const NailTable& start, const NailTable& moved, int radius);

}  // namespace pel
