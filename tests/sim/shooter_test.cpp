// The shooter: its cosine sweep, the launch's side, draw order and velocity, and how a frame
// chooses between sweeping, launching and stepping the ball.
#include <cmath>

#include "support/sim_support.h"

namespace pel {
namespace {

using test::sameBits;
using test::ScriptedRandom;

TEST(Sweep, FollowsTheCosinePathToTheLastBit) {
    // The shooter's x after the sweep that brings the phase to the given value. Phase 420 is the
    // third pass through the centre: the rounding of the angle leaves x one step below 320.
    struct Row {
        int32_t phase;
        double x;
    } const rows[] = {
        {60, 320.0},
        {120, 245.0},
        {180, 320.0},
        {240, 395.0},
        {300, 320.0},
        {420, std::nextafter(320.0, 0.0)},
        {540, 320.00000000000006},
    };
    for (const Row& r : rows) {
        Shooter s = startShooter();
        s.phase = r.phase - 1;
        sweepShooter(s);
        EXPECT_EQ(s.phase, r.phase);
        EXPECT_TRUE(sameBits(s.x, r.x)) << "phase " << r.phase;
        EXPECT_EQ(s.y, 40.0);
    }
}

TEST(Sweep, StaysBetweenTheExtremesAndMovesLeftFirst) {
    Shooter s = startShooter();
    sweepShooter(s);
    EXPECT_LT(s.x, 320.0);
    for (int i = 0; i < 480; ++i) {
        sweepShooter(s);
        EXPECT_GE(s.x, 245.0);
        EXPECT_LE(s.x, 395.0);
    }
}

TEST(Launch, SideChoosesTheRangesAndTheDrawOrder) {
    const double below = std::nextafter(320.0, 0.0);
    // draws are what the generator returns, in order; asked is the n of each draw.
    struct Row {
        double x;
        std::vector<int> draws;
        std::vector<int> asked;
        double vx;
        double vy;
    } const rows[] = {
        // exactly on the centre: the right-hand ranges, a = random(100) first
        {320.0, {100, 0, 0}, {100, 50, 30}, 1.0, 4.0},
        {320.0, {0, 50, 30}, {100, 50, 30}, -0.5, 7.0},
        // one step left of the centre: the left-hand ranges, a = random(50) first
        {below, {50, 0, 0}, {50, 100, 30}, 0.5, 4.0},
        {below, {0, 100, 30}, {50, 100, 30}, -1.0, 7.0},
        // each quotient is taken before the difference: (1 - 3) / 100 would give -0.02
        {395.0, {1, 3, 1}, {100, 50, 30}, -0.019999999999999997, 4.1},
        {245.0, {1, 3, 29}, {50, 100, 30}, -0.019999999999999997, 6.9},
    };
    for (const Row& r : rows) {
        Shooter s = startShooter();
        s.x = r.x;
        Ball ball{0, 1.0, 2.0, 3.0, 4.0};
        ScriptedRandom rng(r.draws);
        launchBall(s, ball, rng);
        SCOPED_TRACE(testing::Message() << "x " << r.x << " draws " << r.draws[0] << "," << r.draws[1]);
        EXPECT_EQ(rng.asked, r.asked);
        EXPECT_EQ(ball.active, 1);
        EXPECT_TRUE(sameBits(ball.x, r.x));
        EXPECT_EQ(ball.y, 40.0);
        EXPECT_TRUE(sameBits(ball.vx, r.vx));
        EXPECT_TRUE(sameBits(ball.vy, r.vy));
    }
}

TEST(Launch, TheSweepsOwnRoundingBelowTheCentreLaunchesLeft) {
    Shooter s = startShooter();
    for (int i = 0; i < 360; ++i) sweepShooter(s);  // to phase 420
    ASSERT_TRUE(sameBits(s.x, std::nextafter(320.0, 0.0)));
    Ball ball{};
    ScriptedRandom rng({50, 0, 0});
    launchBall(s, ball, rng);
    EXPECT_EQ(rng.asked, (std::vector<int>{50, 100, 30}));
}

// A session of frames through the game's own frame simulation. Each row is one frame: the Space
// and D counters as sampled, then the state after the frame. Draws: the first launch happens at
// the centre (right-hand order), the second after three sweeps (left of the centre).
TEST(ShooterFrames, SpaceLaunchesOncePerPressAndOnlyWithoutABall) {
    struct Row {
        const char* what;
        int32_t space;
        int32_t d;
        int32_t active;
        int32_t moving;
        int32_t phase;
    } const rows[] = {
        {"Space goes down: launch, no sweep", 1, 0, 1, 0, 60},
        {"first stepped frame", 2, 0, 1, 0, 60},
        {"D held in flight does not remove", 3, 2, 1, 0, 60},
        {"Space pressed in flight is ignored", 1, 0, 1, 0, 60},
        {"D goes down: removed at the end of the frame", 2, 1, 0, 1, 60},
        {"Space still held: no launch, the sweep resumes", 3, 0, 0, 1, 61},
        {"D pressed with no ball does nothing", 4, 1, 0, 1, 62},
        {"released", 0, 0, 0, 1, 63},
        {"pressed again: launch", 1, 0, 1, 0, 63},
    };
    Game g = test::newGame();
    StepContext step{};
    ScriptedRandom rng({100, 0, 0, 50, 0, 0});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        g.input.keys.count[kKeySpace] = r.space;
        g.input.keys.count[kKeyD] = r.d;
        simulateFrame(g, step, rng);
        EXPECT_EQ(g.ball.active, r.active);
        EXPECT_EQ(g.shooter.moving, r.moving);
        EXPECT_EQ(g.shooter.phase, r.phase);
    }
    EXPECT_EQ(rng.asked, (std::vector<int>{100, 50, 30, 50, 100, 30}));
}

TEST(ShooterFrames, TheLaunchedBallWaitsAtTheShooterUntilTheNextFrame) {
    Game g = test::newGame();
    StepContext step{};
    ScriptedRandom rng({30, 10, 20});
    for (int i = 0; i < 5; ++i) simulateFrame(g, step, rng);
    const Shooter before = g.shooter;
    g.input.keys.count[kKeySpace] = 1;
    simulateFrame(g, step, rng);
    EXPECT_TRUE(sameBits(g.ball.x, before.x));
    EXPECT_EQ(g.ball.y, 40.0);
    EXPECT_EQ(g.ball.vy, 6.0);
    EXPECT_TRUE(sameBits(g.shooter.x, before.x));
    g.input.keys.count[kKeySpace] = 2;
    simulateFrame(g, step, rng);
    EXPECT_GT(g.ball.y, 40.0);
    EXPECT_GT(g.ball.vy, 6.0);
}

TEST(ShooterFrames, TheSweepResumesFromTheStoredPhase) {
    Game g = test::newGame();
    StepContext step{};
    ScriptedRandom rng({0, 0, 0});
    for (int i = 0; i < 50; ++i) simulateFrame(g, step, rng);
    g.input.keys.count[kKeySpace] = 1;
    simulateFrame(g, step, rng);
    g.input.keys.count[kKeySpace] = 0;
    for (int i = 0; i < 10; ++i) simulateFrame(g, step, rng);
    g.input.keys.count[kKeyD] = 1;
    simulateFrame(g, step, rng);
    ASSERT_EQ(g.ball.active, 0);
    g.input.keys.count[kKeyD] = 0;
    simulateFrame(g, step, rng);

    // The same as 51 sweeps without a pause: the shooter moves on from where it stood.
    Shooter uninterrupted = startShooter();
    for (int i = 0; i < 51; ++i) sweepShooter(uninterrupted);
    EXPECT_EQ(g.shooter.phase, 111);
    EXPECT_TRUE(sameBits(g.shooter.x, uninterrupted.x));
}

}  // namespace
}  // namespace pel
