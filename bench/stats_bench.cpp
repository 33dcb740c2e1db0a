// Balls per second on the dense example board (layouts/classic.dat; the harder test lattice as
// the second argument): whole flights with the game's step, with the scan of every slot in every
// substep, and the floor, the bare gravity-and-move arithmetic for the same number of frames.
// Then, on every example board and the lattice, a whole one-thread stats run's stepped frame
// (per-ball set-up and launch frames included) against that floor, both timed in the same
// iteration, as a ratio, with the processor's counts of both where the kernel lets them be read.
// Then the stats
// engine itself, the game's whole frame per ball, on one and on two threads, and what keeping the
// nail grid costs per frame against building it again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "analysis/launch.h"
#include "analysis/stats.h"
#include "app/game.h"
#include "bench/frame_counters.h"
#include "board/layout_file.h"
#include "sim/nail_grid.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

constexpr uint64_t kSeed = 1;
constexpr uint64_t kFlights = 200;  // balls per iteration of the flight benchmarks

const char* const kBoards[] = {"layouts/classic.dat", "tests/data/lattice.dat", "layouts/default.dat",
                               "layouts/funnel.dat", "layouts/sparse.dat"};
constexpr int kBoardCount = 5;

NailTable board(int which) { return examples::layout(kBoards[which]); }

// The launches of a stats run, and how many frames each flight lasts.
struct Launches {
    std::vector<Game> games;
    std::vector<int64_t> frames;
};

const Launches& launches(int which) {
    static Launches cache[kBoardCount];
    Launches& l = cache[which];
    if (l.games.empty()) {
        NailTable t = board(which);
        Flyer flyer;
        for (uint64_t i = 0; i < kFlights; ++i) {
            Game g;
            launchPlayerBall(g, *flyer.step, t, kSeed, i);
            l.games.push_back(g);
            l.frames.push_back(flyBall(flyer, t, kSeed, i).frames);
        }
    }
    return l;
}

