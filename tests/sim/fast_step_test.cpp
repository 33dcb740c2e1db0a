// The game's ball step against the scan of every slot in every substep: the same flights to the
// last bit, over the example boards and over the cases where a skipped test would matter most.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "analysis/launch.h"
#include "app/game.h"
#include "board/layout_file.h"
#include "core/random.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// The context of every flight that these tests fly with the game's step, kept from frame to
// frame and from flight to flight as one thread of the game or of the tools keeps it.
StepContext& context() {
    static StepContext ctx;
    return ctx;
}

// One stepped frame as the frame loop runs it for a ball in flight: the step, the removal, the
// settling.
void flightFrame(Game& g, bool linear) {
    if (linear) {
        stepBallLinear(g.ball, g.nails, g.walls, g.pockets);
    } else {
        stepBall(g.ball, g.nails, g.walls, g.pockets, context());
    }
    if (removeBall(g.ball, g.input.keys)) g.shooter.moving = 1;
    settlePockets(g.pockets);
}

// The same frame as the game's own substeps one at a time, with the plain substep's own noting of
// the bounces; where counts is given, each position after a substep on the board is counted.
void plainFrame(Game& g, BounceLog* bounces, std::vector<uint64_t>* counts) {
    for (int s = 0; s < kSubsteps; ++s) {
        moveBall(g.ball, g.nails, g.walls, bounces);
        detectPockets(g.pockets, g.ball);
        double x = g.ball.x;
        double y = g.ball.y;
        if (counts != nullptr && x >= 0.0 && x < kBoardWidth && y >= 0.0 && y < kBoardHeight) {
            ++(*counts)[static_cast<size_t>(y) * kBoardWidth + static_cast<size_t>(x)];
        }
    }
    if (removeBall(g.ball, g.input.keys)) g.shooter.moving = 1;
    settlePockets(g.pockets);
}

// Empty when the two agree; otherwise what differs first.
std::string difference(const Game& fast, const Game& linear) {
    const Ball& a = fast.ball;
    const Ball& b = linear.ball;
    if (bits(a.x) != bits(b.x) || bits(a.y) != bits(b.y) || bits(a.vx) != bits(b.vx) || bits(a.vy) != bits(b.vy) ||
        a.active != b.active || fast.shooter.moving != linear.shooter.moving) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "ball fast (%.17g, %.17g, %.17g, %.17g, %d) linear (%.17g, %.17g, %.17g, %.17g, %d)", a.x, a.y,
                      a.vx, a.vy, a.active, b.x, b.y, b.vx, b.vy, b.active);
        return text;
    }
    for (int i = 0; i < kPocketRecords; ++i) {
        const Pocket& p = fast.pockets.pocket[i];
        const Pocket& q = linear.pockets.pocket[i];
        if (p.hits != q.hits || p.inside != q.inside || p.total != q.total) return "pocket " + std::to_string(i);
    }
    return {};
}

using Between = std::function<void(Game&, long frame)>;

// Runs both steps from the same game for up to frames stepped frames (or until the ball is
// removed), comparing after every frame; between, if given, changes both games alike.
::testing::AssertionResult sameFlight(const Game& start, long frames, const Between& between = {}) {
    static Game fast;
    static Game linear;
    fast = start;
    linear = start;
    for (long f = 1; f <= frames && linear.ball.active == 1; ++f) {
        flightFrame(fast, false);
        flightFrame(linear, true);
        std::string d = difference(fast, linear);
        if (!d.empty()) return ::testing::AssertionFailure() << "frame " << f << ": " << d;
        if (between) {
            between(fast, f);
            between(linear, f);
        }
    }
    return ::testing::AssertionSuccess();
}

const std::vector<NailTable>& exampleLayouts() {
    static const std::vector<NailTable> layouts = {
        examples::layout("layouts/classic.dat"), examples::layout("layouts/funnel.dat"),
        examples::layout("layouts/sparse.dat"), examples::layout("tests/data/lattice.dat"),
        examples::layout("layouts/default.dat")};
    return layouts;
}

