// The tune search as a library: flying again only the balls a move may change is exact, a nail
// that decides between two pockets is moved the right way within every rule, two nails that help
// only together are moved together, the proof flies other balls than the search, and the thread
// count cannot show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/check.h"
#include "analysis/compare.h"
#include "analysis/tune.h"
#include "analysis/tune_measure.h"
#include "analysis/tune_moves.h"
#include "board/layout_file.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

// Every launch whose record says that the nails moved cannot reach it flies the same to the
// last bit over the changed layout, and the changes measured over the reached launches alone
// are those of flying every launch: over a dense board, a sparse one and the splitter, sampled
// and exact (a few phases), for moves of one nail and of two to the corners of their squares,
// a nail taken away, and a nail put where none stood.
TEST(TuneFlight, LaunchesOutOfReachAreUnchangedAndTheChangesAreThoseOfFlyingEverything) {
    const LaunchSet exact = completeLaunches(firstLaunchPhase(), firstLaunchPhase());
    const LaunchSet sampled = sampledLaunches(200, 5);
    constexpr int kRadius = 6;
    for (const char* name : {"layouts/classic.dat", "layouts/sparse.dat", "tests/data/splitter.dat"}) {
        for (const LaunchSet* set : {&sampled, &exact}) {
            NailTable layout = examples::culledLayout(name);
            std::vector<int> slots;
            for (int s = 0, seen = 0; s < kNailSlots && slots.size() < 4; ++s) {
                if (layout.slot[s].active == 1 && seen++ % 5 == 0) slots.push_back(s);
            }
            ASSERT_EQ(slots.size(), 4u) << name;
            // A free slot watched where no nail stands, in the open (where no ball is held).
            int freeSlot = findFreeNail(layout);
            int32_t fx = -1, fy = -1;
            if (freeSlot < 0) {
                // A full board: the last nail taken away, and put back a few pixels off.
                freeSlot = kNailSlots - 1;
                fx = layout.slot[freeSlot].x - 2;
                fy = layout.slot[freeSlot].y + 1;
                setNail(layout, freeSlot, Nail{0, 0, 0});
            }
            for (int32_t y = 200; y < 400 && fx < 0; y += 10) {
                for (int32_t x = 100; x < 540 && fx < 0; x += 10) {
                    bool open = true;
                    for (const Nail& n : layout.slot) {
                        double dx = n.x - x, dy = n.y - y;
                        open = open && (n.active != 1 || dx * dx + dy * dy > 4.0 * kPassGap * kPassGap);
                    }
                    if (open) fx = x, fy = y;
                }
            }
            if (fx < 0) fx = layout.slot[slots[0]].x, fy = layout.slot[slots[0]].y + 30;
            MovableNails nails = movableNails(layout, slots, kRadius);
            nails.slots.push_back(freeSlot);
            nails.watch.push_back(Place{fx, fy, nails.watch[0].radius});
            std::vector<LaunchRecord> balls(set->size());
            ASSERT_TRUE(flySearchBalls(layout, *set, nails, nullptr, 2, nullptr, balls));

            auto at = [&](int k, int dx, int dy) {
                const Nail& n = layout.slot[nails.slots[static_cast<size_t>(k)]];
                return std::array<int32_t, 2>{n.x + dx, n.y + dy};
            };
            std::vector<TuneMove> moves = {
                TuneMove{{0}, {at(0, kRadius, kRadius)}},
                TuneMove{{1}, {at(1, -kRadius, 1)}},
                TuneMove{{2, 3}, {at(2, -kRadius, -kRadius), at(3, 3, -kRadius)}},
            };
            std::vector<NailTable> variants;
            variants.reserve(moves.size() + 2);
            for (const TuneMove& m : moves) variants.push_back(movedLayout(layout, nails, m));
            NailTable removed = layout;
            setNail(removed, slots[1], Nail{0, layout.slot[slots[1]].x, layout.slot[slots[1]].y});
            variants.push_back(removed);
            moves.push_back(TuneMove{{1}, {at(1, 0, 0)}});  // the same reach as the removal
            NailTable added = layout;
            setNail(added, freeSlot, Nail{1, fx + kRadius, fy - 2});
            variants.push_back(added);
            moves.push_back(TuneMove{{4}, {std::array<int32_t, 2>{fx + kRadius, fy - 2}}});

            PocketSigns signs{1, -1, 1, -1, 1, -1};
            std::vector<std::vector<uint32_t>> lists;
            lists.reserve(moves.size());
            for (const TuneMove& m : moves) lists.push_back(launchesReached(balls, m, 0, set->size()));
            uint64_t left = 0;
            for (size_t v = 0; v < variants.size(); ++v) {
                FlightsRequest every{};
                every.launches = set;
                every.layout = variants[v];
                every.threads = 2;
                every.keepOutcomes = true;
                Flights all = flyLaunches(every);
                VisitChange full{};
                for (uint64_t i = 0; i < set->size(); ++i) {
                    for (size_t p = 0; p < kPocketCount; ++p) {
                        full[p] +=
                            static_cast<int64_t>(set->weight(i)) * (all.outcomes[i].visits[p] - balls[i].visits[p]);
                    }
                    uint32_t mask = 0;
                    for (int k : moves[v].nails) mask |= uint32_t{1} << k;
                    if ((balls[i].near & mask) != 0) continue;
                    ++left;
                    ASSERT_EQ(all.outcomes[i].visits, balls[i].visits) << name << " variant " << v << " launch " << i;
                    ASSERT_EQ(uint32_t{all.outcomes[i].stuck}, uint32_t{balls[i].stuck});
                }
                std::vector<MoveChange> changes;
                ASSERT_TRUE(measureMoves(layout, nails, {moves[v]}, {lists[v]}, *set, balls, signs, kStuckFrames, 2,
                                         nullptr, changes));
                if (v == 3) continue;  // a removal is no move; its reach is the nail's own
                EXPECT_EQ(changes[0].visits, full) << name << " variant " << v;
                EXPECT_FALSE(changes[0].stalls) << name << " variant " << v;
            }
            EXPECT_GT(left, 0u) << name;  // the records do leave launches out
        }
    }
}

