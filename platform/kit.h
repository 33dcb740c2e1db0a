// The kit: the narrow set of operations the game needs from its platform (window, frame pacing,
// drawing, text, input, random numbers). The game sees only this interface; the window kit and
// the headless kit are the two implementations, and the game cannot tell them apart.
#pragma once

#include <cstdint>

namespace pel {

using ImageHandle = int32_t;  // -1: no image (it could not be loaded)
using FontHandle = int32_t;   // -1: no font (it could not be created)

// A source of uniform integers, the one kit operation the simulation itself needs.
class Random {
public:
    virtual ~Random() = default;
    // Uniform over 0..n inclusive (so random(50) has 51 results).
    virtual int random(int n) = 0;
};

class Kit : public Random {
public:
    // Pumps window messages and fills the character queue. 0: go on; non-zero: the window was
    // closed or the system asked the program to quit. Does not return while the window is
    // inactive (focus lost, minimised), so the whole program stands still meanwhile.
    virtual int processMessages() = 0;
    // Clears the back buffer to black; 0 on success.
    virtual int clearScreen() = 0;
    // Shows the back buffer, paced to the display's refresh (about 60 Hz); 0 on success.
    virtual int present() = 0;
    virtual void waitMs(int ms) = 0;

    virtual ImageHandle loadImage(const char* path) = 0;
    // false for an invalid handle.
    virtual bool imageSize(ImageHandle image, int& w, int& h) = 0;
    // Top-left corner at (x, y); transparent pixels leave the board below unchanged.
    virtual void drawImage(int x, int y, ImageHandle image, bool transparent) = 0;

    // Colours are packed 0xRRGGBB. Thickness 1 draws a one-pixel line, both end points included.
    virtual void drawLine(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) = 0;
    // Filled: covers x1 <= x < x2, y1 <= y < y2.
    virtual void drawBox(int x1, int y1, int x2, int y2, uint32_t colour, bool filled) = 0;
    virtual void drawCircle(int cx, int cy, int r, uint32_t colour, bool filled, int thickness) = 0;
    // mode 1: alpha blending at value/255 (value clamped to 0..255); mode 0: no blending.
    virtual void setBlendMode(int mode, int value) = 0;

    // The default font, 16 pixels high; text drawn with its top-left corner at (x, y).
    virtual void drawText(int x, int y, const char* text, uint32_t colour) = 0;
    // size is the character height in pixels; fontType 2 is anti-aliased without outline.
    // Returns -1 when no such font can be made.
    virtual FontHandle createFont(const char* face, int size, int thickness, int fontType) = 0;
    // Width in pixels of the first len bytes of text drawn with font; -1 for an invalid font.
    virtual int stringWidth(const char* text, int len, FontHandle font) = 0;
    // The size the font was created with; -1 for an invalid font.
    virtual int fontSize(FontHandle font) = 0;
    // Draws nothing for an invalid font.
    virtual void drawTextWithFont(int x, int y, const char* text, uint32_t colour, FontHandle font) = 0;

    // One byte per kit key code (the DirectInput code of the physical key), non-zero while down.
    virtual void keyboardState(uint8_t keys[256]) = 0;
    // Relative to the top-left corner of the board; not limited to the window.
    virtual void mousePosition(int& x, int& y) = 0;
    // Bit mask of the buttons down: 1 left, 2 right, 4 middle.
    virtual int mouseButtons() = 0;
    // The oldest typed character code, removed from the queue; 0 when the queue is empty.
    virtual int takeChar() = 0;
    virtual void clearChars() = 0;
};

}  // namespace pel
