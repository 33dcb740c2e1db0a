// The frame's pictures, drawn by the game's own drawing functions on the headless kit and read
// back: nails and walls at alpha 150, the pocket counts, the guide lines and their truncated end
// points, the coordinate label and the typed echo, and the placement and order of the sprites.
// Text and images are compared with the same text or image drawn on the canvas itself at the
// place where it belongs, so the tests do not depend on the typeface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/game.h"
#include "board/mirror.h"
#include "core/random.h"
#include "platform/headless_kit.h"
#include "render/board_draw.h"
#include "render/edit_draw.h"

namespace pel {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey150 = 0x969696;
constexpr int kBallSize = 41;  // assets/ball.png is 41 x 41
constexpr int kShooterW = 40;  // assets/shooter.png is 40 x 24
constexpr int kShooterH = 24;

// One channel of white at alpha 150 blended over a channel value below it, rounded.
constexpr int blend150(int below) { return (255 * 150 + below * (255 - 150) + 127) / 255; }
constexpr uint32_t kNailOverRed = static_cast<uint32_t>(blend150(255) << 16 | blend150(0) << 8 | blend150(0));
static_assert(kNailOverRed == 0xFF9696);

struct Rect {
    int x1, y1, x2, y2;  // x1 <= x < x2, y1 <= y < y2
};

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kit.ok()) << kit.error();
        startWithoutKit(game, NailTable{});
        art.counterFont = createCounterFont(canvas);
        ASSERT_GE(art.counterFont, 0) << "no counter font";
    }

    void frame() {
        kit.clearScreen();
        drawFrame(game, art, canvas);
    }
    void nail(int slot, int32_t active, int32_t x, int32_t y) { setNail(game.nails, slot, Nail{active, x, y}); }

    std::vector<uint32_t> grab(Rect r) const {
        std::vector<uint32_t> out;
        for (int y = r.y1; y < r.y2; ++y)
            for (int x = r.x1; x < r.x2; ++x) out.push_back(kit.pixel(x, y));
        return out;
    }
    int lit(Rect r) const {
        int n = 0;
        for (uint32_t p : grab(r)) n += p != kBlack ? 1 : 0;
        return n;
    }
    // The smallest rectangle holding every non-black pixel of r; empty (x2 <= x1) when none.
    Rect litBounds(Rect r) const {
        Rect b{r.x2, r.y2, r.x1, r.y1};
        for (int y = r.y1; y < r.y2; ++y)
            for (int x = r.x1; x < r.x2; ++x) {
                if (kit.pixel(x, y) == kBlack) continue;
                b = Rect{std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x + 1), std::max(b.y2, y + 1)};
            }
        return b;
    }
    // Region r of a blank frame on which draw() alone has drawn, by the kit itself.
    template <class Draw>
    std::vector<uint32_t> reference(Rect r, Draw draw) {
        kit.clearScreen();
        draw();
        return grab(r);
    }

    HeadlessKit kit;
    Canvas& canvas = kit.canvas();
    Game game{};
    GameArt art;
};

