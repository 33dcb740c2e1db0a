// The kits' own truths, read back from the headless kit's surface: exact blending on its canvas,
// the extents of boxes, lines and the nail disc, text and images, scripted input; and the pieces
// of the window kit that need no window (key map, frame pacing, character queue).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "platform/char_queue.h"
#include "platform/frame_pacer.h"
#include "platform/headless_kit.h"
#include "platform/keymap.h"

namespace pel {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGrey150 = 0x969696;

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kit.ok()) << kit.error();
        kit.clearScreen();
    }
    // Number of non-black pixels in [x1, x2) x [y1, y2).
    int lit(int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += kit.pixel(x, y) != 0 ? 1 : 0;
        return n;
    }
    HeadlessKit kit;
    Canvas& canvas = kit.canvas();
};

TEST_F(Headless, BlendValueMixesExactlyAndModeZeroIsOpaque) {
    struct Case {
        int mode;
        int value;
        uint32_t expected;  // white box over black
    } cases[] = {
        {1, 150, kGrey150},  // 255 * 150 / 255 exactly
        {1, 300, kWhite},    // clamped to 255
        {1, -5, 0x000000},   // clamped to 0: nothing shows
        {0, 150, kWhite},    // no blending: the value is ignored
    };
    for (const Case& c : cases) {
        kit.clearScreen();
        canvas.setBlendMode(c.mode, c.value);
        canvas.drawBox(10, 10, 20, 20, kWhite, true);
        canvas.setBlendMode(0, 0);
        EXPECT_EQ(kit.pixel(15, 15), c.expected) << "mode " << c.mode << " value " << c.value;
    }
    // Blending on and then off again: the next box is opaque.
    canvas.setBlendMode(1, 150);
    canvas.drawBox(30, 10, 40, 20, kWhite, true);
    canvas.setBlendMode(0, 0);
    canvas.drawBox(50, 10, 60, 20, kWhite, true);
    EXPECT_EQ(kit.pixel(35, 15), kGrey150);
    EXPECT_EQ(kit.pixel(55, 15), kWhite);
}

TEST_F(Headless, BoxesExcludeTheirSecondCorner) {
    canvas.drawBox(10, 10, 20, 15, kWhite, true);
    canvas.drawBox(30, 30, 40, 36, kWhite, false);
    struct Probe {
        int x;
        int y;
        bool on;
    } probes[] = {
        {10, 10, true},
        {19, 14, true},
        {20, 14, false},
        {19, 15, false},
        {9, 10, false},
        {10, 9, false},
        // the outline runs along the same extents and leaves the inside empty
        {30, 30, true},
        {39, 30, true},
        {30, 35, true},
        {39, 35, true},
        {35, 30, true},
        {30, 33, true},
        {35, 33, false},
        {40, 30, false},
        {30, 36, false},
    };
    for (const Probe& p : probes) EXPECT_EQ(kit.pixel(p.x, p.y) == kWhite, p.on) << p.x << "," << p.y;
    EXPECT_EQ(lit(0, 0, 640, 480), 10 * 5 + 2 * 10 + 2 * 4);
}

TEST_F(Headless, NailDiscIsTwentyOnePixelsAtAlpha150) {
    // The pixels within r^2 + r of the centre: rows of 3, 5, 5, 5, 3.
    const char* mask[] = {
        ".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX.",
    };
    canvas.drawLine(90, 100, 110, 100, kRed, 1);  // under the disc: it shows through
    canvas.setBlendMode(1, 150);
    canvas.drawCircle(100, 100, 2, kWhite, true, 1);
    canvas.setBlendMode(0, 0);
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const bool inDisc = dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2 && mask[dy + 2][dx + 2] == 'X';
            uint32_t expected = inDisc ? kGrey150 : 0;
            if (dy == 0) expected = inDisc ? 0xFF9696 : kRed;  // 150 + 255 * 105 / 255 on red
            EXPECT_EQ(kit.pixel(100 + dx, 100 + dy), expected) << dx << "," << dy;
        }
    }
}

TEST_F(Headless, LinesIncludeBothEndPointsAndClipFarOffScreen) {
    canvas.drawLine(5, 50, 60, 50, kRed, 1);
    canvas.drawLine(100, 100, 110, 110, kRed, 1);
    canvas.drawLine(320 - 800, 300, 320 + 800, 300, kRed, 1);
    EXPECT_EQ(kit.pixel(5, 50), kRed);
    EXPECT_EQ(kit.pixel(60, 50), kRed);
    EXPECT_EQ(kit.pixel(4, 50), 0u);
    EXPECT_EQ(kit.pixel(61, 50), 0u);
    EXPECT_EQ(kit.pixel(100, 100), kRed);
    EXPECT_EQ(kit.pixel(105, 105), kRed);
    EXPECT_EQ(kit.pixel(110, 110), kRed);
    EXPECT_EQ(kit.pixel(0, 300), kRed);
    EXPECT_EQ(kit.pixel(639, 300), kRed);
    EXPECT_EQ(lit(0, 0, 640, 480), 56 + 11 + 640);
}

