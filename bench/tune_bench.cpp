// The tune search's cost: one whole search over each example layout towards a target a few
// points of share away from its own (two points from the outer pockets to the middle ones),
// and how it grows with the balls the search measures with. The held-out proof is not timed.
#include <benchmark/benchmark.h>

#include <string>

#include "analysis/tune.h"
#include "board/layout_file.h"

namespace {

struct Board {
    const char* name;
    pel::TuneTarget target;
};
const Board kBoards[] = {
    {"sparse", {true, {5.9, 10.9, 12.5, 14.1, 8.2, 9.3}, 0, false}},
    {"default", {true, {21, 17.6, 17.2, 17.8, 16, 10.4}, 0, false}},
    {"funnel", {true, {3.8, 13.9, 54.4, 13.4, 13.3, 0.8}, 0, false}},
    {"classic", {true, {0, 34.5, 26.6, 33.3, 5.7, 0}, 0, false}},
};

void searchBoard(benchmark::State& state) {
    const Board& b = kBoards[state.range(0)];
    pel::TuneRequest req{};
    std::string why;
    pel::loadNails(req.layout, (std::string(PELMORA_SOURCE_DIR) + "/layouts/" + b.name + ".dat").c_str(), why);
    pel::cullNails(req.layout);
    req.target = b.target;
    req.radius = 6;
    req.maxMoves = -1;
    req.balls = static_cast<uint64_t>(state.range(1));
    req.seed = 1;
    req.threads = 2;
    pel::TuneSearch s{};
    for (auto _ : state) s = pel::searchTune(req);
    state.SetLabel(b.name);
    state.counters["start"] = s.startDistance;
    state.counters["end"] = s.endDistance;
    state.counters["moves"] = static_cast<double>(s.moves.size());
    state.counters["flights"] = static_cast<double>(s.flights);
}
BENCHMARK(searchBoard)
    ->ArgsProduct({{0, 1, 2, 3}, {5000}})
    ->Args({0, 1250})
    ->Args({0, 2500})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
