// A kit for tests that need the game's frame function but not its pixels: input is set by the
// test, drawing is counted and otherwise ignored, the window never closes unless told to.
#pragma once

#include <cstring>

#include "interfaces/canvas.h"
#include "interfaces/kit.h"

namespace pel::test {

// Counts what is drawn and draws nothing; no image loads, and every font is 25 pixels high with
// characters 12 pixels wide.
class FakeCanvas final : public Canvas {
public:
    int draws = 0;

    ImageHandle loadImage(const char*) override { return -1; }
    bool imageSize(ImageHandle, int&, int&) override { return false; }
    void drawImage(int, int, ImageHandle, bool) override { ++draws; }
    void drawLine(int, int, int, int, uint32_t, int) override { ++draws; }
    void drawBox(int, int, int, int, uint32_t, bool) override { ++draws; }
    void drawCircle(int, int, int, uint32_t, bool, int) override { ++draws; }
    void setBlendMode(int, int) override {}
    void drawText(int, int, const char*, uint32_t) override { ++draws; }
    FontHandle createFont(const char*, int, int, int) override { return 1; }
    int stringWidth(const char*, int len, FontHandle) override { return 12 * len; }
    int fontSize(FontHandle) override { return 25; }
    void drawTextWithFont(int, int, const char*, uint32_t, FontHandle) override { ++draws; }
};

class FakeKit final : public Kit {
public:
    uint8_t keys[256] = {};
    int mouseX = 0;
    int mouseY = 0;
    int buttons = 0;
    bool closed = false;
    int presents = 0;
    FakeCanvas drawn;
    // Characters typed before the next pump; a fixed ring so that typing never allocates.
    int pending[64] = {};
    int pendingCount = 0;
    int queue[64] = {};
    int queueHead = 0;
    int queueCount = 0;

    void type(int code) {
        if (pendingCount < 64) pending[pendingCount++] = code;
    }

    int processMessages() override {
        for (int i = 0; i < pendingCount && queueCount < 64; ++i) queue[(queueHead + queueCount++) % 64] = pending[i];
        pendingCount = 0;
        return closed ? 1 : 0;
    }
    int clearScreen() override { return 0; }
    int present() override {
        ++presents;
        return 0;
    }
    void waitMs(int) override {}
    Canvas& canvas() override { return drawn; }
    void keyboardState(uint8_t out[256]) override { std::memcpy(out, keys, 256); }
    void mousePosition(int& x, int& y) override {
        x = mouseX;
        y = mouseY;
    }
    int mouseButtons() override { return buttons; }
    int takeChar() override {
        if (queueCount == 0) return 0;
        int c = queue[queueHead];
        queueHead = (queueHead + 1) % 64;
        --queueCount;
        return c;
    }
    void clearChars() override { queueCount = 0; }
};

}  // namespace pel::test
