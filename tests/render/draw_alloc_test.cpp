// A frame's drawing on the headless kit allocates nothing once its texts are cached: neither the
// game's code (operator new) nor anything below it (malloc, calloc and realloc of the whole
// process, SDL and the font libraries included). The C allocator is counted only where no
// sanitizer has replaced it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/game.h"
#include "platform/headless_kit.h"
#include "render/board_draw.h"
#include "support/counting_new.h"

namespace {
using pel::test::counting;
const auto& news = pel::test::newCalls;
std::atomic<long> mallocs{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMallocCounted = false;
#else
constexpr bool kMallocCounted = true;
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif

namespace pel {
namespace {

// Everything a frame can draw at once: 150 nails, guide lines, the label and the echo, six
// counts, the ball in flight and the shooter.
TEST(DrawAllocations, SteadyFramesAllocateNothing) {
    HeadlessKit kit;
    ASSERT_TRUE(kit.ok()) << kit.error();
    static Game game;
    NailTable layout{};
    for (int i = 0; i < kNailSlots; ++i) layout.slot[i] = Nail{1, 40 + (i % 15) * 40, 60 + (i / 15) * 32};
    startWithoutKit(game, layout);
    GameArt art;
    art.counterFont = createCounterFont(kit.canvas());
    ASSERT_GE(art.counterFont, 0);
    art.ball = kit.canvas().loadImage(PEL_ASSETS_DIR "/ball.png");
    game.ball = Ball{1, 300.5, 250.5, 1.0, 2.0};
    art.shooter = kit.canvas().loadImage(PEL_ASSETS_DIR "/shooter.png");
    const Nail& anchor = game.nails.slot[20];
    game.guide = GuideAnchor{static_cast<double>(anchor.x), static_cast<double>(anchor.y), 1};
    game.input.mouse.x = anchor.x + 1;
    game.input.mouse.y = anchor.y;
    std::memcpy(game.entry.text, "123,45", 6);
    game.entry.length = 6;
    game.entry.active = 1;
    for (int i = 0; i < kPocketCount; ++i) game.pockets.pocket[i].total = i * 37;

    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            kit.clearScreen();
            drawFrame(game, art, kit.canvas());
            kit.present();
        }
    };
    frames(2);  // the first frames rasterise and measure the texts
    const int renders = kit.textRenders();
    counting = true;
    frames(100);
    counting = false;
    EXPECT_EQ(kit.textRenders(), renders) << "unchanged text was rasterised again";
    EXPECT_EQ(news.load(), 0) << "operator new calls in 100 frames";
    if (kMallocCounted) {
        EXPECT_EQ(mallocs.load(), 0) << "C allocations in 100 frames";
    }
}

}  // namespace
}  // namespace pel
