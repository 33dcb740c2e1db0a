// The launch is the game's own (launchFromSet): two frames of simulateFrame, the second with
// Space pressed, so that the sweep, the side test and the launch's draws are exactly the player's.
#include "analysis/launch.h"

namespace pel {

const LaunchLine& launchLine() {
    static const LaunchLine line = [] {
        Shooter s = startShooter();
        return LaunchLine{s.y, kSweepCentre - s.amplitude, kSweepCentre + s.amplitude};
    }();
    return line;
}

FlightState flightStateOf(const Game& game, int64_t frames) {
    FlightState s{};
    s.ball = game.ball;
    for (int i = 0; i < kPocketCount; ++i) {
        const Pocket& p = game.pockets.pocket[i];
        s.hits[i] = p.hits;
        s.inside[i] = p.inside;
        s.total[i] = p.total;
    }
    s.frames = frames;
    return s;
}

bool visitedNone(const int32_t* visits) {
    for (int i = 0; i < kPocketCount; ++i) {
        if (visits[i] > 0) return false;
    }
    return true;
}

ScriptedRandom launchPlayerBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index) {
    return launchFromSet(game, step, layout, sampledLaunches(index + 1, seed), index);
}

LaunchRecord flyBall(Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index, int64_t frameCap) {
    return flyLaunch(flyer, layout, sampledLaunches(index + 1, seed), index, frameCap);
}

namespace {

// The game taken up from a state of the flight: the ball and the pockets' counts.
void takeUp(Game& game, const FlightState& from) {
    game.ball = from.ball;
    for (int i = 0; i < kPocketCount; ++i) {
        Pocket& p = game.pockets.pocket[i];
        p.hits = from.hits[i];
        p.inside = from.inside[i];
        p.total = from.total[i];
    }
}

}  // namespace

LaunchRecord flyLaunch(Flyer& flyer, const NailTable& layout, const LaunchSet& set, uint64_t index, int64_t frameCap,
                       uint64_t weight, const FlightState* from) {
    Game& game = *flyer.game;
    StepContext& step = *flyer.step;
    ScriptedRandom rng = launchFromSet(game, step, layout, set, index);
    flyer.launched = Launched{game.ball.x, game.ball.vx, game.ball.vy};
    flyer.launchY = game.ball.y;
    int64_t frames = 0;
    if (from != nullptr) {
        takeUp(game, *from);
        frames = from->frames;
    }
    StepObserver& seen = step.observer;
    if (seen.bounces != nullptr) {
        seen.bounces->count = 0;
        seen.bounces->full = false;
    }
    if (seen.watch != nullptr) {
        seen.watch->near = 0;
        // A span carried over from another flight was planned without this flight's watch.
        step.carry.valid = false;
    }
    seen.heatWeight = weight;
    while (game.ball.active == 1 && frames < frameCap) {
        if (flyer.frameHook != nullptr) flyer.frameHook(flyer.frameContext, game);
        simulateFrame(game, step, rng);
        ++frames;
        if (frames % kCancelFrames == 0 && flyer.cancel != nullptr && flyer.cancel->load(std::memory_order_relaxed)) {
            break;
        }
    }
    seen.heatWeight = 0;
    LaunchRecord out{};
    out.near = seen.watch != nullptr ? seen.watch->near : 0;
    out.frames = static_cast<uint32_t>(frames) & 0x7fffffffu;
    out.stuck = game.ball.active == 1;
    // A visit still open at the removal ends there, as the next settling would have ended it.
    for (int i = 0; i < kPocketCount; ++i) {
        const Pocket& p = game.pockets.pocket[i];
        out.visits[static_cast<size_t>(i)] = p.total + (p.hits >= 1 ? 1 : 0);
    }
    return out;
}

}  // namespace pel
