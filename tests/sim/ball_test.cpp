// The ball's flight: the free motion of a frame, the nail bounce, the choice of the nail, and the
// removal at the end of a frame. Expected values are the exact doubles of the flight's formulas,
// derived independently (tests/data/make_golden.py --examples).
#include <cmath>
#include <limits>
#include <vector>

#include "support/sim_support.h"

namespace pel {
namespace {

using test::sameBits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tables of one stepped frame, and the frame as the game runs it for a ball in flight: the
// step, then the removal, which sets the shooter sweeping again.
struct Flight {
    NailTable nails{};
    WallTable walls = startWalls();
    PocketTable pockets{};
    KeyCounters keys{};
    Shooter shooter = startShooter();
    StepContext step{};

    Flight() {
        configurePockets(pockets);
        shooter.moving = 0;
    }
    void frame(Ball& b) {
        stepBall(b, nails, walls, pockets, step);
        if (removeBall(b, keys)) shooter.moving = 1;
    }
};

void expectState(const Ball& b, double x, double y, double vx, double vy) {
    EXPECT_TRUE(sameBits(b.x, x));
    EXPECT_TRUE(sameBits(b.y, y));
    EXPECT_TRUE(sameBits(b.vx, vx));
    EXPECT_TRUE(sameBits(b.vy, vy));
}

TEST(BallFrame, AFreeBallMovesByVxAndGainsGravityEverySubstep) {
    // Per frame about vx across and vy + 50.5 * gravity down, vy taken at the start of the frame.
    // Near the origin every bit of each quotient by 100 shows in the sum.
    struct Row {
        double x, y, vx, vy;
        double ex, ey, evy;
    } const rows[] = {
        {320, 40, 0.5, 5, 320.49999999999955, 46.16447058823529, 7.305882352941158},
        {0, 0, 0.99, 1.9133, 0.9900000000000013, 3.0777705882352855, 4.219182352941159},
    };
    for (const Row& r : rows) {
        Flight f;
        Ball b{1, r.x, r.y, r.vx, r.vy};
        f.frame(b);
        expectState(b, r.ex, r.ey, r.vx, r.evy);
        EXPECT_EQ(b.active, 1);
        EXPECT_EQ(f.shooter.moving, 0);
    }
}

TEST(BallFrame, ASubstepResolvesTheNailBeforeTheWalls) {
    // A nail beside wall 0: the bounce puts the ball in the wall's reach, the wall pushes it back
    // onto the nail, and so on; in the other order the frame ends elsewhere.
    Flight f;
    f.nails.slot[0] = {1, 160, 450};
    Ball b{1, 182.0, 450.0, 0.0, 1.0};
    f.frame(b);
    expectState(b, 137.3535186998441, 452.29009859935326, 0.0031082070061501815, 3.3058765614770165);
}

TEST(NailBounce, MirrorsInTheTangentScalesAndAdvances) {
    // One nail at (300, 300) unless a row says otherwise; the ball before and after
    // Ball::collideNails, and the restitution e that the bounce applied (speed after / speed
    // before; NaN where the ball was at rest).
    struct Row {
        const char* what;
        double x, y, vx, vy;
        double ex, ey, evx, evy;
        double e;
        int32_t nx = 300, ny = 300;
    } const rows[] = {
        {"oblique: s = 5, theta_c = atan2(15, 10)", 310, 285, 0, 5, 312.598501774194, 281.13966819587597,
         3.4542329692565663, -1.439263737190236, 0.748417},
        {"moving away from the nail still bounces", 310, 285, 1, -1, 312.5585748291168, 281.1671377563248,
         -0.5384615384615384, 1.307692307692308, 1.0},
        {"from below left, vx and ex both non-zero", 290, 310, 2, -3, 283.9600654157892, 316.0319459207656,
         -2.396599033550263, 1.5977326890335088, 0.798866},
        {"coinciding centres: put straight below", 300, 300, 1, 2, 300.01, 322.63, 1.0000000000000002, -2.0, 1.0},
        {"at rest: only put on the contact circle", 310, 285, 0, 0, 312.56395944450145, 281.15406083324785, 0.0, -0.0,
         kNaN},
        // Straight down onto the nail's top (ex = 0, vx = 0): no atan2, vx keeps a residue.
        {"s = 3 keeps the speed", 300, 280, 0, 3.0, 300.0, 277.32000000000005, 9.18485099360515e-16, -3.0, 1.0},
        {"s = 3.0000001 loses 15 %", 300, 280, 0, 3.0000001, 300.0, 277.3244999994875, 7.807123501472248e-16,
         -2.55000005125, 0.85},
        {"s = 4: up at ny - 22.65 - 0.031134446", 300, 280, 0, 4.0, 300.0, 277.3188655535005, 9.532175062229166e-16,
         -3.1134446499564894, 0.7783612},
        {"s = 5", 300, 280, 0, 5.0, 300.0, 277.3125791428331, 1.145683323771272e-15, -3.7420857166946133, 0.74842},
        {"s = 10", 300, 280, 0, 10.0, 300.0, 277.2787302886303, 2.182005597627812e-15, -7.1269711369743804, 0.71270},
        // Near the origin every bit of the final advance's quotients by 100 shows.
        {"above a nail at the origin", 0, -20, 0.99, 3.9273, 0.007684670168494747, -22.68048485368962,
         0.768467016849336, -3.048485368962014, 0.776229, 0, 0},
        {"left of a nail at the origin", -20, 0, 0.99, 3.9273, -22.657684670168493, 0.03048485368962292,
         -0.7684670168493349, 3.0484853689620146, 0.776229, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        NailTable nails{};
        nails.slot[0] = {1, r.nx, r.ny};
        Ball b{1, r.x, r.y, r.vx, r.vy};
        b.collideNails(nails);
        expectState(b, r.ex, r.ey, r.evx, r.evy);
        if (!std::isnan(r.e)) {
            double ratio = std::hypot(b.vx, b.vy) / std::hypot(r.vx, r.vy);
            EXPECT_NEAR(ratio, r.e, 5e-6);
        }
    }
}

TEST(NailBounce, TouchesUpToTheExactContactThreshold) {
    // Positions whose squared distance from the nail (300, 300) is exactly the threshold, one
    // step farther, and the double of the decimal 513.0225 (which lies just above it).
    struct Row {
        double x, y;
        double d2;
        bool touches;
    } const rows[] = {
        {303.933131224156, 277.6941043942735, 513.0224999999999, true},
        {303.933131224156, 277.69410439427344, 513.0225000000024, false},
        {291.14993993971797, 279.1505650693022, 513.0225, false},
    };
    NailTable nails{};
    nails.slot[0] = {1, 300, 300};
    for (const Row& r : rows) {
        ASSERT_EQ((300 - r.y) * (300 - r.y) + (300 - r.x) * (300 - r.x), r.d2) << "fixture row";
        Ball b{1, r.x, r.y, 0.0, 1.0};
        b.collideNails(nails);
        bool moved = !sameBits(b.x, r.x) || !sameBits(b.vy, 1.0);
        EXPECT_EQ(moved, r.touches) << "d2 " << r.d2;
    }
}

TEST(NailBounce, TheHighestTouchingSlotWins) {
    // The ball at (310, 285) moving down touches nails at (300, 300) and (320, 300), not (400, 400).
    struct Placed {
        int slot;
        int32_t active, x, y;
    };
    struct Row {
        const char* what;
        std::vector<Placed> nails;
        int resolved;  // the slot whose bounce the ball takes, -1: none
    } const rows[] = {
        {"two touching: the higher slot", {{3, 1, 300, 300}, {7, 1, 320, 300}}, 7},
        {"order decides, not position", {{3, 1, 320, 300}, {7, 1, 300, 300}}, 7},
        {"a later untouched slot changes nothing", {{3, 1, 300, 300}, {7, 1, 320, 300}, {9, 1, 400, 400}}, 7},
        {"the last slot is scanned", {{0, 1, 320, 300}, {149, 1, 300, 300}}, 149},
        {"active 2 is no nail", {{3, 1, 300, 300}, {7, 2, 320, 300}}, 3},
        {"active -1 is no nail", {{3, -1, 300, 300}}, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        NailTable nails{};
        for (const Placed& p : r.nails) nails.slot[p.slot] = {p.active, p.x, p.y};
        const Ball before{1, 310.0, 285.0, 0.0, 5.0};
        Ball expected = before;
        if (r.resolved >= 0) bounceOffNail(expected, nails.slot[r.resolved].x, nails.slot[r.resolved].y);
        Ball b = before;
        b.collideNails(nails);
        expectState(b, expected.x, expected.y, expected.vx, expected.vy);
    }
}

TEST(BallFrame, RemovalLooksOnlyAtTheEndOfTheFrameWithStrictBounds) {
    const double inf = std::numeric_limits<double>::infinity();
    // Start of the frame, the D counter, then whether the frame removes the ball and where the
    // frame left it (removal keeps the position).
    struct Row {
        const char* what;
        double x, y, vx, vy;
        int32_t d;
        bool removed;
        double endX, endY;
    } const rows[] = {
        {"on the left bound", -213, 100, 0, 0, 0, false, -213, 101.16447058823529},
        {"beyond the left bound", std::nextafter(-213.0, -inf), 100, 0, 0, 0, true, std::nextafter(-213.0, -inf),
         101.16447058823529},
        {"on the right bound", 853, 100, 0, 0, 0, false, 853, 101.16447058823529},
        {"beyond the right bound", std::nextafter(853.0, inf), 100, 0, 0, 0, true, std::nextafter(853.0, inf),
         101.16447058823529},
        {"ends on the bottom bound", 320, 638.8355294117649, 0, 0, 0, false, 320, 640.0},
        {"ends beyond the bottom bound", 320, 638.835529411765, 0, 0, 0, true, 320, 640.0000000000001},
        {"ends on the top bound", 320, -151.16447058823533, 0, -10, 0, false, 320, -160.0},
        {"ends beyond the top bound", 320, -151.16447058823536, 0, -10, 0, true, 320, -160.00000000000003},
        {"beyond during half the frame, inside at its end", -213.5, 100, 1, 0, 0, false, -212.5000000000009,
         101.16447058823529},
        {"D goes down", 320, 100, 0, 0, 1, true, 320, 101.16447058823529},
        {"D held", 320, 100, 0, 0, 2, false, 320, 101.16447058823529},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Flight f;
        f.keys.count[kKeyD] = r.d;
        Ball b{1, r.x, r.y, r.vx, r.vy};
        f.frame(b);
        EXPECT_EQ(b.active, r.removed ? 0 : 1);
        EXPECT_EQ(f.shooter.moving, r.removed ? 1 : 0);
        EXPECT_TRUE(sameBits(b.x, r.endX));
        EXPECT_TRUE(sameBits(b.y, r.endY));
    }
}

}  // namespace
}  // namespace pel
