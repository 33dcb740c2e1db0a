// The incremental runs against flying everything: a comparison whose B flies only the launches
// the change can reach, and a sensitivity that flies each nail's variant only over the launches
// that bounced off it, give every figure to the last count, sampled and exact alike, for a nail
// moved, taken away or added. And an exact run is the same on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "analysis/compare.h"
#include "analysis/sensitivity.h"
#include "analysis/stats.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

// Every step-th launch of the complete set of one phase, with its weight: exact figures over a
// part of the draws, small enough for a test to fly many times.
LaunchSet exactPart(int32_t phase, size_t step) {
    LaunchSet set = completeLaunches(phase, phase);
    std::vector<CompleteLaunch> kept;
    set.draws = 0;
    for (size_t i = 0; i < set.launches.size(); i += step) {
        kept.push_back(set.launches[i]);
        set.draws += set.launches[i].weight;
    }
    set.launches = kept;
    return set;
}

bool sameTotals(const StatsTotals& a, const StatsTotals& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameStuck(const std::vector<StuckBall>& a, const std::vector<StuckBall>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

bool sameOutcomes(const std::vector<LaunchRecord>& a, const std::vector<LaunchRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].visits != b[i].visits || a[i].frames != b[i].frames || a[i].stuck != b[i].stuck) return false;
    }
    return true;
}

std::string differences(const CompareRun& x, const CompareRun& y) {
    std::string out;
    if (!sameTotals(x.a.totals, y.a.totals)) out += " A's totals";
    if (!sameTotals(x.b.totals, y.b.totals)) out += " B's totals";
    if (std::memcmp(&x.diff, &y.diff, sizeof x.diff) != 0) out += " the differences";
    if (x.a.heat != y.a.heat || x.b.heat != y.b.heat) out += " the heat";
    if (!sameStuck(x.a.stuckBalls, y.a.stuckBalls) || !sameStuck(x.b.stuckBalls, y.b.stuckBalls)) out += " stuck";
    if (!sameOutcomes(x.outcomesB, y.outcomesB)) out += " B's outcomes";
    return out;
}

// Two layouts, B with some nails of A changed, by slot: moved, taken away, put in a free slot.
struct Change {
    const char* what;
    NailTable a, b;
};

std::vector<Change> changesOf(const NailTable& base) {
    std::vector<Change> out;
    int middle = -1;
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& n = base.slot[s];
        if (n.active == 1 && n.x > 290 && n.x < 350 && n.y > 180 && n.y < 300) middle = s;
    }
    EXPECT_GE(middle, 0);
    const Nail m = base.slot[middle];
    Change moved{"a nail moved 3 px", base, base};
    setNail(moved.b, middle, Nail{1, m.x + 3, m.y - 1});
    Change removed{"a nail taken away", base, base};
    setNail(removed.b, middle, Nail{0, m.x, m.y});
    Change added{"a nail added", removed.b, base};
    Change several{"three nails moved", base, moved.b};
    for (int s = 0, n = 0; s < kNailSlots && n < 2; ++s) {
        const Nail& q = base.slot[s];
        if (q.active == 1 && s != middle && q.y > 150) {
            setNail(several.b, s, Nail{1, q.x - 2, q.y + 4});
            ++n;
        }
    }
    return {moved, removed, added, several};
}

void expectIncrementalEqualsFull(const NailTable& base, const LaunchSet& set) {
    for (const Change& change : changesOf(base)) {
        CompareRequest req{};
        req.a = change.a;
        req.b = change.b;
        req.threads = 2;
        req.heatmap = true;
        req.launches = &set;
        req.keepOutcomes = true;
        req.everyLaunch = true;
        const CompareRun full = runCompare(req);
        req.everyLaunch = false;
        const CompareRun part = runCompare(req);
        EXPECT_EQ(differences(full, part), "") << change.what;
        EXPECT_EQ(full.flownB, set.size());
        EXPECT_LT(part.flownB, set.size()) << change.what;
        // The change shows: some launch flies otherwise.
        EXPECT_NE(part.diff.pockets[0].squares + part.diff.pockets[1].squares + part.diff.pockets[2].squares +
                      part.diff.pockets[3].squares + part.diff.pockets[4].squares + part.diff.pockets[5].squares,
                  0u)
            << change.what;
    }
}

TEST(IncrementalCompare, EqualsFlyingEveryLaunchSampled) {
    expectIncrementalEqualsFull(examples::culledLayout("layouts/classic.dat"), sampledLaunches(600, 9));
}

TEST(IncrementalCompare, EqualsFlyingEveryLaunchExact) {
    expectIncrementalEqualsFull(examples::culledLayout("layouts/default.dat"), exactPart(150, 20));
}

