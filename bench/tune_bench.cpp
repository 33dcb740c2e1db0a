// The tune search's cost: one whole search over each example layout towards a target that it
// can reach, with the default budget and the exact confirmations on the complete set, and how
// the cost grows with the balls the search starts with. The proof is not timed. The distances
// are exact (start and end); stop is the TuneStop value.
//
// Each target is the shares of a hidden layout: three of the nails that sensitivity ranks
// highest on the example, moved by a few pixels within tune's rules (radius 6, no new close
// pair, no stuck ball), measured over 400,000 balls of seed 20261216 and rounded to 0.1.
// scripts/tune_targets.py makes them:
//   sparse   28 +6,+0  30 -6,+0  29 +0,+6   (its lowest row)
//   default  70 +3,+0  69 -3,+0  66 +3,+0
//   funnel  126 -3,+0 125 +3,+0 124 +0,-3   (the nails under the mouth)
//   classic 147 +3,+0 141 +3,+0 146 +2,+0   (the lowest nails of the middle columns)
#include <benchmark/benchmark.h>

#include <string>

#include "analysis/tune.h"
#include "board/layout_file.h"
#include "tests/support/example_layouts.h"

namespace {

struct Board {
    const char* name;
    pel::TuneTarget target;
    uint64_t balls;  // the search's balls as measured in docs/measurements.md
};
const Board kBoards[] = {
    {"sparse", {true, {7.8, 10.7, 7.5, 11, 8.4, 12.2}, 0, false}, 30000},
    {"default", {true, {20.6, 20.8, 16.3, 14.7, 15.4, 12.2}, 0, false}, 10000},
    {"funnel", {true, {5.4, 18.8, 48.8, 11.7, 14.6, 0.6}, 0, false}, 10000},
    {"classic", {true, {0, 34.9, 26.2, 26.4, 12.5, 0}, 0, false}, 10000},
};

// range(0): the board; range(1): the search's balls, 0 for the board's own.
void searchBoard(benchmark::State& state) {
    const Board& b = kBoards[state.range(0)];
    pel::TuneRequest req{};
    req.layout = pel::examples::culledLayout(std::string("layouts/") + b.name + ".dat");
    req.target = b.target;
    req.radius = 6;
    req.maxMoves = -1;
    req.balls = state.range(1) > 0 ? static_cast<uint64_t>(state.range(1)) : b.balls;
    req.seed = 1;
    req.threads = 2;
    pel::TuneSearch s{};
    for (auto _ : state) s = pel::searchTune(req);
    state.SetLabel(b.name);
    state.counters["balls"] = static_cast<double>(req.balls);
    state.counters["start"] = s.startDistance;
    state.counters["end"] = s.endDistance;
    state.counters["moves"] = static_cast<double>(s.moves.size());
    state.counters["flights"] = static_cast<double>(s.flights);
    state.counters["confirm_flights"] = static_cast<double>(s.confirmFlights);
    state.counters["confirm_s"] = s.confirmSeconds;
    state.counters["confirmations"] = static_cast<double>(s.confirmations);
    state.counters["refused_batches"] = static_cast<double>(s.refusedBatches);
    state.counters["balls_end"] = static_cast<double>(s.balls);
    state.counters["stop"] = static_cast<double>(s.stop);
}
BENCHMARK(searchBoard)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->Args({0, 10000})
    ->Args({0, 20000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
