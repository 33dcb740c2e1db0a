// The exact engine's costs as ratios measured in one run, on one thread: an exact run's stepped
// frame against a sampled run's of as many flights (the two fly different launches, so the
// figure is per frame); an exact comparison of classic against itself with one nail of the middle
// moved 3 px, against one exact run; and an exact sensitivity against the (nails + 1) exact runs
// that flying every launch for every nail would take. The exact runs cover a part of the sweep
// (ten phases on both sides of its centre, about 135,000 launches) so that an iteration stays
// short; the per-frame figures do not depend on which part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "analysis/compare.h"
#include "analysis/sensitivity.h"
#include "analysis/stats.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

const char* const kBoards[] = {"layouts/classic.dat", "tests/data/lattice.dat", "layouts/default.dat",
                               "layouts/funnel.dat", "layouts/sparse.dat"};
constexpr int kBoardCount = 5;

NailTable board(int which) { return examples::culledLayout(kBoards[which]); }

const LaunchSet& part() {
    static const LaunchSet set = completeLaunches(176, 185);
    return set;
}

double seconds(const std::chrono::steady_clock::time_point& from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_ExactFrameOverSampled(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    StatsRequest req{};
    req.layout = board(which);
    req.threads = 1;
    double exactS = 0, sampledS = 0;
    uint64_t exactFrames = 0, sampledFrames = 0;
    for (auto _ : state) {
        req.launches = &part();
        auto t0 = std::chrono::steady_clock::now();
        StatsRun e = runStats(req);
        exactS += seconds(t0);
        exactFrames += e.tally.totals.frameSum;  // weighted: per flight below
        req.launches = nullptr;
        req.balls = part().size();
        req.seed = 1;
        auto t1 = std::chrono::steady_clock::now();
        StatsRun s = runStats(req);
        sampledS += seconds(t1);
        sampledFrames += s.tally.totals.frameSum;
    }
    // The exact totals weigh each flight by its draws: count its own frames once.
    StatsRequest once = req;
    once.launches = &part();
    once.keepOutcomes = true;
    StatsRun flights = runStats(once);
    uint64_t frames = 0;
    for (const LaunchRecord& o : flights.outcomes) frames += static_cast<uint64_t>(o.frames);
    exactFrames = frames * static_cast<uint64_t>(state.iterations());
    const double exactNs = exactS * 1e9 / static_cast<double>(exactFrames);
    const double sampledNs = sampledS * 1e9 / static_cast<double>(sampledFrames);
    state.counters["exact_frame_ns"] = exactNs;
    state.counters["sampled_frame_ns"] = sampledNs;
    state.counters["x_sampled"] = exactNs / sampledNs;
    state.SetLabel(kBoards[which]);
}
BENCHMARK(BM_ExactFrameOverSampled)->DenseRange(0, kBoardCount - 1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ExactCompareOverOneRun(benchmark::State& state) {
    CompareRequest req{};
    req.a = board(0);
    req.b = req.a;
    int middle = -1;
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& n = req.a.slot[s];
        if (n.active == 1 && n.x > 290 && n.x < 350 && n.y > 200 && n.y < 280) middle = s;
    }
    const Nail m = req.a.slot[middle];
    setNail(req.b, middle, Nail{1, m.x + 3, m.y});
    req.threads = 1;
    req.launches = &part();
    StatsRequest one{};
    one.layout = req.a;
    one.threads = 1;
    one.launches = &part();
    double compareS = 0, runS = 0;
    uint64_t flownB = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CompareRun c = runCompare(req);
        compareS += seconds(t0);
        flownB = c.flownB;
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runStats(one).tally.totals);
        runS += seconds(t1);
    }
    state.counters["x_one_run"] = compareS / runS;
    state.counters["b_share_flown"] = static_cast<double>(flownB) / static_cast<double>(part().size());
    state.SetLabel("classic, slot " + std::to_string(middle) + " moved 3 px");
}
BENCHMARK(BM_ExactCompareOverOneRun)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ExactSensitivityOverEveryRun(benchmark::State& state) {
    SensitivityRequest req{};
    req.layout = board(static_cast<int>(state.range(0)));
    req.threads = 1;
    req.launches = &part();
    StatsRequest one{};
    one.layout = req.layout;
    one.threads = 1;
    one.launches = &part();
    int nails = 0;
    for (const Nail& n : req.layout.slot) nails += n.active == 1 ? 1 : 0;
    double sensitivityS = 0, runS = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runSensitivity(req).flights);
        sensitivityS += seconds(t0);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runStats(one).tally.totals);
        runS += seconds(t1);
    }
    state.counters["x_every_run"] = sensitivityS / (runS * (nails + 1));
    state.counters["x_one_run"] = sensitivityS / runS;
    state.SetLabel(std::string(kBoards[state.range(0)]) + ", " + std::to_string(nails) + " nails");
}
BENCHMARK(BM_ExactSensitivityOverEveryRun)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pel

BENCHMARK_MAIN();
