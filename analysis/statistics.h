// The statistics of the engine's figures: a share of balls with its 95 % interval, and the
// mean of paired per-ball differences with its 95 % interval.
#pragma once

#include <cstdint>

namespace pel {

// count per ball; 0 for no balls (a bin of the sweep that no launch fell into).
double share(uint64_t count, uint64_t balls);

// A 95 % interval for a pocket's share (visits per ball). With at most one visit per ball the
// share is a proportion and the interval is Wilson's score interval; when some ball visited the
// pocket more than once, it is the normal interval of a mean with the sample's own variance.
struct Interval {
    double low, high;
    const char* method;  // "wilson" or "normal"
};
Interval shareInterval(uint64_t count, uint64_t squares, uint64_t balls);

// A 95 % interval for a paired difference: one outcome (a pocket's visits, say) of the same
// balls flown over two layouts, summed over the balls as d = b - a per ball.
struct PairedSum {
    int64_t sum;       // of d
    uint64_t squares;  // of d * d
};
// d counted weight times.
void addPaired(PairedSum& into, int64_t d, uint64_t weight = 1);
void addPaired(PairedSum& into, const PairedSum& from);

// mean(d) with mean +- 1.96 sd / sqrt(n), sd the sample's own; exactly [0, 0] when no ball
// changed. significant: the interval excludes zero.
struct Difference {
    double mean, low, high;
    bool significant;
};
Difference pairedDifference(const PairedSum& s, uint64_t balls);
// The same interval for the mean of any per-ball integer value v summed as s (sum of v, of v * v).
Difference meanInterval(const PairedSum& s, uint64_t balls);
// The standard error of that mean: sd / sqrt(n); 0 for fewer than two balls.
double standardError(const PairedSum& s, uint64_t balls);

// The figures of an exact experiment, over every draw of the player: nothing is sampled, so a
// share's interval is the share itself ("exact"), and a difference is significant when it is
// not zero.
Interval exactInterval(uint64_t count, uint64_t draws);
Difference exactDifference(const PairedSum& s, uint64_t draws);

}  // namespace pel
