// The player's launch as the engine makes it: where launches start, what a launch leaves in
// the game, the sweep's bins, and the recording that a flight switches on for itself alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/flights.h"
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
    const LaunchRecord bare = flyBall(plain, layout, 3, 11);

    std::vector<uint64_t> heat(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
    auto log = std::make_unique<BounceLog>();
    log->count = 7;  // whatever it held is emptied first
    Flyer recording;
    recording.step->observer.heat = heat.data();
    recording.step->observer.bounces = log.get();
    const LaunchRecord seen = flyBall(recording, layout, 3, 11);
    EXPECT_EQ(seen.visits, bare.visits);
    EXPECT_EQ(uint32_t{seen.frames}, uint32_t{bare.frames});
    EXPECT_EQ(recording.game->ball.x, plain.game->ball.x);
    EXPECT_EQ(recording.game->ball.y, plain.game->ball.y);
    uint64_t substeps = std::accumulate(heat.begin(), heat.end(), uint64_t{0});
    EXPECT_GT(substeps, 0u);
    EXPECT_LE(substeps, static_cast<uint64_t>(seen.frames) * kSubsteps);
    ASSERT_GT(log->count, 0);  // a ball does not cross the classic field without a bounce
    EXPECT_LE(log->count, kNailSlots);

    // The observer is the flyer's own: another flyer's flight adds to neither.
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

// Parts of a request that would act on each other unseen are refused before any flight.
TEST(FlightsRequest, CombinationsThatCannotWorkAreRefused) {
    const LaunchSet set = sampledLaunches(4, 1);
    const NailTable layout = examples::layout("layouts/classic.dat");
    const LayoutChange change{};
    const std::vector<uint64_t> only{0, 2};
    const std::vector<uint64_t> backwards{2, 0};
    const std::vector<const FlightState*> from(1, nullptr);
    struct Case {
        const char* name;
        void (*spoil)(FlightsRequest&, const LayoutChange&, const std::vector<uint64_t>&, const std::vector<uint64_t>&,
                      const std::vector<const FlightState*>&);
    };
    const Case cases[] = {
        {"watch with keepStatesFor",
         [](FlightsRequest& r, const LayoutChange& c, const auto&, const auto&, const auto&) {
             r.keepStatesFor = &c;
             r.watch.push_back(Place{320, 200});
         }},
        {"too many places",
         [](FlightsRequest& r, const LayoutChange&, const auto&, const auto&, const auto&) {
             r.watch.assign(static_cast<size_t>(kMaxWatch) + 1, Place{320, 200});
         }},
        {"from without only",
         [](FlightsRequest& r, const LayoutChange&, const auto&, const auto&, const auto& f) { r.from = &f; }},
        {"from of another length",
         [](FlightsRequest& r, const LayoutChange&, const auto& o, const auto&, const auto& f) {
             r.only = &o;
             r.from = &f;
         }},
        {"only out of order",
         [](FlightsRequest& r, const LayoutChange&, const auto&, const auto& b, const auto&) { r.only = &b; }},
        {"variants with only",
         [](FlightsRequest& r, const LayoutChange&, const auto& o, const auto&, const auto&) {
             static const std::vector<Variant> none;
             r.variants = &none;
             r.only = &o;
         }},
        {"variants with bounced slots",
         [](FlightsRequest& r, const LayoutChange&, const auto&, const auto&, const auto&) {
             static const std::vector<Variant> none;
             r.variants = &none;
             r.keepBounces = true;
         }},
    };
    for (const Case& c : cases) {
        FlightsRequest r{};
        r.launches = &set;
        r.layout = layout;
        EXPECT_EQ(refusedRequest(r), nullptr);
        c.spoil(r, change, only, backwards, from);
        EXPECT_NE(refusedRequest(r), nullptr) << c.name;
        EXPECT_THROW(flyLaunches(r), std::invalid_argument) << c.name;
    }
}

// Variants fly from one pool of blocks, each over its own layout as a request of its own would fly
// it, and the caller's keeper gets every flight with its variant and its place there; where the
// keeper says stop, the rest of that block (of that variant) is not flown.
TEST(FlightsRequest, VariantsFlyOverTheirOwnLayoutsAndAKeeperMayStopTheRestOfABlock) {
    const LaunchSet set = sampledLaunches(300, 5);
    const NailTable layout = examples::layout("layouts/default.dat");
    std::vector<Variant> variants(2, Variant{layout, {}});
    setNail(variants[1].layout, 70, Nail{0, 0, 0});
    for (uint32_t i = 0; i < 300; i += 2) variants[0].launches.push_back(i);
    for (uint32_t i = 1; i < 300; i += 3) variants[1].launches.push_back(i);

    const uint64_t stopAt = 10;  // variant 1 stops after the flight at k % block == stopAt
    std::vector<std::vector<LaunchRecord>> kept{std::vector<LaunchRecord>(variants[0].launches.size()),
                                                std::vector<LaunchRecord>(variants[1].launches.size())};
    SumsKeeper<std::vector<uint64_t>, LaunchRecord> flown;
    flown.make = [] { return std::vector<uint64_t>(2, 0); };
    flown.kept = &kept;
    flown.add = [&](std::vector<uint64_t>& sums, const Flight& f) {
        EXPECT_EQ(f.launch, variants[f.variant].launches[f.k]);
        ++sums[f.variant];
        kept[f.variant][f.k] = f.record;
        return f.variant == 0 || f.k % kBallsPerBlock != stopAt;
    };
    FlightsRequest r{};
    r.launches = &set;
    r.threads = 3;
    r.variants = &variants;
    r.keepers = {&flown};
    const Flights ran = flyLaunches(r);
    ASSERT_FALSE(ran.cancelled);
    EXPECT_EQ(ran.flights, variants[0].launches.size() + variants[1].launches.size());
    std::vector<uint64_t> count(2, 0);
    for (const std::vector<uint64_t>& s : flown.sums) {
        count[0] += s[0];
        count[1] += s[1];
    }
    EXPECT_EQ(count[0], variants[0].launches.size());
    // Variant 1's 100 launches are a whole block of 64 and a part: each stops after stopAt.
    ASSERT_GT(variants[1].launches.size(), kBallsPerBlock + stopAt);
    EXPECT_EQ(count[1], 2 * (stopAt + 1));

    for (size_t v = 0; v < 2; ++v) {
        const std::vector<uint64_t> only(variants[v].launches.begin(), variants[v].launches.end());
        FlightsRequest alone{};
        alone.launches = &set;
        alone.layout = variants[v].layout;
        alone.only = &only;
        alone.keepOutcomes = true;
        const Flights one = flyLaunches(alone);
        for (uint64_t k = 0; k < only.size(); ++k) {
            if (v == 1 && k % kBallsPerBlock > stopAt) continue;
            EXPECT_EQ(std::memcmp(&kept[v][k], &one.outcomes[k], sizeof(LaunchRecord)), 0) << v << " " << k;
        }
    }
}

}  // namespace
}  // namespace pel