// A confirmation flies every launch of its list (it keeps their records) unless the move
// leaves more stuck draws than it may: then it says so, as the move will be refused. The
// cup of check_trap.dat holds most balls that fall in, whatever place one of its bottom nails
// takes in its square.
TEST(TuneFlight, AConfirmationStopsOnceItsStuckDrawsPassTheAllowance) {
    const NailTable layout = examples::culledLayout("tests/data/check_trap.dat");
    int bottom = -1;
    for (int s = 0; s < kNailSlots; ++s) {
        if (layout.slot[s].active == 1 && layout.slot[s].x == 320 && layout.slot[s].y == 250) bottom = s;
    }
    ASSERT_GE(bottom, 0);
    const MovableNails nails = movableNails(layout, {bottom}, 6);
    const LaunchSet set = sampledLaunches(640, 3);
    const std::vector<LaunchRecord> balls(set.size(), LaunchRecord{{}, 1u, 0u, 0u});
    std::vector<uint32_t> all(set.size());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    const TuneMove move{{0}, {std::array<int32_t, 2>{321, 250}}};
    const PocketSigns signs{};
    constexpr int64_t kShortCap = 2000;  // enough for a ball that is not held to leave

    std::vector<MoveChange> whole, cut;
    std::vector<std::vector<LaunchRecord>> kept;
    ASSERT_TRUE(measureMoves(layout, nails, {move}, {all}, set, balls, signs, kShortCap, 2, nullptr, whole, &kept));
    EXPECT_FALSE(whole[0].overStuck);
    EXPECT_EQ(whole[0].flights, set.size());
    ASSERT_GT(whole[0].stuckDraws, 10u);

    const uint64_t allowed = whole[0].stuckDraws / 2;
    ASSERT_TRUE(
        measureMoves(layout, nails, {move}, {all}, set, balls, signs, kShortCap, 2, nullptr, cut, &kept, allowed));
    EXPECT_TRUE(cut[0].overStuck);
    EXPECT_GT(cut[0].stuckDraws, allowed);

    ASSERT_TRUE(measureMoves(layout, nails, {move}, {all}, set, balls, signs, kShortCap, 2, nullptr, cut, &kept,
                             whole[0].stuckDraws));
    EXPECT_FALSE(cut[0].overStuck);  // exactly as many stuck as allowed
    EXPECT_EQ(cut[0].flights, set.size());
}

// The confirmations' exact set in these tests: two phases of the sweep.
const LaunchSet& fewPhases() {
    static const LaunchSet set = completeLaunches(firstLaunchPhase() + 100, firstLaunchPhase() + 101);
    return set;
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
    req.budget = 400000;
    req.mostBalls = 1200;
    req.exact = &fewPhases();
    return req;
}

