// The live mode's latency on layouts/classic.dat: from an edit offered to the worker to its
// figures published, with 20,000 balls, the measurement on one and on two threads (real time:
// the worker's own threads do the work). Then how long stopping takes with a run under way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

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

}  // namespace
}  // namespace pel

BENCHMARK_MAIN();
