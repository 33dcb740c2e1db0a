// The proof of a tuned layout: the start and the result over the same launches, paired, on the
// flights layer, and the distance to the target of each. The per-launch contributions to the
// distances' intervals are integer sums, so that they are the same whatever the threads.
#include <chrono>

#include "analysis/compare.h"
#include "analysis/tune.h"

namespace pel {

namespace {

// The signs of the measured shares against the target: the gradient of the distance.
std::array<int64_t, kPocketCount> signs(const TuneTarget& t, const StatsTotals& s) {
    std::array<int64_t, kPocketCount> g{};
    for (int p = 0; p < kPocketCount; ++p) {
        double d = 100.0 * share(s.visits[p], s.balls) - t.share[p];
        // A pocket exactly on its target gets 0 and so adds nothing to the contributions.
        g[static_cast<size_t>(p)] = d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
    }
    return g;
}

// With sign 1 for one pocket and -1 for another, a launch that visits the first once and the
// second twice contributes -1. Whole numbers make the sum independent of the order of the
// launches.
int64_t contribution(const std::array<int64_t, kPocketCount>& g, const Visits& v) {
    int64_t c = 0;
    for (size_t p = 0; p < kPocketCount; ++p) c += g[p] * v[p];
    return c;
}

// The distance with the half width of its interval: 100 times that of the contributions' mean.
DistanceFigure figureOf(double value, const PairedSum& s, uint64_t balls) {
    // The interval is centred on the given value, not on the mean: the targets are constants that
    // shift the distance but not its spread. A mean of 0.02 with a high end of 0.03 gives a half
    // width of 1 percent, so a value of 5 runs from 4 to 6.
    Difference d = meanInterval(s, balls);
    double half = 100.0 * (d.high - d.mean);
    return {value, value - half, value + half};
}

TuneProof proofStart(const LaunchSet& launches) {
    TuneProof out{};
    out.exact = launches.complete;
    out.balls = launches.draws;
    out.seed = launches.seed;
    out.firstPhase = launches.firstPhase;
    out.lastPhase = launches.lastPhase;
    return out;
}

// Needs the totals and balls of out filled in first. A complete set has no sampling error, so each
// interval shrinks to its value and any difference counts as significant: 4.0 against 3.5 gives
// -0.5 three times.
void exactDistances(TuneProof& out, const TuneTarget& target) {
    const double da = tuneDistance(target, out.a.visits, out.balls);
    const double db = tuneDistance(target, out.b.visits, out.balls);
    out.distanceA = {da, da, da};
    out.distanceB = {db, db, db};
    out.distanceDiff = {db - da, db - da, db - da, db != da};
}

}  // namespace

TuneProof proofOfRecords(const TuneTarget& target, const LaunchSet& launches, const std::vector<LaunchRecord>& a,
                         const std::vector<LaunchRecord>& b) {
    // Nothing is flown here: both layouts' records are already at hand, and the figures are
    // treated as exact whatever the launch set says.
    auto started = std::chrono::steady_clock::now();
    TuneProof out = proofStart(launches);
    out.a = totalsOf(launches, a);
    out.b = totalsOf(launches, b);
    // Entry i of a and of b must belong to launch i, since the pairing rests on the index alone.
    // The weight lets one record stand for several draws.
    for (uint64_t i = 0; i < launches.size(); ++i)
        addPairedVisits(out.diff, a[i].visits.data(), b[i].visits.data(), launches.weight(i));
    exactDistances(out, target);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
}

TuneProof proveTune(const NailTable& a, const NailTable& b, const TuneTarget& target, const LaunchSet& launches,
                    int threads, Ranks* ranks) {
    auto started = std::chrono::steady_clock::now();
    const bool exact = launches.complete;
    CompareRequest req{};
    req.a = a;
    req.b = b;
    req.balls = launches.balls;
    req.seed = launches.seed;
    req.threads = threads;
    req.launches = &launches;
    // Outcomes of single launches are needed only for the sampled share target below; the other
    // two cases work from totals and paired sums.
    req.keepOutcomes = !exact && target.shares;
    req.ranks = ranks;
    CompareRun run = runCompare(req);

    TuneProof out = proofStart(launches);
    out.a = run.a.totals;
    out.b = run.b.totals;
    out.diff = run.diff;
    out.flights = run.flights;
    const uint64_t n = out.balls;
    const double da = tuneDistance(target, out.a.visits, n);
    const double db = tuneDistance(target, out.b.visits, n);
    if (exact) {
        exactDistances(out, target);
    } else if (!target.shares) {
        // Intervals come as fractions and are scaled to percent.
        Interval ia = shareInterval(out.a.visits[target.pocket], out.a.visitSquares[target.pocket], n);
        Interval ib = shareInterval(out.b.visits[target.pocket], out.b.visitSquares[target.pocket], n);
        out.distanceA = {da, 100.0 * ia.low, 100.0 * ia.high};
        out.distanceB = {db, 100.0 * ib.low, 100.0 * ib.high};
        // The difference has its own paired interval instead of one built from ia and ib, so that
        // the luck both layouts share in a launch cancels out.
        Difference d = pairedDifference(out.diff.pockets[target.pocket], n);
        out.distanceDiff = {100.0 * d.mean, 100.0 * d.low, 100.0 * d.high, d.significant};
    } else {
        // Each layout has its own signs, since a pocket may lie above its target in one and below
        // it in the other. They stay fixed over the whole loop.
        auto ga = signs(target, out.a);
        auto gb = signs(target, out.b);
        PairedSum sa{}, sb{}, sd{};
        for (uint64_t i = 0; i < n; ++i) {
            int64_t ca = contribution(ga, run.outcomesA[i].visits);
            int64_t cb = contribution(gb, run.outcomesB[i].visits);
            addPaired(sa, ca);
            addPaired(sb, cb);
            // Subtracting within the launch keeps the pairing: contributions of 1 and -1 add -2 to
            // the difference.
            addPaired(sd, cb - ca);
        }
        out.distanceA = figureOf(da, sa, n);
        out.distanceB = figureOf(db, sb, n);
        DistanceFigure d = figureOf(db - da, sd, n);
        // Significant means that the interval leaves out zero: -0.4 to -0.1 does, while -0.3 to
        // 0.1 or an end exactly at 0 does not.
        out.distanceDiff = {d.value, d.low, d.high, d.low > 0.0 || d.high < 0.0};
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
}

}  // namespace pel
