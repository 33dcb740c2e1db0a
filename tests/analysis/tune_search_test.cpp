// The tune search's parts one at a time: flights taken up from kept states are those flown
// from the shooter, to the last bit; the search balls are launches of the confirmation set; and
// each phase (begin, take, settle, grow, stop) does what it says on a small board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/check.h"
#include "analysis/tune_search.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

// near: whether the reach bits count too (a flight taken up where it first came near one nail
// notes only the nails it came near from there).
void expectSame(const LaunchRecord& a, const LaunchRecord& b, const std::string& what, bool near = true) {
    EXPECT_EQ(a.visits, b.visits) << what;
    if (near) {
        EXPECT_EQ(a.near, b.near) << what;
    }
    EXPECT_EQ(uint32_t{a.frames}, uint32_t{b.frames}) << what;
    EXPECT_EQ(uint32_t{a.stuck}, uint32_t{b.stuck}) << what;
}

// Launches flown from the shooter over layout, with the records the search keeps.
std::vector<LaunchRecord> fromShooter(const NailTable& layout, const LaunchSet& set, const MovableNails& nails,
                                      const std::vector<uint32_t>& launches) {
    std::vector<LaunchRecord> all(set.size());
    std::vector<uint64_t> which(launches.begin(), launches.end());
    EXPECT_TRUE(flySearchBalls(layout, set, nails, &which, 2, nullptr, all));
    std::vector<LaunchRecord> out;
    out.reserve(launches.size());
    for (uint32_t i : launches) out.push_back(all[i]);
    return out;
}

// A move's flights taken up where each launch first came near any movable nail (as the start's
// flight kept it) are those of flying each from the shooter: visits, frames, stuck and reach
// alike; so are the search balls drawn from the set. Taken up where each first came near the
// moved nail over the moved layout (a second move on top of the first, as a round's candidates
// fly), visits, frames and stuck are the same too.
TEST(TuneResume, FlightsTakenUpFromKeptStatesAreThoseFromTheShooter) {
    const LaunchSet set = completeLaunches(firstLaunchPhase() + 40, firstLaunchPhase() + 40);
    for (const char* name : {"layouts/sparse.dat"}) {
        const NailTable layout = examples::culledLayout(name);
        std::vector<int> slots;
        for (int s = 0; s < kNailSlots; ++s) {
            if (layout.slot[s].active == 1 && s % 2 == 0) slots.push_back(s);
        }
        const MovableNails nails = movableNails(layout, slots, 6);
        ExactState ex;
        ASSERT_TRUE(flyExact(layout, set, nails, 2, nullptr, ex));
        std::vector<uint32_t> every(set.size());
        for (uint32_t i = 0; i < every.size(); ++i) every[i] = i;
        const std::vector<LaunchRecord> start = fromShooter(layout, set, nails, every);
        for (uint32_t i = 0; i < set.size(); ++i) expectSame(ex.balls[i], start[i], std::string(name) + " start");

        // The moves are of the nails that the most launches come near.
        std::vector<std::pair<int, int>> nearCount;
        for (size_t k = 0; k < nails.slots.size(); ++k) {
            int c = 0;
            for (const LaunchRecord& r : ex.balls) c += (r.near >> k) & 1;
            nearCount.emplace_back(-c, static_cast<int>(k));
        }
        std::sort(nearCount.begin(), nearCount.end());
        const int n0 = nearCount[0].second, n1 = nearCount[1].second, n3 = nearCount[2].second;
        auto at = [&](const NailTable& t, int k, int dx, int dy) {
            const Nail& n = t.slot[nails.slots[static_cast<size_t>(k)]];
            return std::array<int32_t, 2>{n.x + dx, n.y + dy};
        };
        const PocketSigns signs{1, 1, 1, 1, 1, 1};
        // The first move: a pair, from the start's kept states.
        const TuneMove first{{n0, n3}, {at(layout, n0, 3, -3), at(layout, n3, -3, 3)}};
        Confirmation c = confirmMove(ex, layout, nails, first, signs, UINT64_MAX, 2, nullptr);
        ASSERT_TRUE(c.done);
        ASSERT_FALSE(c.again.empty());
        const NailTable moved = movedLayout(layout, nails, first);
        const std::vector<LaunchRecord> again = fromShooter(moved, set, nails, c.again);
        for (size_t k = 0; k < c.again.size(); ++k) expectSame(c.kept[k], again[k], std::string(name) + " first");
        keepConfirmation(ex, std::move(c));

        // The second: from where each launch first came near nail 1 over the moved layout.
        const TuneMove second{{n1}, {at(moved, n1, -3, 2)}};
        const std::vector<uint32_t> reached = launchesReached(ex.balls, second, 0, set.size());
        std::vector<FlightState> store;
        ResumeStates near;
        ASSERT_TRUE(statesNear(moved, set, reached, {nails.watch[static_cast<size_t>(n1)]}, kStuckFrames, 2, nullptr,
                               &ex.from, store, near));
        std::vector<MoveChange> change;
        std::vector<std::vector<LaunchRecord>> kept;
        ASSERT_TRUE(measureMoves(moved, nails, {second}, {reached}, set, ex.balls, signs, kStuckFrames, 2, nullptr,
                                 change, &kept, UINT64_MAX, &near));
        const std::vector<LaunchRecord> twice = fromShooter(movedLayout(moved, nails, second), set, nails, reached);
        for (size_t k = 0; k < reached.size(); ++k)
            expectSame(kept[0][k], twice[k], std::string(name) + " second", false);

        SearchBalls balls;
        drawSearchBalls(ex, 300, 9, balls);
        ASSERT_EQ(balls.records.size(), 300u);
        std::vector<uint32_t> all(300);
        for (uint32_t j = 0; j < 300; ++j) all[j] = j;
        const std::vector<LaunchRecord> flown = fromShooter(moved, balls.set, nails, all);
        for (uint32_t j = 0; j < 300; ++j) {
            EXPECT_EQ(balls.records[j].visits, ex.balls[balls.at[j]].visits);
            expectSame(balls.records[j], flown[j], std::string(name) + " ball " + std::to_string(j));
        }
    }
}

