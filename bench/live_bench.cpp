// The live mode's latency on layouts/classic.dat: from an edit offered to the worker to its
// figures published, with 20,000 balls, the measurement on one and on two threads (real time:
// the worker's own threads do the work). Then how long stopping takes with a run under way. Then
// the exact figures: a first exact measurement against the exact figures after a one-nail edit
// (with the memory they keep), and an edit's sampled figures while an exact run is under way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "analysis/launch_set.h"
#include "live/exact.h"

#include "board/layout_file.h"
#include "live/worker.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

NailTable classic() { return examples::culledLayout("layouts/classic.dat"); }

void offerSurely(LiveWorker& w, const NailTable& t) {
    while (!w.offer(t)) std::this_thread::yield();
}

void waitFor(LiveWorker& w, const NailTable& t) {
    for (;;) {
        w.take();
        if (w.front().valid && sameTable(w.front().table, t)) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// An edit (a nail of the full board taken away) and back again: each iteration is one edit's
// new figures. Arguments: the threads, and
// 1 for the window's lowered priority.
void BM_EditToFigures(benchmark::State& state) {
    const NailTable a = classic();
    NailTable b = a;
    b.slot[75].active = 0;
    LiveWorker w(LiveSettings{20000, static_cast<int>(state.range(0)), false, state.range(1) != 0});
    offerSurely(w, a);
    waitFor(w, a);
    bool toB = true;
    const std::clock_t cpuBefore = std::clock();
    for (auto _ : state) {
        const NailTable& next = toB ? b : a;
        offerSurely(w, next);
        waitFor(w, next);
        toB = !toB;
    }
    // CPU time of the whole process (all the measurement's threads) per edit: on idle cores, the
    // latency is about this divided by the threads.
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EditToFigures)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// Stop with a run a little under way (about 50 ms in): the cancel and the join. Arguments: 1 for
// heat, 1 for a board whose balls stay in flight until the frame cap.
void BM_StopDuringARun(benchmark::State& state) {
    const NailTable a = state.range(1) != 0 ? examples::culledLayout("tests/data/check_trap.dat") : classic();
    for (auto _ : state) {
        state.PauseTiming();
        LiveWorker w(LiveSettings{20000, 2, state.range(0) != 0});
        offerSurely(w, a);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
        w.stop();
    }
}
BENCHMARK(BM_StopDuringARun)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// The process's resident memory now and at its peak, in MB (Linux).
void residentMb(double& now, double& peak) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        double kb = 0;
        if (key == "VmRSS:" && status >> kb) now = kb / 1024.0;
        if (key == "VmHWM:" && status >> kb) peak = kb / 1024.0;
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One exact measurement of the whole set, then one nail (the argument's slot) moved 3 px to the
// right and measured from it: the time of each, their ratio, the launches flown again, and the
// memory that the kept outcomes and reach hold. Real time on two background threads, as the
// window measures; one iteration, as each takes tens of seconds.
void BM_ExactAfterOneNail(benchmark::State& state) {
    const NailTable a = classic();
    NailTable b = a;
    b.slot[state.range(0)].x += 3;
    const LaunchSet& set = completeLaunches();
    for (auto _ : state) {
        ExactBase base;
        LiveFigures figures;
        auto t0 = std::chrono::steady_clock::now();
        const ExactRun first = measureExact(ExactRequest{&set, a, 2}, base, figures);
        const double firstSeconds = seconds(t0);
        t0 = std::chrono::steady_clock::now();
        const ExactRun after = measureExact(ExactRequest{&set, b, 2}, base, figures);
        const double afterSeconds = seconds(t0);
        double now = 0;
        double peak = 0;
        residentMb(now, peak);
        state.counters["first_s"] = firstSeconds;
        state.counters["after_s"] = afterSeconds;
        state.counters["after_over_first"] = afterSeconds / firstSeconds;
        state.counters["flown_share"] = static_cast<double>(after.flights) / static_cast<double>(first.flights);
        state.counters["rss_mb"] = now;
        state.counters["peak_mb"] = peak;
    }
}
BENCHMARK(BM_ExactAfterOneNail)->Arg(99)->Arg(147)->Arg(12)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// An edit while the exact figures of the layout before are being flown (the complete set built,
// the flights well under way): the time to its sampled figures.
void BM_EditDuringExact(benchmark::State& state) {
    const NailTable a = classic();
    NailTable b = a;
    b.slot[75].active = 0;
    completeLaunches();
    LiveSettings settings{20000, 2, false};
    settings.exact = true;
    LiveWorker w(settings);
    bool toB = true;
    offerSurely(w, a);
    waitFor(w, a);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(8));
        const NailTable& next = toB ? b : a;
        state.ResumeTiming();
        offerSurely(w, next);
        waitFor(w, next);
        toB = !toB;
    }
}
BENCHMARK(BM_EditDuringExact)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
}  // namespace pel

BENCHMARK_MAIN();
