// The player's launch and a ball's whole flight: the one place where the engine drives the
// game's frames for its balls, and where the step's recording of nail bounces and of substep
// positions is switched on and off around a flight.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "analysis/launch_set.h"
#include "app/game.h"
#include "core/random.h"
#include "sim/fast_step.h"

namespace pel {

// A ball still in flight after this many stepped frames is stuck: it is removed and counted.
inline constexpr int64_t kStuckFrames = 100000;

// Where a player's launches start: the shooter's height, and the two ends of its sweep (centre
// -+ amplitude), as the shooter's start values give them.
struct LaunchLine {
    double y;
    double left, right;
};
const LaunchLine& launchLine();

// What one launch did: the one record of a flight that every experiment, the launches CSV, the
// ranks' exchange and the tuner keep (32 bytes: millions of them are kept at once).
using Visits = std::array<int32_t, kPocketCount>;
struct LaunchRecord {
    Visits visits;  // finished visits, and one for a visit open at the removal
    // Bit k: the flight came near watched place k, or, where the keeper asked for it, bounced
    // off the nail that place k stands for (FlightsRequest: what to keep).
    uint32_t near;
    uint32_t frames : 31;  // stepped frames of the flight (at most kStuckFrames)
    uint32_t stuck : 1;    // still in flight after the frame cap: removed there and counted
};
static_assert(sizeof(LaunchRecord) == 32);

// The lowest pocket the launch visited, -1 for none: the one column a data person computes first.
inline int firstPocket(const LaunchRecord& o) {
    for (int k = 0; k < kPocketCount; ++k) {
        if (o.visits[static_cast<size_t>(k)] != 0) return k;
    }
    return -1;
}

// Where and how a launch left the shooter (its y is the shooter's).
struct Launched {
    double x, vx, vy;
};

// A flight at the start of one of its stepped frames: what a flight can be taken up again from.
// The rest of the game is as the launch left it (the shooter stopped, nothing pressed). Only the
// counting pockets are held: the other records are never enabled, so no flight changes them, and
// a search keeps millions of these.
struct FlightState {
    Ball ball;
    int32_t hits[kPocketCount], inside[kPocketCount], total[kPocketCount];
    int64_t frames;  // stepped frames flown before it
};

FlightState flightStateOf(const Game& game, int64_t frames);

// True when these visits (one count per pocket) are all zero.
bool visitedNone(const int32_t* visits);
inline bool visitedNone(const Visits& visits) { return visitedNone(visits.data()); }

// Ball number index of a run with this seed, up to its launch: a game started over layout, the
// sweep stopped at a point of its period drawn uniformly, a launch frame with Space pressed.
// Returns the ball's generator for the frames that follow.
ScriptedRandom launchPlayerBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index);

// What one worker flies its balls with: a game and a step context of its own (large: on the
// heap). What its flights record while they fly is the step context's observer, set by the
// worker once (the launch frames step no ball, so it sees the flights alone); each flight
// empties its bounce log and clears its watch's near bits first. A flyer is used by one thread
// at a time.
struct Flyer {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::unique_ptr<StepContext> step = std::make_unique<StepContext>();
    // Set: called with frameContext and the game before every stepped frame of a flight, so that
    // a caller can note where the ball goes without a flight loop of its own.
    void (*frameHook)(void* context, const Game& game) = nullptr;
    void* frameContext = nullptr;
    // Set: read every kCancelFrames stepped frames; once true the flight ends there, its outcome
    // meaningless, so that a run is cancelled at once even in the middle of a long flight.
    const std::atomic<bool>* cancel = nullptr;
    // The last flight's launch, as it left the shooter (its end: where game->ball is).
    Launched launched{};
    double launchY = 0.0;
};

inline constexpr int64_t kCancelFrames = 1024;

// Launch number index of set launched and flown with nothing pressed until it is removed, or
// until frameCap stepped frames have run (then it is stuck). Depends only on layout, the launch
// and frameCap; what the observer records is this flight's, its heat counted weight times.
// From set: the flight is taken up from that state of it (which must be one of this launch's own
// flight over a layout that the flight could not tell from this one up to there); what it
// records covers only the frames from there on.
LaunchRecord flyLaunch(Flyer& flyer, const NailTable& layout, const LaunchSet& set, uint64_t index,
                       int64_t frameCap = kStuckFrames, uint64_t weight = 1, const FlightState* from = nullptr);

// Ball number index of the seed's sampled launches, flown as flyLaunch flies it.
LaunchRecord flyBall(Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index,
                     int64_t frameCap = kStuckFrames);

}  // namespace pel