TEST(IncrementalSensitivity, EqualsFlyingEveryLaunchForEveryNailExact) {
    const LaunchSet set = exactPart(200, 40);
    SensitivityRequest req{};
    req.layout = examples::culledLayout("tests/data/splitter.dat");
    req.threads = 2;
    req.launches = &set;
    req.everyBall = true;
    const SensitivityRun full = runSensitivity(req);
    req.everyBall = false;
    const SensitivityRun part = runSensitivity(req);
    EXPECT_TRUE(part.exact);
    EXPECT_EQ(part.base.balls, set.draws);
    ASSERT_EQ(full.nails.size(), part.nails.size());
    int moving = 0;
    for (size_t k = 0; k < part.nails.size(); ++k) {
        EXPECT_EQ(full.nails[k].slot, part.nails[k].slot) << k;
        EXPECT_EQ(std::memcmp(&full.nails[k].diff, &part.nails[k].diff, sizeof full.nails[k].diff), 0) << k;
        EXPECT_EQ(full.nails[k].changed, part.nails[k].changed) << k;
        moving += part.nails[k].pocket >= 0 ? 1 : 0;
    }
    EXPECT_GT(moving, 0);
    EXPECT_LT(part.flights, full.flights);
}

TEST(ExactStats, TheSameOnAnyNumberOfThreadsAndWeighedByDraws) {
    const LaunchSet set = exactPart(120, 5);
    StatsRequest req{};
    req.layout = examples::culledLayout("layouts/default.dat");
    req.heatmap = true;
    req.phaseBins = 4;
    req.launches = &set;
    req.keepOutcomes = true;
    req.threads = 1;
    const StatsRun one = runStats(req);
    req.threads = 2;
    const StatsRun two = runStats(req);
    EXPECT_TRUE(one.exact);
    EXPECT_EQ(one.tally.totals.balls, set.draws);
    EXPECT_EQ(one.flights, set.size());
    EXPECT_TRUE(sameTotals(one.tally.totals, two.tally.totals));
    EXPECT_TRUE(one.tally.heat == two.tally.heat);
    for (size_t b = 0; b < 4; ++b) EXPECT_TRUE(sameTotals(one.phases[b], two.phases[b])) << b;
    // Each flight counts as many times as the draws that give it.
    uint64_t visits[kPocketCount] = {};
    for (size_t i = 0; i < set.size(); ++i) {
        for (int p = 0; p < kPocketCount; ++p)
            visits[p] += set.weight(i) * static_cast<uint64_t>(one.outcomes[i].visits[p]);
    }
    EXPECT_EQ(std::memcmp(visits, one.tally.totals.visits, sizeof visits), 0);
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// The exact shares are those of the player's equally likely draws: over a part of the sweep
// (phases 170..189, both sides of the centre), the exact shares lie within four standard errors
// of many draws taken at random from the same part, each flown as a launch of weight one.
TEST(ExactShares, LieWithinFourStandardErrorsOfManyRandomDraws) {
    const NailTable splitter = examples::culledLayout("tests/data/splitter.dat");
    const LaunchSet exact = completeLaunches(170, 189);
    LaunchSet drawn = exact;
    drawn.launches.clear();
    Rng rng(77);
    constexpr int kDraws = 60000;
    for (int i = 0; i < kDraws; ++i) {
        CompleteLaunch l{1, static_cast<int16_t>(170 + rng.random(19)), 3, {}};
        Shooter s = startShooter();
        s.phase = l.phase - 1;
        sweepShooter(s);
        bool left = s.x < 320.0;
        l.draws[0] = static_cast<uint8_t>(rng.random(left ? 50 : 100));
        l.draws[1] = static_cast<uint8_t>(rng.random(left ? 100 : 50));
        l.draws[2] = static_cast<uint8_t>(rng.random(30));
        drawn.launches.push_back(l);
    }
    drawn.draws = kDraws;
    StatsRequest req{};
    req.layout = splitter;
    req.threads = 2;
    req.launches = &exact;
    const StatsRun e = runStats(req);
    req.launches = &drawn;
    const StatsRun d = runStats(req);
    ASSERT_EQ(e.tally.totals.balls, 20u * 5151u * 31u);
    for (int p = 0; p < kPocketCount; ++p) {
        const double pe = share(e.tally.totals.visits[p], e.tally.totals.balls);
        const double pd = share(d.tally.totals.visits[p], d.tally.totals.balls);
        const double se = std::sqrt(pe * (1.0 - pe) / kDraws);
        EXPECT_LE(std::fabs(pd - pe), 4.0 * se + 1e-12) << "pocket " << p << ": exact " << pe << ", drawn " << pd;
    }
}

}  // namespace
}  // namespace pel
