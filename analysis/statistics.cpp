// Every interval is computed from integer sums over the balls, so that it is the same whatever
// order the balls were summed in.
#include "analysis/statistics.h"

#include <algorithm>
#include <cmath>

namespace pel {

namespace {

constexpr double kZ95 = 1.959963984540054;  // the normal quantile of 0.975

}  // namespace

double share(uint64_t count, uint64_t balls) {
    return balls == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(balls);
}

// Needs balls above zero, since p and both formulas divide by n.
Interval shareInterval(uint64_t count, uint64_t squares, uint64_t balls) {
    double n = static_cast<double>(balls);
    double p = static_cast<double>(count) / n;
    // v * v equals v only for 0 and 1 and is larger for higher counts, so the sums agree only when
    // no ball made a second visit: visits of 0, 1 and 2 give count 3 but squares 5.
    if (squares == count) {
        // Every ball made 0 or 1 visits: a proportion.
        double z2 = kZ95 * kZ95;
        double denom = 1.0 + z2 / n;
        double centre = (p + z2 / (2.0 * n)) / denom;
        double half = kZ95 / denom * std::sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n));
        return {std::max(0.0, centre - half), std::min(1.0, centre + half), "wilson"};
    }
    // count * p is count squared over n, so the numerator is the sum of squared deviations: visits
    // 0, 1 and 2 give 5 - 3 * 1 = 2, and a variance of 2 / 2 = 1. One ball has no spread, and n -
    // 1 would be zero.
    double variance = balls > 1 ? (static_cast<double>(squares) - static_cast<double>(count) * p) / (n - 1.0) : 0.0;
    double half = kZ95 * std::sqrt(std::max(0.0, variance) / n);
    // No upper limit of 1 here, because visits per ball can exceed it.
    return {std::max(0.0, p - half), p + half, "normal"};
}

void addPaired(PairedSum& into, int64_t d, uint64_t weight) {
    into.sum += d * static_cast<int64_t>(weight);
    // The weight multiplies the square and is not squared itself: d = -2 with weight 3 adds -6 to
    // sum and 12 to squares, as three single balls would.
    into.squares += static_cast<uint64_t>(d * d) * weight;
}

void addPaired(PairedSum& into, const PairedSum& from) {
    into.sum += from.sum;
    into.squares += from.squares;
}

Difference pairedDifference(const PairedSum& s, uint64_t balls) { return meanInterval(s, balls); }

double standardError(const PairedSum& s, uint64_t balls) {
    if (balls == 0) return 0.0;
    double n = static_cast<double>(balls);
    double mean = static_cast<double>(s.sum) / n;
    double variance =
        balls > 1 ? (static_cast<double>(s.squares) - static_cast<double>(s.sum) * mean) / (n - 1.0) : 0.0;
    // Rounding can leave a variance that should be zero slightly negative, and its root would be
    // NaN.
    return std::sqrt(std::max(0.0, variance) / n);
}

Difference meanInterval(const PairedSum& s, uint64_t balls) {
    if (balls == 0) return {0.0, 0.0, 0.0, false};
    double mean = static_cast<double>(s.sum) / static_cast<double>(balls);
    double half = kZ95 * standardError(s, balls);
    Difference d{mean, mean - half, mean + half, false};
    // Both tests are strict, so an interval that ends exactly at zero is not significant.
    d.significant = d.low > 0.0 || d.high < 0.0;
    return d;
}

Interval exactInterval(uint64_t count, uint64_t draws) {
    double p = share(count, draws);
    return {p, p, "exact"};
}

Difference exactDifference(const PairedSum& s, uint64_t draws) {
    if (draws == 0) return {0.0, 0.0, 0.0, false};
    double mean = static_cast<double>(s.sum) / static_cast<double>(draws);
    // Tested on the integer sum, so no rounding enters; differences of +1 and -1 cancel and are
    // not significant.
    return {mean, mean, mean, s.sum != 0};
}

}  // namespace pel