TEST_F(Headless, CreatedFontDrawsAndMeasuresText) {
    const FontHandle font = canvas.createFont("MS Gothic:lang=ja", 25, 5, 2);
    ASSERT_GE(font, 0);
    EXPECT_EQ(canvas.fontSize(font), 25);
    const int w = canvas.stringWidth("0", 1, font);
    EXPECT_GT(w, 0);
    EXPECT_EQ(canvas.stringWidth("01", 1, font), w);  // only the first len bytes count
    EXPECT_GT(canvas.stringWidth("10", 2, font), w);
    canvas.drawTextWithFont(100, 200, "0", kWhite, font);
    int whiteish = 0;
    for (int y = 200; y < 227; ++y)
        for (int x = 100; x < 100 + w; ++x) whiteish += (kit.pixel(x, y) & 0xFF) > 200 ? 1 : 0;
    EXPECT_GT(whiteish, 10);
    EXPECT_EQ(lit(0, 0, 640, 480), lit(100, 200, 100 + w, 227));  // nothing outside its box
}

TEST_F(Headless, DefaultFontIsSixteenPixelsHigh) {
    canvas.drawText(0, 0, "[300,200]", kWhite);
    EXPECT_GT(lit(0, 0, 640, 16), 20);
    EXPECT_EQ(lit(0, 17, 640, 480), 0);  // a blended line may be one pixel taller than the font
}

TEST_F(Headless, InvalidFontDrawsNothing) {
    for (FontHandle bad : {-1, 7}) {
        EXPECT_EQ(canvas.fontSize(bad), -1);
        EXPECT_EQ(canvas.stringWidth("0", 1, bad), -1);
        canvas.drawTextWithFont(100, 100, "0", kWhite, bad);
    }
    EXPECT_EQ(lit(0, 0, 640, 480), 0);
    HeadlessKit noFonts(false);
    EXPECT_EQ(noFonts.canvas().createFont("MS Gothic:lang=ja", 25, 5, 2), -1);
    noFonts.clearScreen();
    noFonts.canvas().drawText(0, 0, "[1,2]", kWhite);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(noFonts.pixel(x, y), 0u);
}

TEST_F(Headless, UnchangedTextIsRasterisedOnce) {
    for (int frame = 0; frame < 100; ++frame) canvas.drawText(0, 0, "[300,200]", kWhite);
    EXPECT_EQ(kit.textRenders(), 1);
    canvas.drawText(0, 0, "[300,200]", kRed);  // another colour is another texture
    EXPECT_EQ(kit.textRenders(), 2);
    // Enough other strings push it out of the cache; then it is drawn afresh, the same.
    char text[16];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(text, sizeof text, "%d", i);
        canvas.drawText(0, 100, text, kWhite);
    }
    const int before = kit.textRenders();
    kit.clearScreen();
    canvas.drawText(0, 0, "[300,200]", kWhite);
    EXPECT_EQ(kit.textRenders(), before + 1);
    EXPECT_GT(lit(0, 0, 640, 16), 20);
}

TEST_F(Headless, ImagesKeepTheBoardUnderTransparentPixels) {
    const ImageHandle ball = canvas.loadImage(PEL_ASSETS_DIR "/ball.png");
    ASSERT_GE(ball, 0);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(canvas.imageSize(ball, w, h));
    EXPECT_EQ(w, 41);
    EXPECT_EQ(h, 41);
    canvas.drawBox(0, 0, 100, 100, kRed, true);
    canvas.drawImage(10, 10, ball, true);
    EXPECT_EQ(kit.pixel(10, 10), kRed);  // a corner of the image: transparent
    EXPECT_NE(kit.pixel(30, 30), kRed);  // its centre: the ball
    // Radius 20.65 around the centre pixel reaches the image's edges, and nothing beyond them.
    EXPECT_NE(kit.pixel(10, 30), kRed);
    EXPECT_NE(kit.pixel(50, 30), kRed);
    EXPECT_EQ(kit.pixel(9, 30), kRed);
    EXPECT_EQ(kit.pixel(51, 30), kRed);
    EXPECT_EQ(canvas.loadImage("no/such/image.png"), -1);
    EXPECT_FALSE(canvas.imageSize(-1, w, h));
    canvas.drawImage(10, 10, -1, true);  // nothing, and no crash
}