// A board with nails at the given places, in slots 0, 1, ...
Game boardWith(std::initializer_list<Nail> nails) {
    NailTable t{};
    int i = 0;
    for (const Nail& n : nails) t.slot[i++] = n;
    Game g;
    startWithoutKit(g, t);
    return g;
}

Game withBall(Game g, double x, double y, double vx, double vy) {
    g.ball.active = 1;
    g.ball.x = x;
    g.ball.y = y;
    g.ball.vx = vx;
    g.ball.vy = vy;
    g.shooter.moving = 0;
    return g;
}

// vy = -g: the first substep's gravity brings vy to exactly 0, so a ball with vx = 0 is tested
// in the first substep exactly where it is placed.
constexpr double kStill = -kGravity;

TEST(FastStep, WholeFlightsMatchTheScanOnTheExampleBoards) {
    static Game g;
    for (uint64_t i = 0; i < 240; ++i) {
        launchPlayerBall(g, context(), exampleLayouts()[i % exampleLayouts().size()], 7, i);
        ASSERT_TRUE(sameFlight(g, 3000)) << "launch " << i;
    }
}

// 10,000 launches; each is flown by the game's step to a random point of its flight, and the
// next frames from there are compared, so that every part of a flight is covered in seconds.
TEST(FastStep, TenThousandLaunchesMatchTheScan) {
    static Game g;
    for (uint64_t i = 0; i < 10000; ++i) {
        ScriptedRandom rng = launchPlayerBall(g, context(), exampleLayouts()[i % exampleLayouts().size()], 11, i);
        int skip = rng.random(160);
        for (int f = 0; f < skip && g.ball.active == 1; ++f) flightFrame(g, false);
        if (g.ball.active != 1) continue;
        ASSERT_TRUE(sameFlight(g, 6)) << "launch " << i << " after " << skip << " frames";
    }
}

// Random states anywhere on and around the board, from slow to fast, upward too.
TEST(FastStep, RandomStatesMatchTheScan) {
    static Game g;
    for (uint64_t i = 0; i < 3000; ++i) {
        Rng rng = Rng::forBall(13, i);
        startWithoutKit(g, exampleLayouts()[i % exampleLayouts().size()]);
        double x = rng.random(80000) / 100.0 - 80.0;
        double y = rng.random(62000) / 100.0 - 30.0;
        double scale = i % 3 == 0 ? 100.0 : 1000.0;
        double vx = (rng.random(4000) - 2000) / scale;
        double vy = (rng.random(4000) - 2000) / scale;
        ASSERT_TRUE(sameFlight(withBall(g, x, y, vx, vy), 6)) << "state " << i;
    }
}

// Centres on the line x = 0 make the differences exact, so the squared distances land on the
// thresholds themselves.
TEST(FastStep, ContactExactlyAtTheThresholdAndOneUlpOutside) {
    double out = std::nextafter(kNailContact, 1e300);
    ASSERT_TRUE(touchesNail(kNailContact, 300.0, 0.0, 300.0));
    ASSERT_FALSE(touchesNail(out, 300.0, 0.0, 300.0));
    Game g = boardWith({{1, 0, 300}, {1, 0, 250}});
    for (double x : {kNailContact, out}) {
        EXPECT_TRUE(sameFlight(withBall(g, x, 300.0, 0.0, kStill), 300)) << x;
        // The same grazing positions approached slowly, so the contact falls inside a frame.
        EXPECT_TRUE(sameFlight(withBall(g, x + 0.01, 300.0, -0.3, kStill), 300)) << x;
    }
    // Straight below the upper nail, rising into it: ex = 0.
    EXPECT_TRUE(sameFlight(withBall(g, 0.0, 250.0 + kNailContact, 0.0, kStill), 300));
}

