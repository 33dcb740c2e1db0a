// The headless kit: the same drawing on an off-screen 640 x 480 surface (SDL's software
// renderer) with input set by a script or a test instead of a keyboard and a mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interfaces/kit.h"

namespace pel {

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
    Canvas& canvas() override;
    void keyboardState(uint8_t keys[256]) override;
    void mousePosition(int& x, int& y) override;
    int mouseButtons() override;
    int takeChar() override;
    void clearChars() override;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace pel
