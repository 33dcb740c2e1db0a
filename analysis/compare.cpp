// The paired comparison: the flights of a block under A, then the same balls under B, and the
// per-ball differences summed as integers.
#include "analysis/compare.h"

namespace pel {

CompareRun runCompare(const CompareRequest& req, const RunProgress& progress) {
    struct Worker {
        Flyer flyer;
        Tally a, b;
        PocketDifferences diff{};
        BallOutcome outA[kBallsPerBlock];
    };
    auto make = [&] { return Worker{Flyer{}, newTally(req.heatmap), newTally(req.heatmap), {}, {}}; };
    auto fly = [&](Worker& w, uint64_t first, uint64_t last) {
        for (uint64_t i = first; i < last; ++i) w.outA[i - first] = flyInto(w.a, w.flyer, req.a, req.seed, i);
        for (uint64_t i = first; i < last; ++i) {
            BallOutcome outB = flyInto(w.b, w.flyer, req.b, req.seed, i);
            addPairedVisits(w.diff, w.outA[i - first].visits, outB.visits);
        }
        return last - first;
    };
    WorkersRun<Worker> crew =
        runWorkers<Worker>(BlockPlan{req.balls, kBallsPerBlock, req.threads, req.cancel}, make, fly, progress);

    CompareRun run{};
    run.threads = crew.ran.threads;
    run.seconds = crew.ran.seconds;
    run.cancelled = crew.ran.cancelled;
    for (const Worker& w : crew.workers) {
        addTally(run.a, w.a);
        addTally(run.b, w.b);
        addDifferences(run.diff, w.diff);
    }
    sortStuckBalls(run.a);
    sortStuckBalls(run.b);
    return run;
}

}  // namespace pel