// Balls whose straight line passes one nail just inside, at and just outside the contact
// distance, from 30 px before the closest point: level, where the fall bends the path towards
// the nail (above it) or away (below it); falling past it, where the fall moves the ball along
// its line; and at a slant. At 30 px a frame the fall closes about a pixel of the gap.
TEST(FastStep, PassesThatGrazeANail) {
    Game g = boardWith({{1, 320, 240}});
    const double diagonal = std::sqrt(0.5);
    for (double gap : {-1e-3, 0.0, 1e-7, 1e-5, 1e-3, 0.3, 3.0}) {
        double miss = kNailContact + gap;
        for (double side : {-1.0, 1.0}) {
            for (double speed : {10.0, 30.0}) {
                EXPECT_TRUE(sameFlight(withBall(g, 290.0, 240.0 + side * miss, speed, kStill), 20))
                    << "level, gap " << gap << " side " << side << " speed " << speed;
                EXPECT_TRUE(sameFlight(withBall(g, 320.0 + side * miss, 210.0, 0.0, speed), 20))
                    << "falling, gap " << gap << " side " << side << " speed " << speed;
                double x = 320.0 - 30.0 * diagonal + side * miss * diagonal;
                double y = 240.0 - 30.0 * diagonal - side * miss * diagonal;
                EXPECT_TRUE(sameFlight(withBall(g, x, y, speed * diagonal, speed * diagonal), 20))
                    << "slant, gap " << gap << " side " << side << " speed " << speed;
            }
        }
    }
}

TEST(FastStep, BallRestingOnANailAndRollingOff) {
    Game g = boardWith({{1, 320, 200}, {1, 280, 240}, {1, 360, 240}});
    EXPECT_TRUE(sameFlight(withBall(g, 320.0, 200.0 - kNailContact, 0.0, 0.0), 2000));
    EXPECT_TRUE(sameFlight(withBall(g, 320.0, 200.0 - kNailContact - 1e-9, 0.0, 0.0), 2000));
    EXPECT_TRUE(sameFlight(withBall(g, 320.3, 200.0 - kNailContact, 0.0, 0.0), 2000));
    EXPECT_TRUE(sameFlight(withBall(g, 325.0, 178.0, 0.05, -0.1), 2000));
}

TEST(FastStep, TwoNailsInReachResolveTheHighestSlot) {
    // Both nails touch the ball in the first substep; the same pair in either slot order.
    for (bool swapped : {false, true}) {
        Nail a{1, 300, 300};
        Nail b{1, 330, 300};
        Game g = swapped ? boardWith({b, {0, 0, 0}, a}) : boardWith({a, {0, 0, 0}, b});
        EXPECT_TRUE(sameFlight(withBall(g, 315.0, 285.0, 0.0, kStill), 400)) << swapped;
        EXPECT_TRUE(sameFlight(withBall(g, 315.0, 280.0, 0.2, 1.0), 400)) << swapped;
    }
}

TEST(FastStep, WallFacesAtTheReachBoundary) {
    Game g = boardWith({});
    // A wall whose faces are at 0 and 4, so that |face - x| is exact.
    g.walls.wall[0] = Wall{2.0, 2.0, 422.0, 500.0};
    double left = kBallRadius;
    double right = 4.0 + kBallRadius;
    ASSERT_EQ(std::fabs(0.0 - left), kBallRadius);
    ASSERT_EQ(std::fabs(4.0 - right), kBallRadius);
    for (double x : {left, std::nextafter(left, 1e300), -left, std::nextafter(-left, -1e300), right,
                     std::nextafter(right, 1e300)}) {
        EXPECT_TRUE(sameFlight(withBall(g, x, 450.0, 0.0, kStill), 100)) << x;
        EXPECT_TRUE(sameFlight(withBall(g, x, 422.0, 0.0, kStill), 100)) << x;
        EXPECT_TRUE(sameFlight(withBall(g, x, 500.0, 0.0, kStill), 100)) << x;
        EXPECT_TRUE(sameFlight(withBall(g, x, std::nextafter(422.0, 0.0), 0.0, kStill), 100)) << x;
        EXPECT_TRUE(sameFlight(withBall(g, x, std::nextafter(500.0, 1e300), 0.0, kStill), 100)) << x;
    }
    // The game's walls: slowly towards the faces and into their height, so that reach begins
    // inside a frame; between two walls; from below.
    Game h = boardWith({});
    EXPECT_TRUE(sameFlight(withBall(h, 154.3, 450.0, 0.01, kStill), 100));
    EXPECT_TRUE(sameFlight(withBall(h, 199.7, 450.0, -0.01, kStill), 100));
    EXPECT_TRUE(sameFlight(withBall(h, 177.0, 400.0, 0.0, 0.5), 100));
    EXPECT_TRUE(sameFlight(withBall(h, 201.0, 421.0, 0.004, 0.5), 100));
    EXPECT_TRUE(sameFlight(withBall(h, 201.0, 600.0, 0.0, -12.0), 100));
}

