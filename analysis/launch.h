// The player's launch and a ball's whole flight: the one place where the engine drives the
// game's frames for its balls, and where the step's recording of nail bounces and of substep
// positions is switched on and off around a flight.
#pragma once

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

struct BallOutcome {
    int32_t visits[kPocketCount];  // finished visits, and one for a visit open at the removal
    int64_t frames;                // stepped frames of the flight
    bool stuck;
    double launchX, launchY;  // the ball as launched: at (launchX, launchY), with this velocity
    double launchVx, launchVy;
    double endX, endY;  // where the ball was when it was removed
};

// A flight at the start of one of its stepped frames: what a flight can be taken up again from.
// The rest of the game is as the launch left it (the shooter stopped, nothing pressed).
struct FlightState {
    Ball ball;
    int32_t hits[kPocketRecords], inside[kPocketRecords], total[kPocketRecords];
    int64_t frames;  // stepped frames flown before it
};

FlightState flightStateOf(const Game& game, int64_t frames);

// True when these visits (one count per pocket) are all zero.
bool visitedNone(const int32_t* visits);

// Ball number index of a run with this seed, up to its launch: a game started over layout, the
// sweep stopped at a point of its period drawn uniformly, a launch frame with Space pressed.
// Returns the ball's generator for the frames that follow.
ScriptedRandom launchPlayerBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index);

// What one worker flies its balls with: a game and a step context of its own (large: on the
// heap) and what its flights record while they fly. A flyer is used by one thread at a time.
struct Flyer {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::unique_ptr<StepContext> step = std::make_unique<StepContext>();
    uint64_t* heat = nullptr;      // set: 640 x 480 counts of the ball's centre after every substep
    BounceLog* bounces = nullptr;  // set: emptied, then the nails each flight bounces off
    WatchList* watch = nullptr;    // set: its near bits cleared, then the places each flight came near
    CentreBox* centres = nullptr;  // set: widened by every centre tested against the nails (the caller empties it)
    // Set: called with frameContext and the game before every stepped frame of a flight, so that
    // a caller can note where the ball goes without a flight loop of its own.
    void (*frameHook)(void* context, const Game& game) = nullptr;
    void* frameContext = nullptr;
    // Set: read every kCancelFrames stepped frames; once true the flight ends there, its outcome
    // meaningless, so that a run is cancelled at once even in the middle of a long flight.
    const std::atomic<bool>* cancel = nullptr;
};

inline constexpr int64_t kCancelFrames = 1024;

// Launch number index of set launched and flown with nothing pressed until it is removed, or
// until frameCap stepped frames have run (then it is stuck). Depends only on layout, the launch
// and frameCap; the recording is on for this flight alone, its heat counted weight times.
// From set: the flight is taken up from that state of it (which must be one of this launch's own
// flight over a layout that the flight could not tell from this one up to there); what it
// records covers only the frames from there on.
BallOutcome flyLaunch(Flyer& flyer, const NailTable& layout, const LaunchSet& set, uint64_t index,
                      int64_t frameCap = kStuckFrames, uint64_t weight = 1, const FlightState* from = nullptr);

// Ball number index of the seed's sampled launches, flown as flyLaunch flies it.
BallOutcome flyBall(Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index,
                    int64_t frameCap = kStuckFrames);

}  // namespace pel