// The search balls are drawn as a player draws: each launch about as often as its weight, the
// same first balls whatever their number.
TEST(TuneResume, SearchBallsAreDrawnByWeightAndGrowFromTheSameFirstOnes) {
    ExactState ex;
    LaunchSet set{true, 0, 0, {}, 0, 0, 0};
    for (uint32_t w : {1u, 3u, 6u}) set.launches.push_back(CompleteLaunch{w, 0, 0, {}});
    set.draws = 10;
    ex.set = &set;
    ex.balls.assign(3, LaunchRecord{});
    ex.from.assign(3, nullptr);
    SearchBalls small, big;
    drawSearchBalls(ex, 100, 4, small);
    drawSearchBalls(ex, 10000, 4, big);
    for (size_t j = 0; j < 100; ++j) EXPECT_EQ(small.at[j], big.at[j]);
    std::array<int, 3> seen{};
    for (uint32_t i : big.at) ++seen[i];
    EXPECT_NEAR(seen[0], 1000, 120);
    EXPECT_NEAR(seen[1], 3000, 200);
    EXPECT_NEAR(seen[2], 6000, 200);
    for (const CompleteLaunch& l : big.set.launches) EXPECT_EQ(l.weight, 1u);
}

// The reach needs no bounce log: every bounce off a movable nail is at a centre inside its
// watch, even at the radius of no move at all, on every example board (the nails most bounced
// off watched).
TEST(TuneResume, EveryBounceOffAMovableNailIsWithinItsWatch) {
    const LaunchSet set = completeLaunches(firstLaunchPhase() + 60, firstLaunchPhase() + 60);
    for (const char* name : {"layouts/classic.dat", "layouts/default.dat", "layouts/funnel.dat", "layouts/sparse.dat",
                             "tests/data/lattice.dat"}) {
        FlightsRequest req{};
        req.launches = &set;
        req.layout = examples::culledLayout(name);
        req.threads = 2;
        req.keepOutcomes = true;
        req.keepBounces = true;
        const Flights plain = flyLaunches(req);
        std::vector<std::pair<int, int>> byBounces;
        for (int s = 0; s < kNailSlots; ++s) {
            int n = 0;
            for (const SlotBits& b : plain.bounced) n += hasSlot(b, s) ? 1 : 0;
            byBounces.emplace_back(-n, s);
        }
        std::sort(byBounces.begin(), byBounces.end());
        std::vector<int> slots(kMaxWatch);
        for (size_t k = 0; k < slots.size(); ++k) slots[k] = byBounces[k].second;
        const MovableNails nails = movableNails(req.layout, slots, 0);
        req.watch = nails.watch;
        const Flights f = flyLaunches(req);
        int bounces = 0;
        for (size_t i = 0; i < set.size(); ++i) {
            for (size_t k = 0; k < nails.slots.size(); ++k) {
                if (!hasSlot(f.bounced[i], nails.slots[k])) continue;
                ++bounces;
                EXPECT_TRUE((f.outcomes[i].near >> k) & 1u) << name << " launch " << i << " nail " << nails.slots[k];
            }
        }
        EXPECT_GT(bounces, 100) << name;
    }
}