TEST(FastStep, PocketCircleBoundary) {
    Game g = boardWith({});
    // A pocket centred on x = 0, so that the squared distance lands on 25.65 * 25.65 itself.
    g.pockets.pocket[0].x = 0.0;
    constexpr double kCapture = 25.65;
    ASSERT_EQ(kCapture * kCapture, kCaptureRadiusSquared);
    for (double x : {kCapture, std::nextafter(kCapture, 1e300)}) {
        EXPECT_TRUE(sameFlight(withBall(g, x, 490.0, 0.0, kStill), 50)) << x;
        EXPECT_TRUE(sameFlight(withBall(g, x + 0.02, 490.0, -0.01, kStill), 50)) << x;
    }
    // In and out of a circle across frames: visits that close and reopen.
    Game h = boardWith({});
    EXPECT_TRUE(sameFlight(withBall(h, 226.0, 470.0, -0.5, -1.2), 200));
    EXPECT_TRUE(sameFlight(withBall(h, 248.0, 470.0, 0.0, -2.0), 200));
}

TEST(FastStep, StatesBeyondTheFastRangeTakeThePlainPath) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Game& g0 = boardWith({{1, 320, 200}, {1, 300, 300}});
    Game g = g0;
    EXPECT_TRUE(sameFlight(withBall(g, 320.0, 100.0, 0.0, kNan), 3));
    EXPECT_TRUE(sameFlight(withBall(g, kNan, 100.0, 0.0, 1.0), 3));
    EXPECT_TRUE(sameFlight(withBall(g, 320.0, 100.0, kInf, 1.0), 3));
    EXPECT_TRUE(sameFlight(withBall(g, 2e5, 100.0, -2e6, 1.0), 3));
    EXPECT_TRUE(sameFlight(withBall(g, 320.0, 100.0, 0.0, 3e4), 3));
    // Fast balls: a few substeps cross a whole cell.
    EXPECT_TRUE(sameFlight(withBall(g, 320.0, 100.0, 0.0, 900.0), 3));
    EXPECT_TRUE(sameFlight(withBall(g, 320.0, 250.0, -4000.0, 4000.0), 3));
}

TEST(FastStep, OddTablesMatchTheScan) {
    NailTable t = exampleLayouts()[0];
    // Not a nail: any active value but 1. Off the board and far away: culling never ran.
    t.slot[3].active = 2;
    t.slot[5].active = -1;
    t.slot[140] = {1, -30, 120};
    t.slot[141] = {1, 700, 300};
    t.slot[142] = {1, 2000000000, -2000000000};
    t.slot[143] = {1, 320, 200};
    t.slot[144] = {1, 320, 200};  // two slots at one place
    touchNails(t);
    static Game g;
    g = Game{};
    g.nails = t;
    g.walls = startWalls();
    configurePockets(g.pockets);
    g.pockets.pocket[7] = {1, 330.0, 300.0, 0, 0, 0};  // an enabled record beyond the six
    g.pockets.pocket[2].x = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 200; ++i) {
        Rng rng = Rng::forBall(17, static_cast<uint64_t>(i));
        Game s = withBall(g, rng.random(700) - 30.0, rng.random(400) + 20.0, (rng.random(600) - 300) / 100.0,
                          (rng.random(600) - 300) / 100.0);
        ASSERT_TRUE(sameFlight(s, 300)) << i;
    }
    // Walls that are not numbers, or have no height, or stand at infinity.
    static Game w;
    w = withBall(g, 200.0, 380.0, 0.4, 3.0);
    w.walls.wall[1].top = std::numeric_limits<double>::quiet_NaN();
    w.walls.wall[2].x = std::numeric_limits<double>::infinity();
    w.walls.wall[3].top = 600.0;
    EXPECT_TRUE(sameFlight(w, 300));
}

