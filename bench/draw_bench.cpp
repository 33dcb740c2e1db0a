// The frame's drawing on the headless kit (SDL's software renderer) over the busiest board: 150
// nails, guide lines, the coordinate label and the typed echo, six counts, the ball and the
// shooter. Each iteration is one frame: clear, drawFrame, present (which flushes the renderer).
// Then the game's whole frame over the same board, input to present (no vsync on this kit), with
// a ball in flight through the full table: what a frame costs against the 16.7 ms of 60 Hz.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/game.h"
#include "core/random.h"
#include "platform/headless_kit.h"
#include "render/board_draw.h"

namespace {

void busyBoard(pel::Game& game, pel::GameArt& art, pel::HeadlessKit& kit) {
    pel::NailTable layout{};
    for (int i = 0; i < pel::kNailSlots; ++i) layout.slot[i] = pel::Nail{1, 40 + (i % 15) * 40, 60 + (i / 15) * 32};
    pel::startWithoutKit(game, layout);
    art.counterFont = pel::createCounterFont(kit.canvas());
    art.ball = kit.canvas().loadImage(PEL_ASSETS_DIR "/ball.png");
    game.ball = pel::Ball{1, 300.5, 250.5, 1.0, 2.0};
    art.shooter = kit.canvas().loadImage(PEL_ASSETS_DIR "/shooter.png");
    const pel::Nail& anchor = game.nails.slot[20];
    game.guide = pel::GuideAnchor{static_cast<double>(anchor.x), static_cast<double>(anchor.y), 1};
    game.input.mouse.x = anchor.x + 1;
    game.input.mouse.y = anchor.y;
    std::memcpy(game.entry.text, "123,45", 6);
    game.entry.length = 6;
    game.entry.active = 1;
    for (int i = 0; i < pel::kPocketCount; ++i) game.pockets.pocket[i].total = i * 37;
}

void frame(const pel::Game& game, const pel::GameArt& art, pel::HeadlessKit& kit) {
    kit.clearScreen();
    pel::drawFrame(game, art, kit.canvas());
    kit.present();
}

// Every text is already cached: the frame of almost every frame.
void BM_DrawFrameBusyBoard(benchmark::State& state) {
    pel::HeadlessKit kit;
    static pel::Game game;
    pel::GameArt art;
    busyBoard(game, art, kit);
    frame(game, art, kit);
    for (auto _ : state) frame(game, art, kit);
}
BENCHMARK(BM_DrawFrameBusyBoard)->Unit(benchmark::kMicrosecond);

// A count that changes every frame: one string rasterised and measured afresh each time, as in
// the frame in which a ball is counted.
void BM_DrawFrameNewCount(benchmark::State& state) {
    pel::HeadlessKit kit;
    static pel::Game game;
    pel::GameArt art;
    busyBoard(game, art, kit);
    for (auto _ : state) {
        ++game.pockets.pocket[0].total;
        frame(game, art, kit);
    }
}
BENCHMARK(BM_DrawFrameNewCount)->Unit(benchmark::kMicrosecond);

// runFrame as the window program runs it: pump, clear, sample, simulate (the editor's cull, the
// ball step through 150 nails), draw, present. A ball that leaves is launched again from where the
// first one started, so that every frame steps one.
void BM_WholeFrameFullTable(benchmark::State& state) {
    pel::HeadlessKit kit;
    static pel::Game game;
    static pel::StepContext step;
    pel::GameArt art;
    busyBoard(game, art, kit);
    game.entry = pel::EntryBuffer{};
    game.guide = pel::GuideAnchor{};
    const pel::Ball start = game.ball;
    pel::Rng rng(1);
    for (auto _ : state) {
        if (game.ball.active != 1) game.ball = start;
        benchmark::DoNotOptimize(pel::runFrame(game, art, step, kit, rng).end);
    }
}
BENCHMARK(BM_WholeFrameFullTable)->Unit(benchmark::kMicrosecond);

// What the kit costs with nothing drawn: clearing 640 x 480 and the flush.
void BM_ClearAndPresent(benchmark::State& state) {
    pel::HeadlessKit kit(false);
    for (auto _ : state) {
        kit.clearScreen();
        kit.present();
    }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