template <bool kLinear>
void flights(benchmark::State& state) {
    const Launches& l = launches(static_cast<int>(state.range(0)));
    static Game g;
    static StepContext step;
    for (auto _ : state) {
        for (const Game& start : l.games) {
            g = start;
            while (g.ball.active == 1) {
                if (kLinear) {
                    stepBallLinear(g.ball, g.nails, g.walls, g.pockets);
                } else {
                    stepBall(g.ball, g.nails, g.walls, g.pockets, step);
                }
                if (removeBall(g.ball, g.input.keys)) g.shooter.moving = 1;
                settlePockets(g.pockets);
            }
            benchmark::DoNotOptimize(g.pockets);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(l.games.size()));
    state.SetLabel(kBoards[state.range(0)]);
}

void BM_FlightsFastStep(benchmark::State& state) { flights<false>(state); }
void BM_FlightsLinearScan(benchmark::State& state) { flights<true>(state); }

// Gravity and motion alone, no collision of any kind, for as many frames as each flight took.
void BM_FlightsFloor(benchmark::State& state) {
    const Launches& l = launches(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (size_t i = 0; i < l.games.size(); ++i) {
            Ball b = l.games[i].ball;
            for (int64_t f = 0; f < l.frames[i]; ++f) {
                for (int s = 0; s < kSubsteps; ++s) substepMotion(b);
                benchmark::DoNotOptimize(b);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(l.games.size()));
    state.SetLabel(kBoards[state.range(0)]);
}

BENCHMARK(BM_FlightsFastStep)->DenseRange(0, 1);
BENCHMARK(BM_FlightsLinearScan)->DenseRange(0, 1);
BENCHMARK(BM_FlightsFloor)->DenseRange(0, 1);

// Gravity and motion alone for frames frames of a ball, 100 substeps each.
void floorFrames(Ball b, int64_t frames) {
    for (int64_t f = 0; f < frames; ++f) {
        for (int s = 0; s < kSubsteps; ++s) substepMotion(b);
        benchmark::DoNotOptimize(b);
    }
}

double cpuNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double wallNs() {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr uint64_t kStatsBalls = 2000;  // balls of the stats run timed per iteration

// The balls of a stats run of kStatsBalls as launched, and the frames each one flew, for the
// floor to move as many frames.
struct StatsBalls {
    std::vector<Ball> launched;
    std::vector<int64_t> frames;
    uint64_t frameSum = 0;
};

const StatsBalls& statsBalls(int which) {
    static StatsBalls cache[kBoardCount];
    StatsBalls& s = cache[which];
    if (s.launched.empty()) {
        StatsRequest req{};
        req.layout = board(which);
        req.balls = kStatsBalls;
        req.seed = kSeed;
        req.threads = 1;
        req.keepOutcomes = true;
        StatsRun run = runStats(req);
        for (size_t i = 0; i < run.outcomes.size(); ++i) {
            const Launched& l = run.launched[i];
            s.launched.push_back(Ball{1, l.x, launchLine().y, l.vx, l.vy});
            s.frames.push_back(run.outcomes[i].frames);
        }
        s.frameSum = run.tally.totals.frameSum;
    }
    return s;
}

// What a user of `pelmora-sim stats --threads 1` waits for, per stepped frame: the whole
// runStats of kStatsBalls balls (its worker thread, each ball's game started over the layout, the
// sweep to its phase and the launch frames, the flight through simulateFrame, the tally) against
// the floor for the same frames (the plain loop of substeps, one division after the other, as
// substepMotion is written). Both are timed alternately in each iteration so that both see the
// same machine, in the process's CPU time (the run flies on a thread of its own) so that a busy
// machine's other processes are not counted. Counters: nanoseconds per stepped frame of each,
// their ratio, and the ratio of the same two in wall-clock time (x_floor_wall), which a busy
// machine makes noisier. Where the processor's counters can be read, cycles, instructions and
// branch misses per frame of each as well (frame_cycles, floor_cycles, ...; x_floor_cycles), which
// the load does not move; where they cannot, the label says so.
void BM_StatsFrameOverFloor(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const StatsBalls& s = statsBalls(which);
    StatsRequest req{};
    req.layout = board(which);
    req.balls = kStatsBalls;
    req.seed = kSeed;
    req.threads = 1;
    double stepped = 0.0;
    double floor = 0.0;
    double steppedWall = 0.0;
    double floorWall = 0.0;
    uint64_t frames = 0;
    static const bench::FrameCounters counters;
    uint64_t steppedCounts[bench::FrameCounters::kEvents] = {};
    uint64_t floorCounts[bench::FrameCounters::kEvents] = {};
    for (auto _ : state) {
        double w0 = wallNs();
        double t0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        bench::FrameCounters::Reading c0 = counters.read();
        StatsRun run = runStats(req);
        bench::FrameCounters::Reading c1 = counters.read();
        double t1 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        double w1 = wallNs();
        for (size_t i = 0; i < s.launched.size(); ++i) floorFrames(s.launched[i], s.frames[i]);
        bench::FrameCounters::Reading c2 = counters.read();
        double t2 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        double w2 = wallNs();
        for (int e = 0; e < bench::FrameCounters::kEvents; ++e) {
            steppedCounts[e] += c1.count[e] - c0.count[e];
            floorCounts[e] += c2.count[e] - c1.count[e];
        }
        if (run.tally.totals.frameSum != s.frameSum) state.SkipWithError("the run's frames changed");
        stepped += t1 - t0;
        floor += t2 - t1;
        steppedWall += w1 - w0;
        floorWall += w2 - w1;
        frames += s.frameSum;
    }
    double frameNs = stepped / static_cast<double>(frames);
    double floorNs = floor / static_cast<double>(frames);
    state.counters["frame_ns"] = frameNs;
    state.counters["floor_ns"] = floorNs;
    state.counters["x_floor"] = frameNs / floorNs;
    state.counters["x_floor_wall"] = steppedWall / floorWall;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStatsBalls));
    if (counters.available()) {
        const char* const names[] = {"cycles", "instructions", "branch_misses"};
        auto perFrame = [frames](uint64_t n) { return static_cast<double>(n) / static_cast<double>(frames); };
        for (int e = 0; e < bench::FrameCounters::kEvents; ++e) {
            state.counters[std::string("frame_") + names[e]] = perFrame(steppedCounts[e]);
            state.counters[std::string("floor_") + names[e]] = perFrame(floorCounts[e]);
        }
        if (floorCounts[0] > 0) {
            state.counters["x_floor_cycles"] = perFrame(steppedCounts[0]) / perFrame(floorCounts[0]);
        }
        state.SetLabel(kBoards[which]);
    } else {
        state.SetLabel(std::string(kBoards[which]) + "; " + counters.why());
    }
}
BENCHMARK(BM_StatsFrameOverFloor)->DenseRange(0, kBoardCount - 1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The stats engine as pelmora-sim runs it: every frame through the game's simulateFrame. Wall
// clock, since what more threads buy is elapsed time.
void BM_StatsEngine(benchmark::State& state) {
    StatsRequest req{};
    req.layout = board(static_cast<int>(state.range(0)));
    req.balls = 20000;
    req.seed = kSeed;
    req.threads = static_cast<int>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(runStats(req).tally.totals);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(req.balls));
    state.SetLabel(std::string(kBoards[state.range(0)]) + ", threads " + std::to_string(req.threads));
}
BENCHMARK(BM_StatsEngine)->ArgsProduct({{0, 1}, {1, 2}})->UseRealTime()->Unit(benchmark::kMillisecond);

// Per frame the step compares the table with the one its grid was built for; building the grid
// again instead would cost this.
void BM_GridKeptByComparison(benchmark::State& state) {
    NailTable t = board(0);
    WallTable w = startWalls();
    static TableCache cache;
    for (auto _ : state) benchmark::DoNotOptimize(stepTablesFor(cache, t, w));
}
void BM_GridBuiltAgain(benchmark::State& state) {
    NailTable t = board(0);
    static NailGrid grid;
    for (auto _ : state) {
        buildNailGrid(t, grid);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_GridKeptByComparison);
BENCHMARK(BM_GridBuiltAgain);

}  // namespace
}  // namespace pel

BENCHMARK_MAIN();