// The phases' board: the splitter, every ball onto one nail that parts them between two
// pockets; confirmed on two phases of the sweep.
const LaunchSet& twoPhases() {
    static const LaunchSet set = completeLaunches(firstLaunchPhase() + 100, firstLaunchPhase() + 101);
    return set;
}

TuneRequest splitter() {
    TuneRequest req{};
    req.layout = examples::culledLayout("tests/data/splitter.dat");
    req.target = TuneTarget{false, {}, 2, true};
    req.radius = 6;
    req.maxMoves = -1;
    req.balls = 300;
    req.seed = 4;
    req.threads = 2;
    req.mostBalls = 1200;
    req.exact = &twoPhases();
    return req;
}

StatsTotals exactTotals(const NailTable& layout) {
    FlightsRequest f{};
    f.launches = &twoPhases();
    f.layout = layout;
    f.threads = 2;
    return flyLaunches(f).tally.totals;
}

TEST(TunePhases, BeginFliesTheStartOnceAndDrawsTheBallsFromIt) {
    const TuneRequest req = splitter();
    TuneState st;
    const TuneProgress none;
    ASSERT_TRUE(beginSearch(st, req, none));
    const StatsTotals a = exactTotals(req.layout);
    for (size_t p = 0; p < kPocketCount; ++p) EXPECT_EQ(st.ex.counts[p], a.visits[p]);
    EXPECT_EQ(st.budget, static_cast<uint64_t>(kTuneBudgetSets * static_cast<double>(twoPhases().size())));
    EXPECT_GE(st.out.spent, twoPhases().size());
    ASSERT_EQ(st.balls.at.size(), req.balls);
    for (size_t j = 0; j < req.balls; ++j) EXPECT_EQ(st.balls.records[j].visits, st.ex.balls[st.balls.at[j]].visits);
}

