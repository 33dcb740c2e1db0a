// The player's launch as the engine makes it: where launches start, what a launch leaves in
// the game, the sweep's bins, and the recording that a flight switches on for itself alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/launch.h"
#include "analysis/phases.h"
#include "board/layout_file.h"
#include "sim/fast_step.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

TEST(LaunchLine, IsWhereTheShooterSweeps) {
    // Over one whole period the shooter's x reaches both ends of the line, and no further.
    Shooter s = startShooter();
    double lo = s.x;
    double hi = s.x;
    for (int f = 0; f < s.period; ++f) {
        sweepShooter(s);
        lo = std::min(lo, s.x);
        hi = std::max(hi, s.x);
    }
    EXPECT_EQ(launchLine().left, lo);
    EXPECT_EQ(launchLine().right, hi);
    EXPECT_EQ(launchLine().y, s.y);
}

TEST(PlayerLaunch, PutsTheBallInFlightAtTheStoppedShooter) {
    static Game g;
    static Game again;
    static StepContext step;
    const NailTable layout = examples::layout("layouts/classic.dat");
    int left = 0;
    for (uint64_t i = 0; i < 200; ++i) {
        launchPlayerBall(g, step, layout, 5, i);
        ASSERT_EQ(g.ball.active, 1) << i;
        EXPECT_EQ(g.shooter.moving, 0) << i;
        EXPECT_EQ(g.ball.x, g.shooter.x) << i;
        EXPECT_EQ(g.ball.y, launchLine().y) << i;
        EXPECT_GE(g.ball.x, launchLine().left) << i;
        EXPECT_LE(g.ball.x, launchLine().right) << i;
        EXPECT_EQ(g.input.keys.count[kKeySpace], 0) << i;  // released again: the next frame flies
        left += g.ball.x < kSweepCentre ? 1 : 0;
        // The launch depends on the seed and the index alone.
        launchPlayerBall(again, step, layout, 5, i);
        EXPECT_EQ(again.ball.x, g.ball.x) << i;
        EXPECT_EQ(again.ball.vx, g.ball.vx) << i;
        EXPECT_EQ(again.ball.vy, g.ball.vy) << i;
    }
    // Launched from all along the sweep, both sides of the centre.
    EXPECT_GT(left, 40);
    EXPECT_LT(left, 160);
}

TEST(FlyBall, RecordsItsOwnFlightOnlyAndFliesTheSame) {
    const NailTable layout = examples::layout("layouts/classic.dat");
    Flyer plain;
    const BallOutcome bare = flyBall(plain, layout, 3, 11);

    std::vector<uint64_t> heat(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
    auto log = std::make_unique<BounceLog>();
    log->count = 7;  // whatever it held is emptied first
    Flyer recording;
    recording.heat = heat.data();
    recording.bounces = log.get();
    const BallOutcome seen = flyBall(recording, layout, 3, 11);
    EXPECT_TRUE(std::equal(std::begin(seen.visits), std::end(seen.visits), std::begin(bare.visits)));
    EXPECT_EQ(seen.frames, bare.frames);
    EXPECT_EQ(seen.endX, bare.endX);
    EXPECT_EQ(seen.endY, bare.endY);
    uint64_t substeps = std::accumulate(heat.begin(), heat.end(), uint64_t{0});
    EXPECT_GT(substeps, 0u);
    EXPECT_LE(substeps, static_cast<uint64_t>(seen.frames) * kSubsteps);
    ASSERT_GT(log->count, 0);  // a ball does not cross the classic field without a bounce
    EXPECT_LE(log->count, kNailSlots);

    // Off again after the flight: another flight on this thread adds to neither.
    const std::vector<uint64_t> before = heat;
    const int bounces = log->count;
    flyBall(plain, layout, 3, 12);
    EXPECT_TRUE(heat == before);
    EXPECT_EQ(log->count, bounces);
}

TEST(PhaseBin, EqualBinsOfTheSweepEndsIncluded) {
    EXPECT_EQ(phaseBin(245.0, 4), 0);
    EXPECT_EQ(phaseBin(282.49999999999994, 4), 0);
    EXPECT_EQ(phaseBin(282.5, 4), 1);  // a border belongs to the bin on its right
    EXPECT_EQ(phaseBin(320.0, 4), 2);
    EXPECT_EQ(phaseBin(395.0, 4), 3);  // the right end is in the last bin
    EXPECT_EQ(phaseBin(244.0, 4), 0);
    EXPECT_EQ(phaseBin(320.0, 1), 0);
}

}  // namespace
}  // namespace pel
