// Each worker sums its own balls; the sums are integers, so the order in which the workers'
// parts are added at the end changes nothing.
#include "analysis/stats.h"

#include <algorithm>

#include "analysis/phases.h"

namespace pel {

StatsRun runStats(const StatsRequest& req, const RunProgress& progress) {
    struct Worker {
        Flyer flyer;
        Tally tally;
        std::vector<StatsTotals> phases;
    };
    const size_t bins = static_cast<size_t>(std::max(0, req.phaseBins));
    auto make = [&] { return Worker{Flyer{}, newTally(req.heatmap), std::vector<StatsTotals>(bins, StatsTotals{})}; };
    auto fly = [&](Worker& w, uint64_t first, uint64_t last) {
        for (uint64_t i = first; i < last; ++i) {
            BallOutcome b = flyInto(w.tally, w.flyer, req.layout, req.seed, i, req.frameCap);
            if (bins > 0) addBall(w.phases[static_cast<size_t>(phaseBin(b.launchX, req.phaseBins))], b);
        }
        return last - first;
    };
    WorkersRun<Worker> crew =
        runWorkers<Worker>(BlockPlan{req.balls, kBallsPerBlock, req.threads, req.cancel}, make, fly, progress);

    StatsRun run{};
    run.threads = crew.ran.threads;
    run.seconds = crew.ran.seconds;
    run.cancelled = crew.ran.cancelled;
    run.phases.assign(bins, StatsTotals{});
    for (const Worker& w : crew.workers) {
        addTally(run.tally, w.tally);
        for (size_t b = 0; b < bins; ++b) addTotals(run.phases[b], w.phases[b]);
    }
    sortStuckBalls(run.tally);
    return run;
}

}  // namespace pel
