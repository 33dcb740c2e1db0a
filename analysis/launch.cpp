// The launch is the game's own: two frames of simulateFrame, the second with Space pressed, so
// that the sweep, the side test and the launch's draws are exactly the player's.
#include "analysis/launch.h"

namespace pel {

const LaunchLine& launchLine() {
    static const LaunchLine line = [] {
        Shooter s = startShooter();
        return LaunchLine{s.y, kSweepCentre - s.amplitude, kSweepCentre + s.amplitude};
    }();
    return line;
}

bool visitedNone(const int32_t* visits) {
    for (int i = 0; i < kPocketCount; ++i) {
        if (visits[i] > 0) return false;
    }
    return true;
}

Rng launchPlayerBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index) {
    startWithoutKit(game, layout);
    Rng rng = Rng::forBall(seed, index);
    // The frame before the launch sweeps the shooter to a phase drawn over one whole period.
    game.shooter.phase = kShooterStartPhase + rng.random(game.shooter.period - 1);
    simulateFrame(game, step, rng);
    game.input.keys.count[kKeySpace] = 1;
    simulateFrame(game, step, rng);
    game.input.keys.count[kKeySpace] = 0;
    return rng;
}

BallOutcome flyBall(Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index, int64_t frameCap) {
    Game& game = *flyer.game;
    StepContext& step = *flyer.step;
    Rng rng = launchPlayerBall(game, step, layout, seed, index);
    BallOutcome out{};
    out.launchX = game.ball.x;
    out.launchY = game.ball.y;
    out.launchVx = game.ball.vx;
    out.launchVy = game.ball.vy;
    if (flyer.bounces != nullptr) {
        flyer.bounces->count = 0;
        flyer.bounces->full = false;
    }
    // Recording is on for this flight alone: the launch frames above step no ball.
    step.bounces = flyer.bounces;
    step.heat = flyer.heat;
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
    step.bounces = nullptr;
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
