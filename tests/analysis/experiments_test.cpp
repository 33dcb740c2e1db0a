// The experiments as library calls: the figures, the heat counts included, the same on any
// number of threads; each side of a comparison the stats run of its layout; and a cancelled
// run that says it was cut short.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "analysis/check.h"
#include "analysis/compare.h"
#include "analysis/sensitivity.h"
#include "analysis/stats.h"
#include "board/layout_file.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

// Totals are plain integers: equal when every byte is.
bool sameTotals(const StatsTotals& a, const StatsTotals& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

StatsRequest statsOf(const NailTable& table, uint64_t balls, int threads) {
    StatsRequest req{};
    req.layout = table;
    req.balls = balls;
    req.seed = 4;
    req.threads = threads;
    req.heatmap = true;
    req.phaseBins = 5;
    return req;
}

TEST(RunStats, FiguresAndHeatTheSameOnAnyNumberOfThreads) {
    const NailTable lattice = examples::layout("tests/data/lattice.dat");
    StatsRun one = runStats(statsOf(lattice, 700, 1));
    StatsRun three = runStats(statsOf(lattice, 700, 3));
    EXPECT_EQ(one.threads, 1);
    EXPECT_EQ(three.threads, 3);
    EXPECT_EQ(one.tally.totals.balls, 700u);
    EXPECT_TRUE(sameTotals(one.tally.totals, three.tally.totals));
    ASSERT_EQ(one.tally.heat.size(), static_cast<size_t>(kBoardWidth) * kBoardHeight);
    EXPECT_TRUE(one.tally.heat == three.tally.heat);
    ASSERT_EQ(three.phases.size(), 5u);
    StatsTotals binned{};
    for (size_t b = 0; b < 5; ++b) {
        EXPECT_TRUE(sameTotals(one.phases[b], three.phases[b])) << b;
        addTotals(binned, three.phases[b]);
    }
    EXPECT_TRUE(sameTotals(binned, three.tally.totals));
    EXPECT_FALSE(three.cancelled);
}

TEST(RunCompare, EachSideIsTheStatsRunOfItsLayout) {
    CompareRequest req{};
    req.a = examples::layout("layouts/classic.dat");
    req.b = examples::layout("layouts/funnel.dat");
    req.balls = 300;
    req.seed = 4;
    req.threads = 2;
    req.heatmap = true;
    CompareRun run = runCompare(req);
    for (auto [side, table] : {std::pair{&run.a, &req.a}, std::pair{&run.b, &req.b}}) {
        StatsRequest alone = statsOf(*table, 300, 1);
        alone.phaseBins = 0;
        StatsRun stats = runStats(alone);
        EXPECT_TRUE(sameTotals(side->totals, stats.tally.totals));
        EXPECT_TRUE(side->heat == stats.tally.heat);
    }
    // The paired sums are of the per-ball differences: their sum is the difference of the counts.
    for (int p = 0; p < kPocketCount; ++p) {
        EXPECT_EQ(run.diff.pockets[p].sum,
                  static_cast<int64_t>(run.b.totals.visits[p]) - static_cast<int64_t>(run.a.totals.visits[p]));
    }
    EXPECT_EQ(run.diff.noPocket.sum,
              static_cast<int64_t>(run.b.totals.noPocket) - static_cast<int64_t>(run.a.totals.noPocket));
}

TEST(Cancel, EveryExperimentStopsAndSaysSo) {
    const NailTable classic = examples::layout("layouts/classic.dat");
    std::atomic<bool> cancel{true};

    StatsRequest stats = statsOf(classic, 500, 2);
    stats.cancel = &cancel;
    StatsRun s = runStats(stats);
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(s.tally.totals.balls, 0u);

    CompareRequest compare{};
    compare.a = classic;
    compare.b = classic;
    compare.balls = 500;
    compare.threads = 2;
    compare.cancel = &cancel;
    CompareRun c = runCompare(compare);
    EXPECT_TRUE(c.cancelled);
    EXPECT_EQ(c.a.totals.balls + c.b.totals.balls, 0u);

    SensitivityRequest sensitivity{};
    sensitivity.layout = classic;
    sensitivity.balls = 500;
    sensitivity.threads = 2;
    sensitivity.cancel = &cancel;
    SensitivityRun n = runSensitivity(sensitivity);
    EXPECT_TRUE(n.cancelled);
    EXPECT_EQ(n.base.balls, 0u);
    EXPECT_TRUE(n.nails.empty());

    // The table's findings need no flight: they are there all the same.
    CheckRequest check{};
    check.raw = examples::layout("tests/data/check_table.dat");
    check.balls = 500;
    check.threads = 2;
    check.frameCap = kCheckFrames;
    check.cancel = &cancel;
    CheckReport r = runCheck(check);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.findings.size(), tableFindings(check.raw).size());

    // Not set: the whole run.
    cancel = false;
    s = runStats(stats);
    EXPECT_FALSE(s.cancelled);
    EXPECT_EQ(s.tally.totals.balls, 500u);
}

}  // namespace
}  // namespace pel
