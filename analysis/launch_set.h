// The launches an experiment flies: either the sampled ones (ball i of a seed, as a player would
// launch it) or the complete set, every distinct launch a player can make over one period of the
// sweep, each with its weight, the number of the player's equally likely draws that give it.
// Counting each flight of the complete set with its weight gives exactly the shares that
// infinitely many balls would give.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/game.h"
#include "core/scripted_random.h"
#include "sim/fast_step.h"

namespace pel {

class Ranks;

// The sweep phases a player's launch can start from: one period after the start phase (the frame
// before the launch sweeps once more), from the shooter's own start values.
int32_t firstLaunchPhase();
int32_t lastLaunchPhase();

// At most this many draws a launch takes, as the launch's own code asks for them.
inline constexpr int kMaxLaunchDraws = 6;

// One launch of the complete set: the phase whose sweep puts the shooter where it launches from,
// and the draws to force into the game's own launch; the first such draws in enumeration order.
struct CompleteLaunch {
    uint32_t weight;  // the draws of the player that give this launch, to the last bit
    int16_t phase;    // the shooter's phase after the sweep of the frame before the launch
    uint8_t drawCount;
    uint8_t draws[kMaxLaunchDraws];
};

struct LaunchSet {
    bool complete;
    // Sampled: ball i of this seed, for i < balls.
    uint64_t seed;
    uint64_t balls;
    // Complete: in a fixed order (by the phase that first reaches the launch's x, then by the
    // draws in the order the launch's code enumerates them), so that results never depend on how
    // the launches are spread over threads or ranks.
    std::vector<CompleteLaunch> launches;
    int32_t firstPhase, lastPhase;  // the phases covered: firstLaunchPhase()..lastLaunchPhase() for all
    uint64_t draws;                 // the sum of the weights: the balls the results are "of"

    uint64_t size() const { return complete ? launches.size() : balls; }
    uint64_t weight(uint64_t i) const { return complete ? launches[i].weight : 1; }
};

LaunchSet sampledLaunches(uint64_t balls, uint64_t seed);

// The set an experiment was given or, given none, the sampled one of its balls and seed, made
// in storage: the one way a request's optional set is read.
const LaunchSet& givenOrSampled(const LaunchSet* given, uint64_t balls, uint64_t seed, LaunchSet& storage);

// Every distinct launch from the phases firstPhase..lastPhase (a part of the period: the tests'
// small exact runs), derived from the game's own sweep, side test and launch: each phase is swept
// to, and every sequence of draws the launch can take is forced into it. Launches equal to the
// last bit (x, y, vx, vy) are one launch whose weight is the sum of theirs. The whole period's
// set is built once per process and kept.
// cancel set and true: the phases under way are finished, the rest left out, and the set is
// empty (the caller, who set the flag, knows not to use it). ranks: those the building is shared
// among (null: one rank alone); the whole period's set is built among those of the first call.
const LaunchSet& completeLaunches(Ranks* ranks = nullptr);
LaunchSet completeLaunches(int32_t firstPhase, int32_t lastPhase, const std::atomic<bool>* cancel = nullptr,
                           Ranks* ranks = nullptr);

// For each launch of part, a set of some of the period's phases, the index in the whole
// period's set (completeLaunches()) of the launch equal to it to the last bit: so that what is
// kept of a part's launches joins what is kept of the whole's. It builds the set of the phases
// up to the part's last one (on many ranks among them all: every rank calls it).
std::vector<uint64_t> indicesInCompleteSet(const LaunchSet& part, Ranks* ranks = nullptr);

// Launch number index of set, in game started over layout: a frame that sweeps the shooter to
// the launch's phase, then a frame with Space pressed. Returns the random source the flight's
// later frames draw from.
ScriptedRandom launchFromSet(Game& game, StepContext& step, const NailTable& layout, const LaunchSet& set,
                             uint64_t index);

}  // namespace pel
