// The paired comparison: the flights of a block under A, then the same balls under B, and the
// per-ball differences summed as integers.
#include "tools/compare.h"

#include <memory>

#include "tools/numfmt.h"

namespace pel {

namespace {

// Each worker thread takes blocks of ball indices, flies a whole block under A and then under B,
// and adds to totals, stuck lists, heat grids and paired sums of its own, so the threads share no
// counters here. Once runBlocks returns, runCompare adds the workers up and puts the stuck balls
// in index order. compareText and compareJson then turn the finished CompareRun into a table or a
// JSON object; shares and means are divided out only there, from the summed counts.
constexpr uint64_t kBlock = 64;

struct Side {
    StatsTotals totals{};
    std::vector<uint64_t> heat;
    std::vector<StuckBall> stuck;
};

// Everything one thread writes during the run, picked by its thread number t. game and step are
// reused from ball to ball and serve both layouts.
struct Worker {
    std::unique_ptr<Game> game;
    std::unique_ptr<StepContext> step;
    Side a, b;
    PairedSum pockets[kPocketCount]{};
    PairedSum noPocket{};
    // A's outcomes of the current block, kept until the B pass subtracts them and overwritten by
    // the next block. The slot is i - first, so a range may not be longer than kBlock: in the
    // block from 128, ball 130 uses slot 2.
    BallOutcome outA[kBlock];
};

bool visitedNone(const BallOutcome& o) {
    for (int32_t v : o.visits) {
        if (v > 0) return false;
    }
    return true;
}

// Seed and index are all that tell flyBall which ball this is, so equal i under both layouts gives
// the pair. The caller must already have pointed step->heat at this side's grid.
void fly(Worker& w, Side& side, const NailTable& layout, const CompareRequest& req, uint64_t i, BallOutcome& out) {
    out = flyBall(*w.game, *w.step, layout, req.seed, i);
    addBall(side.totals, out);
    if (out.stuck) side.stuck.push_back(StuckBall{i, out.launchX, out.launchVx, out.launchVy, out.endX, out.endY});
}

// Stuck balls are appended worker by worker, so the list stays out of index order until runCompare
// sorts it.
void merge(StatsRun& into, const Side& from) {
    addTotals(into.totals, from.totals);
    into.stuckBalls.insert(into.stuckBalls.end(), from.stuck.begin(), from.stuck.end());
    // A worker has no grid when no heatmap was asked for; into.heat then stays empty too.
    // Otherwise the first grid met sets the size.
    if (from.heat.empty()) return;
    if (into.heat.empty()) into.heat.assign(from.heat.size(), 0);
    for (size_t i = 0; i < from.heat.size(); ++i) into.heat[i] += from.heat[i];
}

}  // namespace

CompareRun runCompare(const CompareRequest& req, const StatsProgress& progress) {
    // At least one worker even for a thread count of zero; a negative count would turn into a huge
    // size in the cast.
    std::vector<Worker> workers(static_cast<size_t>(std::max(1, req.threads)));
    BlockWork work{};
    work.items = req.balls;
    work.block = kBlock;
    work.threads = req.threads;
    work.start = [&](int t) {
        Worker& w = workers[static_cast<size_t>(t)];
        w.game = std::make_unique<Game>();
        w.step = std::make_unique<StepContext>();
        if (req.heatmap) {
            w.a.heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
            w.b.heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
        }
    };
    work.run = [&](int t, uint64_t first, uint64_t last) {
        Worker& w = workers[static_cast<size_t>(t)];
        if (req.heatmap) w.step->heat = w.a.heat.data();
        for (uint64_t i = first; i < last; ++i) fly(w, w.a, req.a, req, i, w.outA[i - first]);
        // Without this switch B's paths would be counted into A's grid.
        if (req.heatmap) w.step->heat = w.b.heat.data();
        for (uint64_t i = first; i < last; ++i) {
            BallOutcome outB{};
            fly(w, w.b, req.b, req, i, outB);
            const BallOutcome& outA = w.outA[i - first];
            // Widened before subtracting, so the difference cannot overflow 32 bits. Two visits
            // under B and one under A add d = 1.
            for (int p = 0; p < kPocketCount; ++p) addPaired(w.pockets[p], int64_t{outB.visits[p]} - outA.visits[p]);
            // The flags become 0 or 1, so d is -1, 0 or 1: a ball that misses every pocket under A
            // but reaches one under B adds -1.
            addPaired(w.noPocket, int64_t{visitedNone(outB)} - int64_t{visitedNone(outA)});
        }
        // Counts balls, not flights, in the same unit as work.items.
        return last - first;
    };
    BlockRun ran = runBlocks(work, progress);

    CompareRun run{};
    run.threads = ran.threads;
    run.seconds = ran.seconds;
    for (const Worker& w : workers) {
        merge(run.a, w.a);
        merge(run.b, w.b);
        for (int p = 0; p < kPocketCount; ++p) addPaired(run.pockets[p], w.pockets[p]);
        addPaired(run.noPocket, w.noPocket);
    }
    // The two sides' flights alternate block by block within one timed run, so neither has a time
    // of its own.
    for (StatsRun* side : {&run.a, &run.b}) {
        side->threads = run.threads;
        side->seconds = run.seconds;
        // Which thread flew which block can vary between runs; sorting by index makes the list the
        // same each time.
        std::sort(side->stuckBalls.begin(), side->stuckBalls.end(),
                  [](const StuckBall& x, const StuckBall& y) { return x.index < y.index; });
    }
    return run;
}

namespace {

// For a pocket this is a mean, not a probability: 150 visits from 100 balls would give 1.5.
double share(uint64_t count, uint64_t balls) { return static_cast<double>(count) / static_cast<double>(balls); }

double meanFrames(const StatsTotals& t) {
    return t.balls == 0 ? 0.0 : static_cast<double>(t.frameSum) / static_cast<double>(t.balls);
}

// A pair counts once: 1000 balls in 4 seconds give 250, though 2000 flights were made. A time of
// zero gives 0 rather than a division by zero.
double ballsPerSecond(const CompareRun& run) {
    return run.seconds > 0.0 ? static_cast<double>(run.a.totals.balls) / run.seconds : 0.0;
}

nlohmann::ordered_json differenceJson(const Difference& d) {
    using J = nlohmann::ordered_json;
    return J{{"diff", d.mean}, {"diff_ci95", J::array({d.low, d.high})}, {"significant", d.significant}};
}

}  // namespace

std::string compareText(const std::string& pathA, const std::string& pathB, uint64_t seed, const CompareRun& run) {
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout A   " + pathA);
    line("layout B   " + pathB);
    line("balls      " + std::to_string(a.balls) + "   seed " + std::to_string(seed) + "   threads " +
         std::to_string(run.threads) + "   the same balls under both layouts (paired)");
    line("");
    line("pocket  share A                share B                diff B - A             95% interval of the diff");
    auto row = [&](const std::string& name, double shareA, double shareB, const Difference& d) {
        // The widths 8, 23, 23 and 23 match the header line above. Padding the interval to 46
        // lines up the stars; rows without one get no trailing blanks.
        line(padTo(name, 8) + padTo(fmtDouble(shareA), 23) + padTo(fmtDouble(shareB), 23) +
             padTo(fmtDouble(d.mean), 23) +
             (d.significant ? padTo(fmtInterval(d.low, d.high), 46) + " *" : fmtInterval(d.low, d.high)));
    };
    for (int i = 0; i < kPocketCount; ++i) {
        // a.balls serves both sides and the difference, since the same balls flew under both
        // layouts.
        row(std::to_string(i), share(a.visits[i], a.balls), share(b.visits[i], b.balls),
            pairedDifference(run.pockets[i], a.balls));
    }
    row("none", share(a.noPocket, a.balls), share(b.noPocket, b.balls), pairedDifference(run.noPocket, a.balls));
    line("shares are visits per ball; none: balls that reached no pocket");
    line("diff: the mean over the balls of (under B - under A), with mean +- 1.96 sd / sqrt(balls)");
    line("*: the interval excludes zero; the difference is not the noise of this sample");
    line("");
    line("stuck      A " + std::to_string(a.stuck) + "   B " + std::to_string(b.stuck));
    line("frames     mean A " + fmtDouble(meanFrames(a)) + "   B " + fmtDouble(meanFrames(b)) + "   max A " +
         std::to_string(a.frameMax) + "   B " + std::to_string(b.frameMax));
    line("seconds    " + fmtDouble(run.seconds));
    line("balls/s    " + fmtDouble(ballsPerSecond(run)) + "   (each ball flown under both layouts)");
    return out;
}

nlohmann::ordered_json compareJson(const std::string& pathA, const std::string& pathB, uint64_t seed,
                                   const CompareRun& run) {
    using J = nlohmann::ordered_json;
    const StatsTotals& a = run.a.totals;
    const StatsTotals& b = run.b.totals;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i) {
        Interval ca = shareInterval(a.visits[i], a.visitSquares[i], a.balls);
        Interval cb = shareInterval(b.visits[i], b.visitSquares[i], b.balls);
        J p{{"count", a.visits[i]},
            {"share", share(a.visits[i], a.balls)},
            {"ci95", J::array({ca.low, ca.high})},
            {"interval", ca.method},
            {"count_b", b.visits[i]},
            {"share_b", share(b.visits[i], b.balls)},
            {"ci95_b", J::array({cb.low, cb.high})},
            {"interval_b", cb.method}};
        // Merges the diff keys into the pocket's own object. This interval comes from the per-ball
        // differences, not from ca and cb, so it can exclude zero even where those two overlap.
        p.update(differenceJson(pairedDifference(run.pockets[i], a.balls)));
        pockets.push_back(p);
    }
    J noPocketDiff = differenceJson(pairedDifference(run.noPocket, a.balls));
    // A's values keep the plain keys and B's take the suffix _b. no_pocket is a count of balls,
    // while no_pocket_diff is a difference per ball.
    return J{
        {"layout", pathA},
        {"layout_b", pathB},
        {"balls", a.balls},
        {"seed", seed},
        {"threads", run.threads},
        {"pockets", pockets},
        {"no_pocket", a.noPocket},
        {"no_pocket_b", b.noPocket},
        {"no_pocket_diff", noPocketDiff},
        {"stuck", a.stuck},
        {"stuck_b", b.stuck},
        {"frames", J{{"mean", meanFrames(a)}, {"max", a.frameMax}}},
        {"frames_b", J{{"mean", meanFrames(b)}, {"max", b.frameMax}}},
        {"seconds", run.seconds},
        {"balls_per_second", ballsPerSecond(run)},
    };
}

}  // namespace pel
