// The proof of a tuned layout: the start and the result over the same check balls, paired, and
// the distance to the target of each with its interval. The per-ball visits are kept so that
// the distances' intervals are summed in ball order, whatever the threads.
#include <chrono>
#include <cmath>

#include "analysis/blocks.h"
#include "analysis/tune.h"

namespace pel {

namespace {

using Visits = std::array<int32_t, kPocketCount>;

// The signs of the measured shares against the target: the gradient of the distance.
std::array<double, kPocketCount> signs(const TuneTarget& t, const StatsTotals& s) {
    std::array<double, kPocketCount> g{};
    for (int p = 0; p < kPocketCount; ++p) {
        double d = 100.0 * share(s.visits[p], s.balls) - t.share[p];
        g[static_cast<size_t>(p)] = d > 0.0 ? 1.0 : (d < 0.0 ? -1.0 : 0.0);
    }
    return g;
}

double contribution(const std::array<double, kPocketCount>& g, const Visits& v) {
    double c = 0.0;
    for (size_t p = 0; p < kPocketCount; ++p) c += g[p] * (100.0 * v[p]);
    return c;
}

double spread(double sum, double squares, uint64_t n) {
    if (n < 2) return 0.0;
    double mean = sum / static_cast<double>(n);
    double var = (squares - static_cast<double>(n) * mean * mean) / static_cast<double>(n - 1);
    return var > 0.0 ? 1.96 * std::sqrt(var / static_cast<double>(n)) : 0.0;
}

}  // namespace

TuneProof proveTune(const NailTable& a, const NailTable& b, const TuneTarget& target, uint64_t balls, uint64_t seed,
                    int threads) {
    auto started = std::chrono::steady_clock::now();
    TuneProof out{};
    out.balls = balls;
    out.seed = seed;
    std::vector<Visits> va(balls), vb(balls);
    struct Worker {
        Flyer flyer;
        StatsTotals a{}, b{};
        PocketDifferences diff{};
    };
    WorkersRun<Worker> ran = runWorkers<Worker>(
        BlockPlan{balls, kBallsPerBlock, threads, nullptr}, [] { return Worker{}; },
        [&](Worker& w, uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; ++i) {
                BallOutcome x = flyBall(w.flyer, a, seed, i);
                addBall(w.a, x);
                std::copy(std::begin(x.visits), std::end(x.visits), va[i].begin());
            }
            for (uint64_t i = from; i < to; ++i) {
                BallOutcome y = flyBall(w.flyer, b, seed, i);
                addBall(w.b, y);
                std::copy(std::begin(y.visits), std::end(y.visits), vb[i].begin());
                addPairedVisits(w.diff, va[i].data(), y.visits);
            }
            return to - from;
        });
    for (const Worker& w : ran.workers) {
        addTotals(out.a, w.a);
        addTotals(out.b, w.b);
        addDifferences(out.diff, w.diff);
    }

    if (!target.shares) {
        Interval ia = shareInterval(out.a.visits[target.pocket], out.a.visitSquares[target.pocket], balls);
        Interval ib = shareInterval(out.b.visits[target.pocket], out.b.visitSquares[target.pocket], balls);
        out.distanceA = {tuneDistance(target, out.a.visits, balls), 100.0 * ia.low, 100.0 * ia.high};
        out.distanceB = {tuneDistance(target, out.b.visits, balls), 100.0 * ib.low, 100.0 * ib.high};
        Difference d = pairedDifference(out.diff.pockets[target.pocket], balls);
        out.distanceDiff = {100.0 * d.mean, 100.0 * d.low, 100.0 * d.high, d.significant};
    } else {
        auto ga = signs(target, out.a);
        auto gb = signs(target, out.b);
        double sa = 0, qa = 0, sb = 0, qb = 0, sd = 0, qd = 0;
        for (uint64_t i = 0; i < balls; ++i) {
            double ca = contribution(ga, va[i]);
            double cb = contribution(gb, vb[i]);
            sa += ca;
            qa += ca * ca;
            sb += cb;
            qb += cb * cb;
            sd += cb - ca;
            qd += (cb - ca) * (cb - ca);
        }
        double da = tuneDistance(target, out.a.visits, balls);
        double db = tuneDistance(target, out.b.visits, balls);
        double ha = spread(sa, qa, balls);
        double hb = spread(sb, qb, balls);
        double hd = spread(sd, qd, balls);
        out.distanceA = {da, da - ha, da + ha};
        out.distanceB = {db, db - hb, db + hb};
        double diff = db - da;
        out.distanceDiff = {diff, diff - hd, diff + hd, diff - hd > 0.0 || diff + hd < 0.0};
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
}

}  // namespace pel