TEST(FastStep, TablesChangedBetweenFramesAreSeen) {
    static Game g;
    launchPlayerBall(g, context(), exampleLayouts()[0], 19, 0);
    // A nail appears under the ball, then the one it rests on goes, then walls and pockets move.
    EXPECT_TRUE(sameFlight(g, 400, [](Game& game, long f) {
        if (f == 10)
            setNail(game.nails, 149, {1, static_cast<int32_t>(game.ball.x), static_cast<int32_t>(game.ball.y) + 30});
        if (f == 20) setNail(game.nails, 149, {0, game.nails.slot[149].x, game.nails.slot[149].y});
        if (f == 30) game.walls.wall[3].top = 100.0;
        if (f == 40) game.pockets.pocket[1].enabled = 0;
        if (f == 50) game.pockets.pocket[3].y = 300.0;
        if (f == 60) game.pockets.pocket[3].inside = 1;
    }));
    // A pocket moved just above a slowly rising ball, with nothing else in reach: the ball
    // enters its circle in the next frame.
    Game empty = boardWith({});
    EXPECT_TRUE(sameFlight(withBall(empty, 100.0, 100.0, 0.0, -4.6), 60, [](Game& game, long f) {
        if (f == 1) game.pockets.pocket[0] = {1, game.ball.x, game.ball.y - 26.15, 0, 0, 0};
    }));
    // The ball itself put elsewhere between frames, as a new launch would.
    EXPECT_TRUE(sameFlight(g, 200, [](Game& game, long f) {
        if (f % 15 == 0) game.ball.x = 640.0 - game.ball.x;
    }));
}

// One step context flies balls of games whose tables are copies of one layout, one of them
// edited, in turn: the grid must follow each game's own table, marked or not.
TEST(FastStep, CopiesOfOneLayoutEditedApartKeepTheirOwnGrids) {
    const NailTable& layout = exampleLayouts()[0];
    static Game plain;
    static Game edited;
    static Game unmarked;
    launchPlayerBall(plain, context(), layout, 23, 0);
    launchPlayerBall(edited, context(), layout, 23, 0);
    unmarked = plain;
    unmarked.nails.generation = 0;
    // The ball's own first nail freed in one copy, and a nail put in its way.
    for (int i = 0; i < kNailSlots; ++i) {
        if (edited.nails.slot[i].active == 1) {
            setNail(edited.nails, i, {0, edited.nails.slot[i].x, edited.nails.slot[i].y});
            break;
        }
    }
    setNail(edited.nails, 149, {1, static_cast<int32_t>(edited.ball.x) + 3, static_cast<int32_t>(edited.ball.y) + 40});
    EXPECT_NE(edited.nails.generation, plain.nails.generation);
    static Game a;
    static Game b;
    static Game c;
    a = plain;
    b = edited;
    c = unmarked;
    static Game la;
    static Game lb;
    la = plain;
    lb = edited;
    for (int f = 0; f < 300; ++f) {
        flightFrame(a, false);
        flightFrame(b, false);
        flightFrame(c, false);
        flightFrame(la, true);
        flightFrame(lb, true);
        ASSERT_EQ(difference(a, la), "") << "frame " << f;
        ASSERT_EQ(difference(b, lb), "") << "frame " << f;
        ASSERT_EQ(difference(c, la), "") << "frame " << f;
    }
}

TEST(NailMark, EqualSlotsAnswerWithOrWithoutAMark) {
    NailTable t = exampleLayouts()[0];
    ASSERT_NE(t.generation, 0u);  // read from a file: marked
    NailTable copy = t;
    EXPECT_TRUE(sameNails(t, copy));
    setNail(copy, 0, {1, 7, 7});
    EXPECT_NE(copy.generation, t.generation);
    EXPECT_FALSE(sameNails(t, copy));
    NailTable bare = t;
    bare.generation = 0;  // slots equal, no mark: read in full
    EXPECT_TRUE(sameNails(t, bare));
    bare.slot[1].x += 1;
    EXPECT_FALSE(sameNails(t, bare));
    // An unmarked table stays unmarked through setNail; touchNails marks it afresh.
    setNail(bare, 2, {1, 9, 9});
    EXPECT_EQ(bare.generation, 0u);
    touchNails(bare);
    EXPECT_NE(bare.generation, 0u);
    EXPECT_NE(bare.generation, copy.generation);
}

