// The tune search as a library: flying again only the balls a move may change is exact, a nail
// that decides between two pockets is moved the right way within every rule, the proof flies
// other balls than the search, and the thread count cannot show.
#include <gtest/gtest.h>

#include <string>

#include "analysis/compare.h"
#include "analysis/tune.h"
#include "analysis/tune_flight.h"
#include "board/layout_file.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

// Every ball that the path index says a move cannot change flies bit for bit the same after
// the move: over a dense board and a sparse one, moves of several nails, near and at the radius.
TEST(TuneFlight, BallsTheIndexPassesOverAreUnchangedByTheMove) {
    for (const char* name : {"layouts/classic.dat", "layouts/sparse.dat", "tests/data/splitter.dat"}) {
        NailTable layout = examples::culledLayout(name);
        Flyer flyer;
        BounceLog log{};
        flyer.bounces = &log;
        constexpr uint64_t kBalls = 150;
        std::vector<PathBall> paths;
        for (uint64_t i = 0; i < kBalls; ++i) paths.push_back(flyPath(flyer, layout, 5, i));
        int tried = 0;
        uint64_t skipped = 0;
        for (int s = 0; s < kNailSlots && tried < 6; s += 7) {
            if (layout.slot[s].active != 1) continue;
            ++tried;
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-6, 6}, std::pair{3, -3}}) {
                NailTable moved = layout;
                moved.slot[s].x += dx;
                moved.slot[s].y += dy;
                CellMask contact = contactCells(moved.slot[s].x, moved.slot[s].y);
                for (uint64_t i = 0; i < kBalls; ++i) {
                    if (mayChange(paths[i], s, contact)) continue;
                    ++skipped;
                    BallOutcome b = flyBall(flyer, moved, 5, i);
                    for (int p = 0; p < kPocketCount; ++p) {
                        ASSERT_EQ(b.visits[p], paths[i].visits[static_cast<size_t>(p)]) << name << " slot " << s;
                    }
                }
            }
        }
        EXPECT_GT(tried, 0) << name;
        EXPECT_GT(skipped, 0u) << name;  // the index does leave balls out
    }
}

TuneRequest splitterRequest(int threads) {
    TuneRequest req{};
    req.layout = examples::culledLayout("tests/data/splitter.dat");
    req.target = TuneTarget{false, {}, 2, true};
    req.radius = 6;
    req.maxMoves = 1;
    req.balls = 300;
    req.seed = 4;
    req.threads = threads;
    return req;
}

// The splitter sends every ball onto one nail that parts them between two pockets: asked for
// more of one, the search moves that nail, and the check balls confirm the change.
TEST(Tune, TheDecidingNailMovesTheShareTheRightWayWithinEveryRule) {
    TuneRequest req = splitterRequest(2);
    TuneSearch s = searchTune(req);
    ASSERT_EQ(s.moves.size(), 1u);
    EXPECT_EQ(s.moves[0].slot, 46);
    EXPECT_GT(s.endDistance, s.startDistance);
    EXPECT_TRUE(movesAllowed(req.layout, s.layout, req.radius));

    TuneProof p = proveTune(req.layout, s.layout, req.target, 2000, checkSeed(req.seed), 2);
    EXPECT_GT(p.distanceB.value, p.distanceA.value);
    EXPECT_TRUE(p.distanceDiff.significant);
    EXPECT_GT(p.distanceDiff.low, 0.0);
    EXPECT_EQ(p.b.stuck, 0u);
}

// The proof's figures are those of a paired comparison over the check seed, which is not the
// search's.
TEST(Tune, TheProofFliesBallsTheSearchNeverSaw) {
    TuneRequest req = splitterRequest(2);
    TuneSearch s = searchTune(req);
    uint64_t seed = checkSeed(req.seed);
    EXPECT_NE(seed, req.seed);
    TuneProof p = proveTune(req.layout, s.layout, req.target, 500, seed, 2);
    CompareRun c = runCompare(CompareRequest{req.layout, s.layout, 500, seed, 1, false, nullptr});
    for (int k = 0; k < kPocketCount; ++k) {
        EXPECT_EQ(p.a.visits[k], c.a.totals.visits[k]);
        EXPECT_EQ(p.b.visits[k], c.b.totals.visits[k]);
        EXPECT_EQ(p.diff.pockets[k].sum, c.diff.pockets[k].sum);
    }
}

// A share target, one thread against two: the same moves and figures; each result keeps to
// the radius, the slots and the gaps. (The target is far enough for a move to stand clear of
// the noise of so few balls.)
TEST(Tune, ResultsDoNotDependOnTheThreads) {
    TuneRequest req{};
    req.layout = examples::culledLayout("tests/data/splitter.dat");
    req.target = TuneTarget{true, {5, 10, 1, 65, 15, 4}, 0, false};
    req.radius = 3;
    req.maxMoves = 2;
    req.balls = 400;
    req.seed = 7;
    req.threads = 1;
    TuneSearch one = searchTune(req);
    req.threads = 2;
    TuneSearch two = searchTune(req);
    EXPECT_EQ(one.endDistance, two.endDistance);
    EXPECT_EQ(one.flights, two.flights);
    ASSERT_EQ(one.moves.size(), two.moves.size());
    EXPECT_FALSE(one.moves.empty());
    EXPECT_LE(one.moves.size(), 2u);
    for (size_t i = 0; i < one.moves.size(); ++i) {
        EXPECT_EQ(one.moves[i].slot, two.moves[i].slot);
        EXPECT_EQ(one.moves[i].toX, two.moves[i].toX);
        EXPECT_EQ(one.moves[i].toY, two.moves[i].toY);
    }
    EXPECT_LE(one.endDistance, one.startDistance);
    EXPECT_TRUE(movesAllowed(req.layout, one.layout, req.radius));
}

// Asked for the shares the start already has (over 100,000 balls), every move's gain is chance:
// the search keeps the start rather than fit the noise of its own balls.
TEST(Tune, NoMoveIsTakenForAGainWithinTheNoise) {
    TuneRequest req{};
    req.layout = examples::culledLayout("layouts/sparse.dat");
    req.target = TuneTarget{true, {7.6, 11.4, 9.6, 12.0, 8.1, 10.6}, 0, false};  // its shares
    req.radius = 6;
    req.maxMoves = -1;
    req.balls = 2000;
    req.seed = 3;
    req.threads = 2;
    TuneSearch s = searchTune(req);
    EXPECT_TRUE(s.moves.empty());
    EXPECT_EQ(s.accepted, 0);
    EXPECT_EQ(s.endDistance, s.startDistance);
}

// The rules themselves: a nail beyond the radius, one pushed against a neighbour, a freed slot.
TEST(Tune, MovesAllowedRefusesBrokenRules) {
    NailTable start = examples::culledLayout("tests/data/splitter.dat");
    EXPECT_TRUE(movesAllowed(start, start, 1));
    NailTable far = start;
    far.slot[46].x += 4;
    EXPECT_FALSE(movesAllowed(start, far, 3));
    EXPECT_TRUE(movesAllowed(start, far, 4));
    NailTable freed = start;
    freed.slot[46].active = 0;
    EXPECT_FALSE(movesAllowed(start, freed, 6));
    NailTable close = start;
    close.slot[46].x = start.slot[45].x;
    close.slot[46].y = start.slot[45].y + 30;
    EXPECT_FALSE(movesAllowed(start, close, 1000));
}

}  // namespace
}  // namespace pel