StatsTotals exactTotals(const NailTable& layout) {
    FlightsRequest f{};
    f.launches = &fewPhases();
    f.layout = layout;
    f.threads = 2;
    return flyLaunches(f).tally.totals;
}

// The splitter sends every ball onto one nail that parts them between two pockets: asked for
// more of one, the search moves that nail, the check balls confirm the change, and the exact
// proof is that of two whole exact runs, as the search's own exact figures are.
TEST(Tune, TheDecidingNailMovesTheShareTheRightWayAndTheExactProofIsTwoWholeRuns) {
    TuneRequest req = splitterRequest(2);
    TuneSearch s = searchTune(req);
    ASSERT_EQ(s.moves.size(), 1u);
    EXPECT_EQ(s.moves[0].slot, 46);
    EXPECT_GT(s.endDistance, s.startDistance);
    EXPECT_TRUE(movesAllowed(req.layout, s.layout, req.radius));
    EXPECT_LE(s.exactStuckEnd, s.exactStuckStart);

    TuneProof p = proveTune(req.layout, s.layout, req.target, sampledLaunches(2000, checkSeed(req.seed)), 2);
    EXPECT_GT(p.distanceB.value, p.distanceA.value);
    EXPECT_TRUE(p.distanceDiff.significant);
    EXPECT_GT(p.distanceDiff.low, 0.0);
    EXPECT_EQ(p.b.stuck, 0u);

    TuneProof e = proveTune(req.layout, s.layout, req.target, fewPhases(), 2);
    StatsTotals a = exactTotals(req.layout);
    StatsTotals b = exactTotals(s.layout);
    ASSERT_TRUE(e.exact);
    EXPECT_EQ(e.balls, fewPhases().draws);
    for (int k = 0; k < kPocketCount; ++k) {
        EXPECT_EQ(e.a.visits[k], a.visits[k]);
        EXPECT_EQ(e.b.visits[k], b.visits[k]);
        EXPECT_EQ(e.diff.pockets[k].sum, static_cast<int64_t>(b.visits[k]) - static_cast<int64_t>(a.visits[k]));
    }
    EXPECT_EQ(e.b.stuck, b.stuck);
    EXPECT_EQ(e.distanceA.value, tuneDistance(req.target, a.visits, a.balls));
    EXPECT_EQ(e.distanceB.value, tuneDistance(req.target, b.visits, b.balls));
    EXPECT_EQ(e.distanceB.low, e.distanceB.high);
    EXPECT_EQ(s.startDistance, e.distanceA.value);
    EXPECT_EQ(s.endDistance, e.distanceB.value);
}

// The sampled proof's figures are those of a paired comparison over the check seed, which is
// not the search's.
TEST(Tune, TheSampledProofFliesBallsTheSearchNeverSaw) {
    TuneRequest req = splitterRequest(2);
    TuneSearch s = searchTune(req);
    uint64_t seed = checkSeed(req.seed);
    EXPECT_NE(seed, req.seed);
    TuneProof p = proveTune(req.layout, s.layout, req.target, sampledLaunches(500, seed), 2);
    CompareRun c = runCompare(CompareRequest{req.layout, s.layout, 500, seed, 1, false, nullptr});
    for (int k = 0; k < kPocketCount; ++k) {
        EXPECT_EQ(p.a.visits[k], c.a.totals.visits[k]);
        EXPECT_EQ(p.b.visits[k], c.b.totals.visits[k]);
        EXPECT_EQ(p.diff.pockets[k].sum, c.diff.pockets[k].sum);
    }
}