TEST_F(Render, NailsShowGrey150OnlyWhenActiveIsOne) {
    struct Case {
        int32_t active;
        bool drawn;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (int i = 0; i < 4; ++i) nail(i, cases[i].active, 100 + 40 * i, 100);
    frame();
    for (int i = 0; i < 4; ++i) {
        const int x = 100 + 40 * i;
        EXPECT_EQ(kit.pixel(x, 100), cases[i].drawn ? kGrey150 : kBlack) << "active " << cases[i].active;
        EXPECT_EQ(lit({x - 3, 97, x + 4, 104}), cases[i].drawn ? 21 : 0) << "active " << cases[i].active;
    }
}

TEST_F(Render, WallsCoverFourColumnsFromRow432Down) {
    frame();
    const int xs[kWallCount] = {177, 225, 273, 321, 369, 417, 465};
    for (int x : xs) {
        for (int y = 432; y < 480; ++y) {
            for (int c = x - 2; c <= x + 1; ++c) ASSERT_EQ(kit.pixel(c, y), kGrey150) << c << "," << y;
            ASSERT_EQ(kit.pixel(x - 3, y), kBlack) << x - 3 << "," << y;
            ASSERT_EQ(kit.pixel(x + 2, y), kBlack) << x + 2 << "," << y;
        }
        for (int c = x - 3; c <= x + 2; ++c) EXPECT_EQ(kit.pixel(c, 431), kBlack) << c << ",431";
    }
}

TEST_F(Render, NailOnAGuideLineLetsTheLineShowThrough) {
    nail(0, 1, 320, 240);
    game.guide = GuideAnchor{320.0, 240.0, 1};
    frame();
    EXPECT_EQ(kit.pixel(320, 240), kNailOverRed);  // four lines cross here
    EXPECT_EQ(kit.pixel(322, 240), kNailOverRed);  // disc edge on the horizontal line
    EXPECT_EQ(kit.pixel(320, 238), kNailOverRed);  // and on the vertical one
    EXPECT_EQ(kit.pixel(321, 241), kNailOverRed);  // and on the falling diagonal
    EXPECT_EQ(kit.pixel(322, 241), kGrey150);      // disc pixel off every line
    EXPECT_EQ(kit.pixel(330, 240), kRed);          // the line beyond the nail, opaque
}

// Only with guideMode exactly 1. The diagonal ends are sums in doubles truncated toward zero:
// for the anchor (565.3, 100.2) the rising diagonal runs from (0, 665) to (1130, -465), on
// x + y = 665; floored ends (-1, 665) would put it on x + y = 664 and rounded ones (0, 666) on 666.
TEST_F(Render, GuideLinesThroughTheAnchorOnlyInGuideMode) {
    struct Case {
        double ax, ay;
        int32_t mode;
    } cases[] = {{320, 240, 1}, {565, 100, 1}, {565.3, 100.2, 1}, {320, 240, 0}, {320, 240, 2}};
    auto underWall = [&](int x, int y) {
        if (y < 432) return false;
        for (const Wall& w : game.walls.wall)
            if (x >= static_cast<int>(w.x) - 2 && x <= static_cast<int>(w.x) + 1) return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchor " << c.ax << "," << c.ay << " mode " << c.mode);
        game.guide = GuideAnchor{c.ax, c.ay, c.mode};
        frame();
        const int ix = static_cast<int>(c.ax);
        const int iy = static_cast<int>(c.ay);
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Horizontal, vertical, falling (y - x = iy - ix), rising (x + y = ix + iy).
                const bool onLine = c.mode == 1 && (y == iy || x == ix || y - x == iy - ix || x + y == ix + iy);
                const uint32_t p = kit.pixel(x, y);
                const bool ok = onLine ? p == (underWall(x, y) ? kNailOverRed : kRed) : p != kRed && p != kNailOverRed;
                if (!ok && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << (onLine ? " not on" : " on") << " a guide line";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Render, CountsCentredAbovePocketsFromTheFirstFrame) {
    const int xs[kPocketCount] = {200, 248, 296, 344, 392, 440};
    const FontHandle f = art.counterFont;
    const int s = canvas.fontSize(f);
    ASSERT_EQ(s, 25);
    // The counts are exactly the texts drawn by the kit at (x - w/2, 490 - 90 - s/2).
    ASSERT_EQ(490 - 90 - s / 2, 388);
    const Rect strip{0, 370, 640, 432};
    auto expectCounts = [&](const char* const(&texts)[kPocketCount]) {
        frame();
        std::vector<uint32_t> drawn = grab(strip);
        std::vector<uint32_t> want = reference(strip, [&] {
            for (int i = 0; i < kPocketCount; ++i) {
                const int w = canvas.stringWidth(texts[i], static_cast<int>(std::strlen(texts[i])), f);
                canvas.drawTextWithFont(xs[i] - w / 2, 388, texts[i], kWhite, f);
            }
        });
        EXPECT_EQ(drawn, want) << "counts " << texts[0] << " " << texts[1] << " " << texts[2] << " " << texts[3] << " "
                               << texts[4] << " " << texts[5];
    };
    const char* const zeros[kPocketCount] = {"0", "0", "0", "0", "0", "0"};
    expectCounts(zeros);
    frame();
    for (int x : xs) EXPECT_GT(lit({x - 12, 388, x + 12, 414}), 20) << "no 0 above pocket at " << x;

    // Larger counts grow to both sides; the enabled flag is not consulted; records 6..9 are
    // never drawn.
    const int32_t totals[kPocketCount] = {10, 7, 123, 10, 7, 4567};
    for (int i = 0; i < kPocketCount; ++i) game.pockets.pocket[i].total = totals[i];
    game.pockets.pocket[3].enabled = 0;
    game.pockets.pocket[7] = Pocket{1, 560.0, 490.0, 0, 0, 5};
    const char* const texts[kPocketCount] = {"10", "7", "123", "10", "7", "4567"};
    expectCounts(texts);
    frame();
    EXPECT_EQ(lit({500, 0, 640, 432}), 0);
    for (int i : {0, 3}) {
        const Rect b = litBounds({xs[i] - 20, 370, xs[i] + 20, 432});
        ASSERT_GT(b.x2, b.x1);
        EXPECT_NEAR((b.x1 + b.x2) / 2.0, xs[i], 1.5) << "\"10\" over pocket " << i << " spans " << b.x1 << ".." << b.x2;
        EXPECT_GE(b.y1, 388);
        EXPECT_LE(b.y2, 388 + s + 1);
    }
}

TEST_F(Render, LabelShowsTheFirstNailWithinFourPixels) {
    struct Case {
        const char* what;
        Nail first, second;
        int mx, my;
        const char* label;  // nullptr: no label
    } cases[] = {
        {"own coordinates, not the mouse's", {1, 300, 200}, {0, 0, 0}, 302, 201, "[300,200]"},
        {"4 straight across (16)", {1, 300, 200}, {0, 0, 0}, 304, 200, "[300,200]"},
        {"4 straight up (16)", {1, 300, 200}, {0, 0, 0}, 300, 196, "[300,200]"},
        {"3 across 3 down (18)", {1, 300, 200}, {0, 0, 0}, 303, 203, nullptr},
        {"2 across 3 down (13)", {1, 300, 200}, {0, 0, 0}, 302, 203, "[300,200]"},
        {"5 across (25)", {1, 300, 200}, {0, 0, 0}, 305, 200, nullptr},
        {"first slot wins", {1, 300, 200}, {1, 302, 200}, 301, 200, "[300,200]"},
        {"first slot wins, either way", {1, 302, 200}, {1, 300, 200}, 301, 200, "[302,200]"},
        {"active 2 is no nail", {2, 300, 200}, {1, 302, 200}, 301, 200, "[302,200]"},
        {"negative coordinates", {1, -3, 7}, {0, 0, 0}, -1, 7, "[-3,7]"},
    };
    const Rect area{0, 0, 200, 40};
    for (const Case& c : cases) {
        game.nails = NailTable{};
        game.nails.slot[0] = c.first;
        game.nails.slot[1] = c.second;
        game.input.mouse.x = c.mx;
        game.input.mouse.y = c.my;
        frame();
        std::vector<uint32_t> drawn = grab(area);
        std::vector<uint32_t> want = reference(area, [&] {
            if (c.label != nullptr) canvas.drawText(0, 0, c.label, kWhite);
        });
        EXPECT_EQ(drawn, want) << c.what << ": expected " << (c.label != nullptr ? c.label : "no label");
    }
}

// With --edit: the label gives the gap to the nearest nail; the mirror line and the move's ghost
// (and its image's) are drawn only while they are on; without --edit nothing of it shows.
TEST_F(Render, EditingMarksAndTheLabelWithTheGap) {
    nail(0, 1, 300, 200);
    nail(1, 1, 340, 200);  // 40 px: too close for a ball
    nail(2, 1, 300, 260);
    game.input.mouse.x = 301;
    game.input.mouse.y = 200;
    // The coordinates as the plain label has them; the gap on its own line, clear of the rows
    // the shooter and the typed entry take at the top.
    const Rect label{0, 0, 400, 50};
    EditSession edit;
    startEditing(edit, game.nails);
    kit.clearScreen();
    drawFrame(game, art, canvas, &edit);
    std::vector<uint32_t> drawn = grab(label);
    EXPECT_EQ(drawn, reference(label, [&] {
                  canvas.drawText(0, 0, "[300,200]", kWhite);
                  canvas.drawText(0, 32, "40.0 px to [340,200]: no ball passes", kWhite);
              }));
    char text[96];
    setNail(game.nails, 1, Nail{1, 346, 200});
    gapLabel(game.nails, 0, text, sizeof text);
    EXPECT_STREQ(text, "[300,200] 46.0 px to [346,200]: a ball passes");
    NailTable alone{};
    alone.slot[5] = Nail{1, 9, 9};
    gapLabel(alone, 5, text, sizeof text);
    EXPECT_STREQ(text, "[9,9] no other nail");
    EXPECT_LT(gapLabel(game.nails, 0, text, 12), 12) << "a short buffer cuts the label";

    const Rect line{kMirrorAxis, 100, kMirrorAxis + 1, 110};
    EXPECT_EQ(lit(line), 0);
    edit.mirror = true;
    edit.carried = 2;  // the middle button holds the nail at 300,260 and its image at 340,200
    edit.carriedImage = 1;
    game.input.mouse.x = 200;
    game.input.mouse.y = 100;
    kit.clearScreen();
    drawFrame(game, art, canvas, &edit);
    EXPECT_EQ(kit.pixel(kMirrorAxis, 105), kMirrorLineColour);
    EXPECT_EQ(kit.pixel(200 + kGhostRadius, 100), kGhostColour);
    EXPECT_EQ(kit.pixel(440 + kGhostRadius, 100), kGhostColour) << "the image's ghost";
    EXPECT_EQ(kit.pixel(200, 100), kBlack) << "a ring, not a disc";
    game.input.mouse.x = -10;  // off the board: the drop would be refused, so no ghost
    kit.clearScreen();
    drawFrame(game, art, canvas, &edit);
    EXPECT_EQ(lit(Rect{0, 90, 20, 110}), 0);
    // Without --edit the same state draws the plain frame.
    frame();
    EXPECT_EQ(lit(line), 0);
}

TEST_F(Render, TypedEchoUnderTheLabelOnlyWhileTheEntryIsActive) {
    nail(0, 1, 300, 200);
    struct Case {
        bool overNail;
        int32_t active;
        bool echo;
    } cases[] = {{false, 1, true}, {true, 1, true}, {false, 0, false}, {true, 0, false}, {false, 2, false}};
    const Rect area{0, 0, 200, 40};
    for (const Case& c : cases) {
        game.input.mouse.x = c.overNail ? 301 : 10;
        game.input.mouse.y = c.overNail ? 201 : 300;
        game.entry = EntryBuffer{};
        std::memcpy(game.entry.text, "12,34", 5);
        game.entry.length = 5;
        game.entry.active = c.active;
        frame();
        std::vector<uint32_t> drawn = grab(area);
        std::vector<uint32_t> want = reference(area, [&] {
            if (c.overNail) canvas.drawText(0, 0, "[300,200]", kWhite);
            if (c.echo) canvas.drawText(0, 15, "12,34", kWhite);
        });
        EXPECT_EQ(drawn, want) << "label " << c.overNail << " entry active " << c.active;
        if (c.echo) {
            EXPECT_GT(lit({0, 17, 200, 32}), 0);
        }
    }
}

class Sprites : public Render {
protected:
    void SetUp() override {
        Render::SetUp();
        ball = canvas.loadImage(PEL_ASSETS_DIR "/ball.png");
        shooter = canvas.loadImage(PEL_ASSETS_DIR "/shooter.png");
        ASSERT_GE(ball, 0);
        ASSERT_GE(shooter, 0);
        int w = 0;
        int h = 0;
        ASSERT_TRUE(canvas.imageSize(ball, w, h));
        ASSERT_EQ(w * 1000 + h, kBallSize * 1000 + kBallSize);
        ASSERT_TRUE(canvas.imageSize(shooter, w, h));
        ASSERT_EQ(w * 1000 + h, kShooterW * 1000 + kShooterH);
        art.ball = ball;
        art.shooter = shooter;
    }
    void drawBall(double x, double y) {
        canvas.drawImage(static_cast<int>(x) - kBallSize / 2, static_cast<int>(y) - kBallSize / 2, ball, true);
    }
    void drawShooter(double x, double y) {
        canvas.drawImage(static_cast<int>(x) - kShooterW / 2, static_cast<int>(y) - 20 - kShooterH / 2, shooter, true);
    }
    ImageHandle ball = -1;
    ImageHandle shooter = -1;
    // What the frame function runs with: the ball step's context and the launches' draws.
    std::unique_ptr<StepContext> step = std::make_unique<StepContext>();
    Rng rng{1};
};

// Centres truncated toward zero, halves by integer division, the shooter 20 px higher.
TEST_F(Sprites, CentredOnTruncatedPositions) {
    struct Case {
        double bx, by, sx, sy;
    } cases[] = {
        {200.9, 300.9, 320.0, 40.0},
        {-10.6, 300.2, 245.99, 40.0},  // trunc(-10.6) = -10: the left edge at -30, not -31
        {630.5, -5.5, 394.7, 40.0},
    };
    const Rect all{0, 0, 640, 380};
    for (const Case& c : cases) {
        game.ball = Ball{1, c.bx, c.by, 0.0, 0.0};
        game.shooter.x = c.sx;
        game.shooter.y = c.sy;
        frame();
        std::vector<uint32_t> drawn = grab(all);
        std::vector<uint32_t> want = reference(all, [&] {
            drawBall(c.bx, c.by);
            drawShooter(c.sx, c.sy);
        });
        EXPECT_EQ(drawn, want) << "ball " << c.bx << "," << c.by << " shooter " << c.sx << "," << c.sy;
    }
    // With no ball in flight only the shooter is drawn.
    game.ball.active = 0;
    frame();
    EXPECT_EQ(grab(all), reference(all, [&] { drawShooter(394.7, 40.0); }));
}

// Through the whole frame function: the frame of a launch shows the ball at the shooter's centre,
// under it; the frame in which D removes the ball does not show it.
TEST_F(Sprites, LaunchFrameShowsBallUnderShooterRemovalFrameShowsNone) {
    const Rect top{250, 0, 390, 80};
    kit.setKey(kKeySpace, true);
    ASSERT_EQ(runFrame(game, art, *step, kit, rng).end, FrameEnd::Running);
    ASSERT_EQ(game.ball.active, 1);
    ASSERT_EQ(game.ball.x, game.shooter.x);
    const double sx = game.shooter.x;
    const double sy = game.shooter.y;
    std::vector<uint32_t> drawn = grab(top);
    EXPECT_EQ(drawn, reference(top,
                               [&] {
                                   drawBall(sx, sy);
                                   drawShooter(sx, sy);
                               }))
        << "ball then shooter";
    // The order shows: the shooter drawn first and covered by the ball is another picture.
    EXPECT_NE(drawn, reference(top, [&] {
                  drawShooter(sx, sy);
                  drawBall(sx, sy);
              }));
    kit.setKey(kKeySpace, false);

    for (int i = 0; i < 8; ++i) runFrame(game, art, *step, kit, rng);
    ASSERT_EQ(game.ball.active, 1);
    const int bx = static_cast<int>(game.ball.x);
    const int by = static_cast<int>(game.ball.y);
    ASSERT_GT(by - 20, 8 + kShooterH) << "the ball should have left the shooter by now";
    const Rect ballBox{bx - 20, by - 20, bx + 21, by + 21};
    EXPECT_GT(lit(ballBox), 600);

    kit.setKey(kKeyD, true);
    runFrame(game, art, *step, kit, rng);
    ASSERT_EQ(game.ball.active, 0);
    const int rx = static_cast<int>(game.ball.x);
    const int ry = static_cast<int>(game.ball.y);
    EXPECT_EQ(lit({rx - 20, ry - 20, rx + 21, ry + 21}), 0) << "ball drawn on the frame of its removal";
}

}  // namespace
}  // namespace pel