// Threads take their marks in blocks: no two tables marked anywhere may share one, however
// many threads mark at once and however far past a block each goes.
TEST(NailMark, MarksTakenOnManyThreadsAreAllDifferent) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10000;  // past two blocks of each thread
    std::vector<std::vector<uint64_t>> marks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&marks, t] {
            NailTable n{};
            for (int k = 0; k < kEach; ++k) {
                touchNails(n);
                marks[static_cast<size_t>(t)].push_back(n.generation);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    std::vector<uint64_t> all;
    for (const auto& m : marks) all.insert(all.end(), m.begin(), m.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_NE(all.front(), 0u);  // 0 stays "no mark"
}

TEST(NailMark, TheGridIsKeptOnlyForTheContentsItWasBuiltFor) {
    static TableCache cache;
    WallTable w = startWalls();
    NailTable t = exampleLayouts()[0];
    uint64_t g0 = stepTablesFor(cache, t, w).generation;
    NailTable copy = t;
    EXPECT_EQ(stepTablesFor(cache, copy, w).generation, g0);
    setNail(copy, 3, {1, 100, 100});
    uint64_t g1 = stepTablesFor(cache, copy, w).generation;
    EXPECT_NE(g1, g0);
    EXPECT_NE(stepTablesFor(cache, t, w).generation, g1);
    // Unmarked, written directly: compared slot by slot.
    NailTable bare{};
    bare.slot[0] = {1, 50, 50};
    uint64_t g2 = stepTablesFor(cache, bare, w).generation;
    EXPECT_EQ(stepTablesFor(cache, bare, w).generation, g2);
    bare.slot[0].x = 60;
    EXPECT_NE(stepTablesFor(cache, bare, w).generation, g2);
}

TEST(FastStep, RecordingPositionsLeavesTheFlightAlone) {
    static Game g;
    static Game plain;
    std::vector<uint64_t> counts(kBoardWidth * kBoardHeight);
    std::vector<uint64_t> expected(kBoardWidth * kBoardHeight);
    for (uint64_t i = 0; i < 30; ++i) {
        launchPlayerBall(g, context(), exampleLayouts()[i % exampleLayouts().size()], 23, i);
        plain = g;
        context().observer.heat = counts.data();
        while (g.ball.active == 1) flightFrame(g, false);
        context().observer.heat = nullptr;
        // The reference: the game's own substeps, one at a time, each position counted.
        while (plain.ball.active == 1) plainFrame(plain, nullptr, &expected);
        ASSERT_EQ(difference(g, plain), "") << i;
    }
    EXPECT_TRUE(counts == expected);
}

// The bounce log, the sensitivity tool's ground: the nails the game's step notes are those the
// plain substeps bounce off, in the same order, and every other nail can be taken away without
// changing the flight.
TEST(FastStep, TheBounceLogNamesTheNailsAFlightNeeds) {
    static Game start;
    static Game g;
    static Game plain;
    static Game without;
    static BounceLog log;
    static BounceLog expected;
    int bounced = 0;
    for (uint64_t i = 0; i < 40; ++i) {
        launchPlayerBall(start, context(), exampleLayouts()[i % exampleLayouts().size()], 29, i);
        g = start;
        plain = start;
        log = BounceLog{};
        expected = BounceLog{};
        context().observer.bounces = &log;
        while (g.ball.active == 1) flightFrame(g, false);
        context().observer.bounces = nullptr;
        while (plain.ball.active == 1) plainFrame(plain, &expected, nullptr);
        ASSERT_EQ(difference(g, plain), "") << i;
        ASSERT_FALSE(log.full);
        ASSERT_EQ(log.count, expected.count) << i;
        for (int k = 0; k < log.count; ++k) {
            ASSERT_EQ(bits(log.x[k]), bits(expected.x[k])) << i << " bounce " << k;
            ASSERT_EQ(bits(log.y[k]), bits(expected.y[k])) << i << " bounce " << k;
        }
        bounced += log.count;

        without = start;
        for (Nail& n : without.nails.slot) {
            bool met = false;
            for (int k = 0; k < log.count; ++k) met = met || (log.x[k] == n.x && log.y[k] == n.y);
            if (!met) n.active = 0;
        }
        while (without.ball.active == 1) flightFrame(without, false);
        ASSERT_EQ(difference(without, g), "") << i;
    }
    EXPECT_GT(bounced, 100) << "the flights should meet nails";
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// The watch list against the plain substeps that test every watched place at the centre each
// substep tests its nails at: the same near bits, the same flight, a weighted heat that is the
// plain counts times the weight, and each frame's box of those centres to the last bit.
TEST(FastStep, WatchedPlacesAreNearExactlyWhereATestedCentreTouchesThem) {
    static Game g;
    static Game plain;
    static WatchList watch;
    static CentreBox box;
    std::vector<CentreBox> boxes;
    std::vector<uint64_t> counts(kBoardWidth * kBoardHeight);
    std::vector<uint64_t> expected(kBoardWidth * kBoardHeight);
    int nearSome = 0;
    for (uint64_t i = 0; i < 40; ++i) {
        launchPlayerBall(g, context(), exampleLayouts()[i % exampleLayouts().size()], 31, i);
        plain = g;
        watch = WatchList{};
        watch.count = kMaxWatch;
        for (int k = 0; k < kMaxWatch; ++k) {
            watch.x[k] = 100 + (k % 8) * 60 + static_cast<int>(i % 7);
            watch.y[k] = 80 + (k / 8) * 90 + static_cast<int>(i % 5);
        }
        indexWatch(watch);
        context().carry.valid = false;
        context().observer.watch = &watch;
        context().observer.heat = counts.data();
        context().observer.heatWeight = 3;
        context().observer.centres = &box;
        boxes.clear();
        while (g.ball.active == 1) {
            box = kEmptyBox;
            flightFrame(g, false);
            boxes.push_back(box);
        }
        context().observer.watch = nullptr;
        context().observer.heat = nullptr;
        context().observer.heatWeight = 0;
        context().observer.centres = nullptr;

        uint32_t near = 0;
        for (size_t frame = 0; plain.ball.active == 1; ++frame) {
            CentreBox tested = kEmptyBox;
            for (int s = 0; s < kSubsteps; ++s) {
                Ball& b = plain.ball;
                substepMotion(b);
                addCentre(tested, b.x, b.y);
                for (int k = 0; k < watch.count; ++k) {
                    if (touchesNail(b.x, b.y, watch.x[k], watch.y[k])) near |= uint32_t{1} << k;
                }
                b.collideNails(plain.nails);
                b.collideWalls(plain.walls);
                detectPockets(plain.pockets, b);
                if (b.x >= 0.0 && b.x < kBoardWidth && b.y >= 0.0 && b.y < kBoardHeight) {
                    expected[static_cast<size_t>(b.y) * kBoardWidth + static_cast<size_t>(b.x)] += 3;
                }
            }
            if (removeBall(plain.ball, plain.input.keys)) plain.shooter.moving = 1;
            settlePockets(plain.pockets);
            ASSERT_LT(frame, boxes.size()) << "ball " << i;
            const CentreBox& got = boxes[frame];
            EXPECT_TRUE(bits(got.left) == bits(tested.left) && bits(got.right) == bits(tested.right) &&
                        bits(got.top) == bits(tested.top) && bits(got.bottom) == bits(tested.bottom))
                << "ball " << i << " frame " << frame;
        }
        ASSERT_EQ(difference(g, plain), "") << i;
        EXPECT_EQ(watch.near, near) << "ball " << i;
        nearSome += near != 0 && near != ~uint32_t{0} ? 1 : 0;
    }
    EXPECT_TRUE(counts == expected);
    EXPECT_GT(nearSome, 20);  // the places lie across the paths, and not every one is met
}

}  // namespace
}  // namespace pel