// A share target, one thread against two and three: the same moves and figures; each result keeps to
// the radius, the slots and the gaps, and its exact distance is below the start's.
TEST(Tune, ResultsDoNotDependOnTheThreads) {
    TuneRequest req{};
    req.layout = examples::culledLayout("tests/data/splitter.dat");
    req.target = TuneTarget{true, {5, 10, 1, 65, 15, 4}, 0, false};
    req.radius = 3;
    req.maxMoves = 2;
    req.balls = 400;
    req.seed = 7;
    req.threads = 1;
    req.budget = 150000;
    req.mostBalls = 800;
    req.exact = &fewPhases();
    TuneSearch one = searchTune(req);
    EXPECT_FALSE(one.moves.empty());
    EXPECT_LE(one.moves.size(), 2u);
    for (int threads : {2, 3}) {
        req.threads = threads;
        TuneSearch more = searchTune(req);
        EXPECT_EQ(one.endDistance, more.endDistance) << threads;
        EXPECT_EQ(one.flights, more.flights) << threads;
        EXPECT_EQ(one.spent, more.spent) << threads;
        EXPECT_EQ(one.stop, more.stop) << threads;
        ASSERT_EQ(one.moves.size(), more.moves.size()) << threads;
        for (size_t i = 0; i < one.moves.size(); ++i) {
            EXPECT_EQ(one.moves[i].slot, more.moves[i].slot);
            EXPECT_EQ(one.moves[i].toX, more.moves[i].toX);
            EXPECT_EQ(one.moves[i].toY, more.moves[i].toY);
        }
    }
    EXPECT_LT(one.endDistance, one.startDistance);
    EXPECT_TRUE(movesAllowed(req.layout, one.layout, req.radius));
}

// Asked for the shares the start already has, the search has nothing to do: it stops at once,
// the target met, long before its budget.
TEST(Tune, ATargetMetStopsTheSearchBeforeItsBudget) {
    TuneRequest req = splitterRequest(2);
    StatsTotals a = exactTotals(req.layout);
    req.target = TuneTarget{true, {}, 0, false};
    for (int k = 0; k < kPocketCount; ++k)
        req.target.share[k] = std::round(10000.0 * share(a.visits[k], a.balls)) / 100.0;
    req.budget = 100000000;
    TuneSearch s = searchTune(req);
    EXPECT_EQ(s.stop, TuneStop::TargetMet);
    EXPECT_TRUE(s.moves.empty());
    EXPECT_LT(s.flights, req.budget / 100);
}

// Two nails 46 px apart, and as the target the exact shares of both moved right by 3 px: moving
// the left one right alone is refused (the pair would be too close to pass between), and every
// single move within the rules takes the shares further from the target. The search takes the
// pair move, and it meets the target.
TEST(Tune, WhereNoSingleNailHelpsThePairMoveIsTaken) {
    const NailTable gate = examples::culledLayout("tests/data/gate.dat");
    NailTable shifted = gate;
    for (int s : {0, 1}) shifted.slot[s].x += 3;
    StatsTotals a = exactTotals(gate);
    StatsTotals b = exactTotals(shifted);
    TuneTarget target{true, {}, 0, false};
    for (int k = 0; k < kPocketCount; ++k) target.share[k] = 100.0 * share(b.visits[k], b.balls);
    const double start = tuneDistance(target, a.visits, a.balls);
    ASSERT_GT(start, 10.0);

    constexpr int kRadius = 6;
    const MovableNails nails = movableNails(gate, {0, 1}, kRadius);
    int refused = 0;
    for (int k : {0, 1}) {
        const std::vector<TuneMove> moves = singleMoves(gate, gate, nails, k, kRadius);
        refused += 16 - static_cast<int>(moves.size());
        for (const TuneMove& m : moves) {
            StatsTotals t = exactTotals(movedLayout(gate, nails, m));
            EXPECT_GT(tuneDistance(target, t.visits, t.balls), start)
                << "nail " << k << " to " << m.to[0][0] << "," << m.to[0][1];
        }
    }
    EXPECT_GT(refused, 0);  // toward each other

    TuneRequest req{};
    req.layout = gate;
    req.target = target;
    req.radius = kRadius;
    req.maxMoves = -1;
    req.balls = 400;
    req.mostBalls = 6400;
    req.seed = 5;
    req.threads = 2;
    req.budget = 1000000;
    req.exact = &fewPhases();
    // The search balls come from the whole sweep, the target from two of its phases: whatever
    // gains on them goes to the exact confirmation, which alone decides.
    req.significance = 0.0;
    TuneSearch s = searchTune(req);
    EXPECT_EQ(s.startDistance, start);
    EXPECT_GE(s.acceptedGroups, 1) << tuneStopName(s.stop) << ", refused exactly: " << s.refusedExact;
    EXPECT_LT(s.endDistance, s.startDistance);
    EXPECT_TRUE(movesAllowed(gate, s.layout, kRadius));
}

// What the search keeps of each of its balls, and of each launch of the complete set.
TEST(Tune, ABallsRecordIsThirtyTwoBytes) { EXPECT_EQ(sizeof(LaunchRecord), 32u); }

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
