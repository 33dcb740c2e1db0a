// A long run of random play through the real frame function: the game's invariants
// hold after every frame, and the frames allocate nothing on the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/game.h"
#include "core/random.h"
#include "support/counting_new.h"
#include "support/fake_kit.h"

namespace {
using pel::test::counting;
const auto& allocations = pel::test::newCalls;
}  // namespace

namespace pel {
namespace {

long soakFrames() {
    const char* env = std::getenv("PELMORA_SOAK_FRAMES");
    return env != nullptr ? std::atol(env) : 1000000;
}

// Random play: the pointer wanders over and beyond the board; clicks, right drags, Left Ctrl
// anchors, typed entries with Backspace, Delete and Enter, launches and removals.
void randomInput(test::FakeKit& kit, Rng& r) {
    if (r.random(3) == 0) {
        kit.mouseX += r.random(40) - 20;
        kit.mouseY += r.random(40) - 20;
        if (kit.mouseX < -60 || kit.mouseX > 700) kit.mouseX = r.random(640);
        if (kit.mouseY < -60 || kit.mouseY > 540) kit.mouseY = r.random(480);
    }
    auto toggle = [&](int chance, int& mask, int bit) {
        if (r.random(chance) == 0) mask ^= bit;
    };
    toggle(6, kit.buttons, 1);
    toggle(20, kit.buttons, 2);
    toggle(60, kit.buttons, 4);
    auto key = [&](int chance, int code) {
        if (r.random(chance) == 0) kit.keys[code] = kit.keys[code] ? 0 : 0x80;
    };
    key(15, kKeyLeftCtrl);
    key(30, kKeyEnter);
    key(40, kKeySpace);
    key(150, kKeyD);
    if (r.random(4) == 0) {
        static const int kTyped[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ',', ',', 8, 16, 13, 'a', 0x1F};
        int n = 1 + (r.random(6) == 0 ? 1 : 0);
        for (int i = 0; i < n; ++i) kit.type(kTyped[r.random(static_cast<int>(std::size(kTyped)) - 1)]);
    }
}

void expectInvariants(const Game& g, const int32_t (&lastTotals)[kPocketCount], long frame) {
    const EntryBuffer& e = g.entry;
    ASSERT_TRUE(e.length >= 0 && e.length <= 9) << "frame " << frame;
    ASSERT_EQ(e.active == 1, e.length >= 1) << "frame " << frame;
    if (e.length >= 1) {
        ASSERT_TRUE(e.text[0] >= '0' && e.text[0] <= '9') << "frame " << frame;
    }
    for (int i = 0; i < 10; ++i) {
        char c = e.text[i];
        if (i < e.length) {
            ASSERT_TRUE((c >= '0' && c <= '9') || c == ',') << "frame " << frame;
        } else {
            ASSERT_EQ(c, '\0') << "frame " << frame;
        }
    }
    for (const Nail& n : g.nails.slot) ASSERT_TRUE(n.active == 0 || n.active == 1) << "frame " << frame;
    ASSERT_EQ(g.shooter.moving == 0, g.ball.active == 1) << "frame " << frame;
    for (int i = 0; i < kPocketCount; ++i) ASSERT_GE(g.pockets.pocket[i].total, lastTotals[i]) << "frame " << frame;
    ASSERT_GE(g.shooter.x, 245.0) << "frame " << frame;
    ASSERT_LE(g.shooter.x, 395.0) << "frame " << frame;
}

TEST(Soak, RandomPlayKeepsTheInvariantsAndAllocatesNothing) {
    static Game game;
    static StepContext step;
    test::FakeKit kit;
    Rng draws(1);  // what the launches draw from
    GameArt art;
    ASSERT_TRUE(startGame(game, art, kit));
    Rng r(20261216);  // what the random play draws from
    // A start layout of staggered rows, so that balls have nails to bounce off from the start.
    for (int i = 0; i < 90; ++i) game.nails.slot[i] = {1, 60 + (i % 10) * 52 + ((i / 10) % 2) * 26, 90 + (i / 10) * 34};
    touchNails(game.nails);

    const long frames = soakFrames();
    int32_t totals[kPocketCount] = {};
    long launches = 0;
    long placed = 0;
    for (long f = 1; f <= frames; ++f) {
        randomInput(kit, r);
        kit.keys[kKeyEscape] = 0;  // Escape ends the run; it is the one input left out
        int wasActive = game.ball.active;
        counting = true;
        FrameResult result = runFrame(game, art, step, kit, draws);
        counting = false;
        ASSERT_EQ(result.end, FrameEnd::Running);
        if (wasActive == 0 && game.ball.active == 1) ++launches;
        expectInvariants(game, totals, f);
        for (int i = 0; i < kPocketCount; ++i) totals[i] = game.pockets.pocket[i].total;
        if (game.entry.active == 0 && f % 1000 == 0) {
            for (const Nail& n : game.nails.slot) placed += n.active;
        }
    }
    EXPECT_EQ(allocations.load(), 0) << "heap allocations during " << frames << " frames";
    EXPECT_GT(launches, 100);
    EXPECT_GT(placed, 0);
    std::printf("soak: %ld frames, %ld launches, %ld heap allocations, pocket totals %d %d %d %d %d %d\n", frames,
                launches, allocations.load(), totals[0], totals[1], totals[2], totals[3], totals[4], totals[5]);
}

}  // namespace
}  // namespace pel