// The moves of the splitter's deciding nail (slot 46), by pocket 2's exact count under each,
// fewest first.
std::vector<std::pair<uint64_t, TuneMove>> decidingMoves(const TuneState& st, const TuneRequest& req) {
    const auto deciding = std::find(st.nails.slots.begin(), st.nails.slots.end(), 46);
    EXPECT_NE(deciding, st.nails.slots.end());
    const int k = static_cast<int>(deciding - st.nails.slots.begin());
    std::vector<std::pair<uint64_t, TuneMove>> byShare;
    for (const TuneMove& m : singleMoves(st.start, st.start, st.nails, k, req.radius))
        byShare.emplace_back(exactTotals(movedLayout(st.start, st.nails, m)).visits[2], m);
    std::sort(byShare.begin(), byShare.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return byShare;
}

// A move that loses exactly is refused and the search stands on the start again; moves that
// lose together are confirmed one by one, a gain kept; the confirmed counts are those of flying
// the layout kept, and the search balls' records are its records.
TEST(TunePhases, SettleKeepsAnExactGainAndRefusesAnExactLoss) {
    TuneRequest req = splitter();
    req.budget = 100000000;
    TuneState st;
    const TuneProgress none;
    ASSERT_TRUE(beginSearch(st, req, none));
    const std::vector<std::pair<uint64_t, TuneMove>> byShare = decidingMoves(st, req);
    ASSERT_FALSE(byShare.empty());
    const int k = byShare.front().second.nails[0];
    const uint64_t startShare = st.ex.counts[2];
    ASSERT_LT(byShare.front().first, startShare);
    ASSERT_GT(byShare.back().first, startShare);
    auto take = [&](const TuneMove& m) {
        st.pending.push_back(stepOf(st.layout, st.nails, m));
        st.layout = movedLayout(st.layout, st.nails, m);
        st.moved[46] = true;
    };

    take(byShare.front().second);
    EXPECT_FALSE(settle(st));
    EXPECT_EQ(st.out.refusedExact, 1);
    EXPECT_EQ(st.confirmed.slot[46].x, st.start.slot[46].x);
    EXPECT_EQ(st.layout.slot[46].x, st.start.slot[46].x);
    EXPECT_EQ(st.ex.counts[2], startShare);

    // Two moves taken together that lose together (the second takes the nail on to where it
    // loses most) are confirmed again one by one: the first kept, the second refused.
    take(byShare.back().second);
    take(TuneMove{{k}, {byShare.front().second.to[0]}});
    EXPECT_FALSE(settle(st));
    EXPECT_EQ(st.out.refusedBatches, 1);
    EXPECT_EQ(st.out.refusedExact, 2);
    EXPECT_EQ(st.out.accepted, 1);
    EXPECT_EQ(st.confirmed.slot[46].x, byShare.back().second.to[0][0]);
    EXPECT_EQ(st.confirmed.slot[46].y, byShare.back().second.to[0][1]);
    const StatsTotals b = exactTotals(st.confirmed);
    for (size_t p = 0; p < kPocketCount; ++p) EXPECT_EQ(st.ex.counts[p], b.visits[p]);
    for (size_t j = 0; j < st.balls.at.size(); ++j)
        EXPECT_EQ(st.balls.records[j].visits, st.ex.balls[st.balls.at[j]].visits);
}

TEST(TunePhases, GrowDrawsMoreOfTheSameBallsUpToTheMost) {
    const TuneRequest req = splitter();
    TuneState st;
    const TuneProgress none;
    ASSERT_TRUE(beginSearch(st, req, none));
    const std::vector<uint32_t> first = st.balls.at;
    TuneStop why{};
    ASSERT_TRUE(grow(st, why));
    ASSERT_EQ(st.balls.at.size(), 600u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), st.balls.at.begin()));
    ASSERT_TRUE(grow(st, why));
    EXPECT_EQ(st.balls.at.size(), 1200u);
    EXPECT_FALSE(grow(st, why));
    EXPECT_EQ(why, TuneStop::NoMove);
}

// The move of the splitter's deciding nail that gives pocket 2 the most, taken on the search
// balls as takeMove takes it, waiting for its confirmation.
TuneMove takeBestByHand(TuneState& st, const TuneRequest& req) {
    TuneMove best = decidingMoves(st, req).back().second;
    Round round;
    round.done = true;
    round.clear.push_back(RoundMove{best, {}});
    EXPECT_TRUE(takeMove(st, round));
    return best;
}

// The search begun with its best move taken by hand, waiting for its confirmation.
void beginWithOneMoveWaiting(TuneState& st, const TuneRequest& req, const TuneProgress& none) {
    ASSERT_TRUE(beginSearch(st, req, none));
    takeBestByHand(st, req);
    ASSERT_EQ(st.pending.size(), 1u);
}

