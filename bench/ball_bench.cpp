// One frame of flight (stepBall: 100 substeps against the nails, the walls and the pockets)
// with the ball inside the dense 150-nail board (layouts/classic.dat), restarted from the same state every iteration.
#include <benchmark/benchmark.h>

#include "board/layout_file.h"
#include "sim/ball.h"
#include "sim/fast_step.h"
#include "sim/pockets.h"
#include "sim/walls.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

void BM_StepBallDenseBoard(benchmark::State& state) {
    const NailTable nails = examples::layout("layouts/classic.dat");
    const WallTable walls = startWalls();
    PocketTable pockets{};
    configurePockets(pockets);
    static StepContext step;
    // Among the columns, moving down and to the side: several nail contacts in the frame.
    const Ball start{1, 250.0, 200.0, 1.5, 3.0};
    for (auto _ : state) {
        Ball ball = start;
        stepBall(ball, nails, walls, pockets, step);
        benchmark::DoNotOptimize(ball);
    }
}
BENCHMARK(BM_StepBallDenseBoard);

}  // namespace
}  // namespace pel

BENCHMARK_MAIN();
