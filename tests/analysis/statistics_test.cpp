// The engine's intervals: Wilson's score interval while every ball visits a pocket at most
// once, the normal interval of a mean once some ball visits it again; the paired difference of
// two layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/statistics.h"

namespace pel {
namespace {

TEST(ShareInterval, WilsonScoreForAProportion) {
    // 812 of 10000: (p + z^2/2n) / (1 + z^2/n) -+ z / (1 + z^2/n) * sqrt(p(1-p)/n + z^2/4n^2).
    Interval ci = shareInterval(812, 812, 10000);
    EXPECT_EQ(std::string(ci.method), "wilson");
    EXPECT_NEAR(ci.low, 0.0760059459629, 1e-12);
    EXPECT_NEAR(ci.high, 0.0867156910724, 1e-12);
    // At the ends it stays inside 0..1 and still has width.
    Interval none = shareInterval(0, 0, 50);
    EXPECT_EQ(none.low, 0.0);
    EXPECT_NEAR(none.high, 0.0713475991334, 1e-12);
    Interval all = shareInterval(50, 50, 50);
    EXPECT_NEAR(all.low, 0.9286524008666, 1e-12);
    EXPECT_EQ(all.high, 1.0);
}

TEST(ShareInterval, NormalForAMeanOfVisits) {
    // 100 balls: 10 visited twice, 20 once: mean 0.4, sample variance (60 - 100 * 0.16) / 99.
    Interval ci = shareInterval(40, 60, 100);
    EXPECT_EQ(std::string(ci.method), "normal");
    double half = 1.959963984540054 * std::sqrt((60.0 - 16.0) / 99.0 / 100.0);
    EXPECT_NEAR(ci.low, 0.4 - half, 1e-12);
    EXPECT_NEAR(ci.high, 0.4 + half, 1e-12);
    // A mean near 0 is not given a negative lower end; one ball alone has no spread.
    EXPECT_EQ(shareInterval(2, 4, 1000).low, 0.0);
    Interval one = shareInterval(3, 9, 1);
    EXPECT_EQ(one.low, 3.0);
    EXPECT_EQ(one.high, 3.0);
}

TEST(PairedDifference, MeanWithTheIntervalOfThePerBallDifferences) {
    // 10 balls: three went up by one, one down by one: mean 0.2, sample variance (4 - 2 * 0.2) / 9.
    PairedSum s{};
    for (int64_t d : {1, 1, 1, -1, 0, 0, 0, 0, 0, 0}) addPaired(s, d);
    EXPECT_EQ(s.sum, 2);
    EXPECT_EQ(s.squares, 4u);
    Difference d = pairedDifference(s, 10);
    double half = 1.959963984540054 * std::sqrt(3.6 / 9.0 / 10.0);
    EXPECT_DOUBLE_EQ(d.mean, 0.2);
    EXPECT_NEAR(d.low, 0.2 - half, 1e-12);
    EXPECT_NEAR(d.high, 0.2 + half, 1e-12);
    EXPECT_FALSE(d.significant);
    // No ball changed: exactly nothing, not significant. Every ball changed alike: no spread at
    // all, and a difference that is certainly there.
    Difference none = pairedDifference(PairedSum{}, 1000);
    EXPECT_EQ(none.low, 0.0);
    EXPECT_EQ(none.high, 0.0);
    EXPECT_FALSE(none.significant);
    Difference all = pairedDifference(PairedSum{-5, 5}, 5);
    EXPECT_EQ(all.low, -1.0);
    EXPECT_EQ(all.high, -1.0);
    EXPECT_TRUE(all.significant);
}

}  // namespace
}  // namespace pel
