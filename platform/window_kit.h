// The window kit: a real 640 x 480 window on SDL2, paced to the display's refresh.
#pragma once

#include <memory>
#include <string>

#include "platform/kit.h"

namespace pel {

class WindowKit final : public Kit {
public:
    WindowKit();
    ~WindowKit() override;
    WindowKit(const WindowKit&) = delete;
    WindowKit& operator=(const WindowKit&) = delete;

    // Creates the window titled title and its renderer; on failure returns false and says why.
    bool open(const char* title, std::string& error);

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
