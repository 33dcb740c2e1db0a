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
    for (int i = 0; i < kPocketRecords; ++i) {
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

BallOutcome flyBall(Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index, int64_t frameCap) {
    return flyLaunch(flyer, layout, sampledLaunches(index + 1, seed), index, frameCap);
}

BallOutcome flyLaunch(Flyer& flyer, const NailTable& layout, const LaunchSet& set, uint64_t index, int64_t frameCap,
                      uint64_t weight, const FlightState* from) {
    Game& game = *flyer.game;
    StepContext& step = *flyer.step;
    ScriptedRandom rng = launchFromSet(game, step, layout, set, index);
    BallOutcome out{};
    out.launchX = game.ball.x;
    out.launchY = game.ball.y;
    out.launchVx = game.ball.vx;
    out.launchVy = game.ball.vy;
    if (from != nullptr) {
        game.ball = from->ball;
        for (int i = 0; i < kPocketRecords; ++i) {
            Pocket& p = game.pockets.pocket[i];
            p.hits = from->hits[i];
            p.inside = from->inside[i];
            p.total = from->total[i];
        }
        out.frames = from->frames;
    }
    if (flyer.bounces != nullptr) {
        flyer.bounces->count = 0;
        flyer.bounces->full = false;
    }
    if (flyer.watch != nullptr) {
        flyer.watch->near = 0;
        // A span carried over from another flight was planned without this flight's watch.
        step.carry.valid = false;
    }
    // Recording is on for this flight alone: the launch frames above step no ball.
    step.bounces = flyer.bounces;
    step.heat = flyer.heat;
    step.heatWeight = weight;
    step.watch = flyer.watch;
    step.centres = flyer.centres;
    while (game.ball.active == 1 && out.frames < frameCap) {
        if (flyer.frameHook != nullptr) flyer.frameHook(flyer.frameContext, game);
        simulateFrame(game, step, rng);
        ++out.frames;
        if (out.frames % kCancelFrames == 0 && flyer.cancel != nullptr &&
            flyer.cancel->load(std::memory_order_relaxed)) {
            break;
        }
    }
    step.heat = nullptr;
    step.heatWeight = 0;
    step.bounces = nullptr;
    step.watch = nullptr;
    step.centres = nullptr;
    out.stuck = game.ball.active == 1;
    out.endX = game.ball.x;
    out.endY = game.ball.y;
    // A visit still open at the removal ends there, as the next settling would have ended it.
    for (int i = 0; i < kPocketCount; ++i) {
        const Pocket& p = game.pockets.pocket[i];
        out.visits[i] = p.total + (p.hits >= 1 ? 1 : 0);
    }
    return out;
}

}  // namespace pel
