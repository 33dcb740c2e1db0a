// The window kit: a real 640 x 480 window on SDL2, paced to the display's refresh.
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
    bool open(const char* title, std::string& error);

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
