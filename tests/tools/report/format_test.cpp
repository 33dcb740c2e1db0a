// The reader's figures: decimals that the interval supports, signed points, grouped counts,
// rounded times and rates, and aligned columns.
#include <gtest/gtest.h>

#include "tools/report/format.h"

namespace pel {
namespace {

TEST(ReportFormat, ShareDecimalsFollowTheInterval) {
    struct Case {
        double share, low, high;
        const char* text;
        const char* interval;
    };
    const Case cases[] = {
        {0.3619, 0.3552671447898612, 0.3685858955688349, "36.2 %", "[35.5, 36.9]"},  // width 1.3 pt
        {0.364, 0.346966691090612, 0.38138115576267667, "36.4 %", "[34.7, 38.1]"},
        {0.0812, 0.0800, 0.0824, "8.12 %", "[8.00, 8.24]"},  // 20x more balls: one more decimal
        {0.5, 0.36, 0.64, "50 %", "[36, 64]"},               // a small sample: whole percent
        {0.0, 0.0, 0.0012788487253259629, "0.00 %", "[0.00, 0.13]"},
        {0.25, 0.25, 0.25, "25.0 %", "[25.0, 25.0]"},  // no width at all: one decimal
    };
    for (const Case& c : cases) {
        ShareText t = shareText(c.share, c.low, c.high);
        EXPECT_EQ(t.share, c.text) << c.share;
        EXPECT_EQ(t.interval, c.interval) << c.share;
    }
}

TEST(ReportFormat, PointsAreSignedAndZeroIsPlain) {
    ShareText up = pointsText(0.2786666666666667, 0.25479155000660103, 0.3025417833267323);
    EXPECT_EQ(up.share, "+27.9 pt");
    EXPECT_EQ(up.interval, "[+25.5, +30.3]");
    ShareText down = pointsText(-0.0046, -0.0060, -0.0032);
    EXPECT_EQ(down.share, "-0.46 pt");
    EXPECT_EQ(down.interval, "[-0.60, -0.32]");
    ShareText across = pointsText(0.001, -0.004, 0.006);
    EXPECT_EQ(across.share, "+0.1 pt");
    EXPECT_EQ(across.interval, "[-0.4, +0.6]");
    ShareText none = pointsText(0.0, 0.0, 0.0);
    EXPECT_EQ(none.share, "0 pt");
    EXPECT_EQ(none.interval, "[0, 0]");
    // An interval that excludes zero never reads as reaching it: its ends get the decimals.
    ShareText apart = pointsText(0.002, 4.150727600848612e-05, 0.0039584927239915135);
    EXPECT_EQ(apart.share, "+0.200 pt");
    EXPECT_EQ(apart.interval, "[+0.004, +0.396]");
    EXPECT_EQ(pointsText(-0.0133, -0.0263, -0.0004).interval, "[-2.63, -0.04]");
    // A tiny negative that rounds to zero carries no sign.
    EXPECT_EQ(pointsText(-0.00001, -0.01, 0.01).share, "0.0 pt");
}

TEST(ReportFormat, CountsTimesAndRates) {
    EXPECT_EQ(groupedCount(0), "0");
    EXPECT_EQ(groupedCount(999), "999");
    EXPECT_EQ(groupedCount(1000), "1,000");
    EXPECT_EQ(groupedCount(1510000), "1,510,000");
    EXPECT_EQ(groupedCount(-12345), "-12,345");
    EXPECT_EQ(groupedCount(INT64_MIN), "-9,223,372,036,854,775,808");

    EXPECT_EQ(secondsText(1.113381522), "1.11 s");
    EXPECT_EQ(secondsText(0.228190308), "0.228 s");
    EXPECT_EQ(secondsText(12.34), "12.3 s");
    EXPECT_EQ(secondsText(123.4), "123 s");
    EXPECT_EQ(secondsText(9.996), "10.0 s");
    EXPECT_EQ(secondsText(4321.0), "4321 s");
    EXPECT_EQ(secondsText(0.0), "0 s");

    EXPECT_EQ(rateText(17963.29434682319, "balls/s"), "18.0 k balls/s");
    EXPECT_EQ(rateText(950.2, "balls/s"), "950 balls/s");
    EXPECT_EQ(rateText(999.7, "balls/s"), "1.00 k balls/s");
    EXPECT_EQ(rateText(1203456.0, "flights/s"), "1.20 M flights/s");
}

TEST(ReportFormat, TableColumnsLineUp) {
    TextTable t{{Align::Left, Align::Right, Align::Right},
                {{"pocket", "count", "share"}, {"0", "0", "0.00 %"}, {"1", "1,092", "36.4 %"}, {"none", "12"}}};
    EXPECT_EQ(tableText(t),
              "pocket  count   share\n"
              "0           0  0.00 %\n"
              "1       1,092  36.4 %\n"
              "none       12\n");
}

}  // namespace
}  // namespace pel
