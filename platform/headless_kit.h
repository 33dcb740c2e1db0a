// The headless kit: the same drawing on an off-screen 640 x 480 surface (SDL's software
// renderer) with input set by a script or a test instead of a keyboard and a mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/kit.h"

namespace pel {

// A forced random value outside 0..n for the n a draw asks for.
struct ForcedDrawError : std::runtime_error {
    ForcedDrawError(int forced, int range, int callerTag)
        : std::runtime_error("forced draw " + std::to_string(forced) + " is outside 0.." + std::to_string(range)),
          value(forced),
          n(range),
          tag(callerTag) {}
    int value;
    int n;
    int tag;  // what the caller passed with the value (a script's line number)
};

class HeadlessKit final : public Kit {
public:
    // fonts: false skips loading fonts (createFont then fails), for runs that never look at text.
    explicit HeadlessKit(bool fonts = true);
    ~HeadlessKit() override;
    HeadlessKit(const HeadlessKit&) = delete;
    HeadlessKit& operator=(const HeadlessKit&) = delete;

    // false when the surface or renderer could not be made; error says why.
    bool ok() const;
    const std::string& error() const;

    // Scripted input. State lasts until changed.
    void setKey(int code, bool down);
    void setMouse(int x, int y);
    void setButton(int index, bool down);  // 0 left, 1 right, 2 middle
    void queueChar(int code);              // arrives at the next processMessages
    void closeWindow();                    // the next processMessages reports the close
    void seed(uint64_t seed);
    // The next draws return these values in order, then the generator takes over again.
    void forceRandom(int value, int tag);

    // The back buffer as it stands: 0xRRGGBB at (x, y), and as a PNG file, written whole or not
    // at all; false, with why in *error when given, when it cannot be written.
    uint32_t pixel(int x, int y) const;
    bool savePng(const char* path, std::string* error = nullptr) const;
    int presents() const;
    // Strings rasterised so far: text drawn again unchanged comes from a cache and adds nothing.
    int textRenders() const;

    int processMessages() override;
    int clearScreen() override;
    int present() override;
    void waitMs(int ms) override;
    ImageHandle loadImage(const char* path) override;
    bool imageSize(ImageHandle image, int& w, int& h) override;
    void drawImage(int x, int y, ImageHandle image, bool transparent) override;
    void drawLine(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) override;
    void drawBox(int x1, int y1, int x2, int y2, uint32_t colour, bool filled) override;
    void drawCircle(int cx, int cy, int r, uint32_t colour, bool filled, int thickness) override;
    void setBlendMode(int mode, int value) override;
    void drawText(int x, int y, const char* text, uint32_t colour) override;
    FontHandle createFont(const char* face, int size, int thickness, int fontType) override;
    int stringWidth(const char* text, int len, FontHandle font) override;
    int fontSize(FontHandle font) override;
    void drawTextWithFont(int x, int y, const char* text, uint32_t colour, FontHandle font) override;
    void keyboardState(uint8_t keys[256]) override;
    void mousePosition(int& x, int& y) override;
    int mouseButtons() override;
    int takeChar() override;
    void clearChars() override;
    int random(int n) override;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace pel
