// The partition walls: when a wall acts, which face wins, where the ball is put and how vx turns.
#include <cmath>

#include "support/sim_support.h"

namespace pel {
namespace {

using test::sameBits;

TEST(Walls, PushTheBallOutOfReachAndTurnVx) {
    // Ball (x, y, vx) before Ball::collideWalls and (x, vx) after; vy (3.5) and y never change.
    struct Row {
        const char* what;
        double x, y, vx;
        double ex, evx;
    } const rows[] = {
        {"above the walls' range", 160, 421.99, 1, 160, 1},
        {"top of the range acts", 160, 422, 1, 154.35, -0.9},
        {"bottom of the range acts", 160, 500, 1, 154.35, -0.9},
        {"below the range", 160, 500.01, 1, 160, 1},
        {"left face of wall 0, 15 px away", 160, 450, 1, 154.35, -0.9},
        {"right face only, 20.6 px away", 199.6, 450, -1, 199.65, 0.9},
        {"right of the wall but the left face wins", 195, 450, -1, 154.35, 0.9},
        {"moving away is turned back", 154.5, 450, -1, 154.35, 0.9},
        {"on the centre line, falling straight", 177, 450, 0, 154.35, -0.0},
        {"wall 6, left face wins", 480, 450, 2, 442.35, -1.8},
        {"wall 6, right face", 486, 450, 2, 487.65, -1.8},
        // Between walls 0 and 1 only the band 199.65 ..= 202.35 is out of both faces' reach.
        {"last double in the reach of wall 0's right face", std::nextafter(199.65, 0.0), 450, 1, 199.65, -0.9},
        {"free band, left end", 199.65, 450, 1, 199.65, 1},
        {"free band", 201, 450, 1, 201, 1},
        {"free band, right end", 202.35, 450, 1, 202.35, 1},
        {"first double in the reach of wall 1's left face", std::nextafter(202.35, 300.0), 450, 1, 202.35, -0.9},
    };
    const WallTable walls = startWalls();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Ball b{1, r.x, r.y, r.vx, 3.5};
        b.collideWalls(walls);
        EXPECT_TRUE(sameBits(b.x, r.ex));
        EXPECT_TRUE(sameBits(b.vx, r.evx));
        EXPECT_TRUE(sameBits(b.y, r.y));
        EXPECT_EQ(b.vy, 3.5);
    }
}

}  // namespace
}  // namespace pel