// Growing while a move waits keeps the first balls' records over the layout the search stands
// on and flies the new balls there where the move reaches them: every ball's record is then
// that of flying it over the moved layout from the shooter. With no room left in the budget for
// a sweep at more balls, the balls stay as they are.
TEST(TunePhases, GrowingWhileMovesWaitFliesTheNewBallsOverThem) {
    TuneRequest req = splitter();
    req.budget = 100000000;
    TuneState st;
    const TuneProgress none;
    ASSERT_NO_FATAL_FAILURE(beginWithOneMoveWaiting(st, req, none));
    st.sweepStarted = st.out.spent;
    ASSERT_TRUE(growWaiting(st));
    ASSERT_EQ(st.balls.at.size(), 600u);
    std::vector<uint32_t> launches = st.balls.at;
    std::sort(launches.begin(), launches.end());
    launches.erase(std::unique(launches.begin(), launches.end()), launches.end());
    const std::vector<LaunchRecord> flown = fromShooter(st.layout, twoPhases(), st.nails, launches);
    for (size_t j = 0; j < st.balls.at.size(); ++j) {
        const auto at = std::lower_bound(launches.begin(), launches.end(), st.balls.at[j]) - launches.begin();
        expectSame(st.balls.records[j], flown[static_cast<size_t>(at)], "ball " + std::to_string(j), false);
    }

    st.budget = st.out.spent;
    EXPECT_FALSE(growWaiting(st));
    EXPECT_EQ(st.balls.at.size(), 600u);
}

// A move whose confirmation the budget left cannot pay for is not taken: the search stands
// where it stood, the move refused at these balls.
TEST(TunePhases, AMoveWhoseConfirmationWouldNotFitIsNotTaken) {
    TuneRequest req = splitter();
    req.budget = 100000000;
    TuneState st;
    const TuneProgress none;
    ASSERT_TRUE(beginSearch(st, req, none));
    TuneState spare = st;
    const TuneMove best = takeBestByHand(spare, req);
    ASSERT_GT(confirmationCost(spare, spare.layout, spare.balls.records), 0u);

    st.budget = st.out.spent + kCheckBalls + 1;
    Round round;
    round.done = true;
    round.clear.push_back(RoundMove{best, {}});
    EXPECT_FALSE(takeMove(st, round));
    EXPECT_EQ(st.out.rejectedCost, 1);
    EXPECT_TRUE(st.pending.empty());
    EXPECT_EQ(st.layout.slot[46].x, st.start.slot[46].x);
    EXPECT_EQ(st.refused.count(moveKey(best)), 1u);
}

// The search ends when the budget left, at the rate of its latest gain, would buy less than a
// twentieth of what it has gained; not while it would buy more.
TEST(TunePhases, StopsWhenTheBudgetLeftWouldBuyLittle) {
    const TuneRequest req = splitter();
    TuneState st;
    const TuneProgress none;
    ASSERT_TRUE(beginSearch(st, req, none));
    TuneStop why{};
    EXPECT_FALSE(mustStop(st, why));
    st.shares[2] += 10.0;  // ten points gained
    const uint64_t left = st.budget - st.out.spent;
    st.flightsAtTakeBefore = st.out.spent - st.confirmSpent - 1000;
    st.lastGain = 10.0 * 0.06 * 1000.0 / static_cast<double>(left);
    EXPECT_FALSE(mustStop(st, why));
    st.lastGain = 10.0 * 0.04 * 1000.0 / static_cast<double>(left);
    ASSERT_TRUE(mustStop(st, why));
    EXPECT_EQ(why, TuneStop::LittleGain);
}

// What the confirmation of the moves waiting will spend is spent whatever the search does next:
// the rate at which the search would go on with nothing waiting stops it once that confirmation
// leaves the budget only half of what is left.
TEST(TunePhases, WhatTheWaitingMovesOweIsNotLeftToTheSearch) {
    TuneRequest req = splitter();
    req.budget = 100000000;
    TuneState st;
    const TuneProgress none;
    ASSERT_NO_FATAL_FAILURE(beginWithOneMoveWaiting(st, req, none));
    const uint64_t owed = confirmationCost(st, st.layout, st.balls.records);
    ASSERT_GT(owed, 0u);
    st.budget = st.out.spent + 2 * owed;
    st.shares = st.startShares;
    st.shares[2] += 10.0;  // ten points gained
    st.flightsAtTakeBefore = st.out.spent - st.confirmSpent - 1000;
    st.lastGain = 10.0 * 0.06 * 1000.0 / static_cast<double>(2 * owed);
    TuneState nothingWaiting = st;
    nothingWaiting.pending.clear();
    TuneStop why{};
    EXPECT_FALSE(mustStop(nothingWaiting, why));
    ASSERT_TRUE(mustStop(st, why));
    EXPECT_EQ(why, TuneStop::LittleGain);
}

}  // namespace
}  // namespace pel
