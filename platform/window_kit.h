// The window kit: a real window on SDL2 showing the 640 x 480 board, paced to the display's
// refresh; optionally a whole number of times larger, the board enlarged pixel for pixel.
#pragma once

#include <memory>
#include <string>

#include "interfaces/kit.h"

namespace pel {

class WindowKit final : public Kit {
public:
    WindowKit();
    ~WindowKit() override;
    WindowKit(const WindowKit&) = delete;
    WindowKit& operator=(const WindowKit&) = delete;

    // Creates the window titled title and its renderer; on failure returns false and says why.
    // scale: the window that many times the board's size (1 to 4), or 0 for the largest that
    // fits the screen; a scale that does not fit is reduced to one that does.
    bool open(const char* title, std::string& error, int scale = 1);
    // The scale the window got.
    int scale() const;
    void setTitle(const char* title);
    // From now on a key or button that went down since the last sampling counts as down in the
    // next one, even when it came up again meanwhile (a tap between two frames is one frame held).
    void latchPresses();

    // From now on each present keeps a copy of the frame it shows (a read-back per frame), so
    // that the last frame can be written when the program ends.
    void keepFrames();
    // The last frame drawn as a PNG, written whole: the back buffer when a frame was drawn and
    // not presented (the frame of an Escape), otherwise the copy of the last presented one.
    // false, with why, when there is none or it cannot be written.
    bool saveLastFrame(const char* path, bool unpresented, std::string& why);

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