TEST_F(Headless, ScriptedInputArrivesAtTheNextPump) {
    kit.queueChar('1');
    kit.queueChar(',');
    kit.queueChar(8);
    EXPECT_EQ(kit.takeChar(), 0);  // not pumped yet
    EXPECT_EQ(kit.processMessages(), 0);
    EXPECT_EQ(kit.takeChar(), '1');
    EXPECT_EQ(kit.takeChar(), ',');
    kit.queueChar('2');
    kit.clearChars();  // drops what was pumped, not what is still to come
    EXPECT_EQ(kit.takeChar(), 0);
    EXPECT_EQ(kit.processMessages(), 0);
    EXPECT_EQ(kit.takeChar(), '2');
    EXPECT_EQ(kit.takeChar(), 0);

    kit.setKey(0x39, true);
    kit.setMouse(-5, 700);
    kit.setButton(1, true);
    kit.setButton(2, true);
    kit.setButton(2, false);
    uint8_t keys[256];
    kit.keyboardState(keys);
    EXPECT_EQ(keys[0x39], 1);
    EXPECT_EQ(keys[0x01], 0);
    int x = 0;
    int y = 0;
    kit.mousePosition(x, y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 700);
    EXPECT_EQ(kit.mouseButtons(), 2);

    kit.closeWindow();
    EXPECT_NE(kit.processMessages(), 0);
    EXPECT_NE(kit.processMessages(), 0);  // stays closed
    EXPECT_EQ(kit.present(), 0);
    EXPECT_EQ(kit.presents(), 1);
}

TEST(KeyMap, ScancodesBecomeTheCodesOfTheSameKeys) {
    struct Case {
        int scancode;  // SDL's
        int code;      // the kit's
    } cases[] = {
        {41, 0x01},   // Escape
        {40, 0x1C},   // Return
        {224, 0x1D},  // Left Ctrl
        {7, 0x20},    // D
        {44, 0x39},   // Space
        {42, 0x0E},   // Backspace
        {76, 0xD3},   // Delete
        {30, 0x02},   // 1
        {39, 0x0B},   // 0
        {54, 0x33},   // comma
        {88, 0x9C},   // keypad Enter
        {98, 0x52},   // keypad 0
        {58, 0x3B},   // F1
        {69, 0x58},   // F12
        {82, 0xC8},   // Up
        {228, 0x9D},  // Right Ctrl
        {0, 0},       // unknown
        {511, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(kitKeyOf(c.scancode), c.code) << c.scancode;

    uint8_t sdl[512] = {};
    sdl[41] = 1;
    sdl[44] = 1;
    sdl[0] = 1;  // no kit code: must not show up anywhere
    uint8_t keys[256];
    std::memset(keys, 0xAA, sizeof keys);
    kitKeyboardState(sdl, 512, keys);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(keys[code], code == 0x01 || code == 0x39 ? 1 : 0) << code;
}

TEST(FramePacer, SleepsOnlyWhenThePresentCameBackEarly) {
    using namespace std::chrono;
    using Clock = FramePacer::Clock;
    const Clock::time_point t0{seconds(100)};
    const auto ms = [&](double v) { return t0 + duration_cast<Clock::duration>(duration<double, std::milli>(v)); };
    const auto msAfterStart = [&](Clock::time_point t) { return duration<double, std::milli>(t - t0).count(); };
    struct Step {
        double now;                   // ms after t0 when the present returned
        std::optional<double> sleep;  // the deadline to sleep to, in ms after t0
    };
    const auto run = [&](std::initializer_list<Step> steps) {
        FramePacer pacer;
        int i = 0;
        for (const Step& s : steps) {
            auto until = pacer.afterPresent(ms(s.now));
            ASSERT_EQ(until.has_value(), s.sleep.has_value()) << "step " << i;
            if (until) {
                EXPECT_NEAR(msAfterStart(*until), *s.sleep, 1e-6) << "step " << i;
            }
            ++i;
        }
    };
    const double p = duration<double, std::milli>(FramePacer::kPeriod).count();
    // No vsync: every present returns at once; the deadline runs on and absorbs oversleeping.
    run({{0.0, std::nullopt}, {0.2, p}, {p + 0.3, 2 * p}, {2 * p + 0.1, 3 * p}});
    // A display refreshing at 60 Hz or at 63 Hz (Xvfb) paces the presents: no sleep, follow it.
    run({{0.0, std::nullopt}, {16.66, std::nullopt}, {33.32, std::nullopt}, {49.98, std::nullopt}});
    run({{0.0, std::nullopt}, {15.8, std::nullopt}, {31.6, std::nullopt}, {47.4, std::nullopt}});
    // A frame a little late keeps the running deadline, so the next one is shorter.
    run({{0.0, std::nullopt}, {17.0, std::nullopt}, {17.1, 2 * p}});
    // A stall far behind the deadline: no catching up, the deadline starts afresh from there.
    run({{0.0, std::nullopt}, {200.0, std::nullopt}, {200.5, 200.0 + p}});
}

TEST(CharQueue, RingKeepsOrderAndDropsWhenFull) {
    CharQueue q;
    for (int i = 0; i < CharQueue::kCapacity; ++i) ASSERT_TRUE(q.push(i + 1));
    EXPECT_FALSE(q.push(999));
    for (int round = 0; round < 3; ++round) {  // wrap around the end of the buffer
        EXPECT_EQ(q.pop(), round + 1);
        EXPECT_TRUE(q.push(1000 + round));
    }
    int last = 0;
    while (q.size() > 0) last = q.pop();
    EXPECT_EQ(last, 1002);
    EXPECT_EQ(q.pop(), 0);
}

}  // namespace
}  // namespace pel
