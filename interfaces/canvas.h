// The canvas: the drawing, image and text operations the game draws its frame with. A pure
// interface; the platform implements it once, and the window and the headless surface hand out
// the same implementation, so both draw the very same pixels.
#pragma once

#include <cstdint>

namespace pel {

using ImageHandle = int32_t;  // -1: no image (it could not be loaded)
using FontHandle = int32_t;   // -1: no font (it could not be created)

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual ImageHandle loadImage(const char* path) = 0;
    // false for an invalid handle.
    virtual bool imageSize(ImageHandle image, int& w, int& h) = 0;
    // An image of w x h pixels made to be filled, and filled again, by updateImage (fully
    // transparent until then); -1 when the canvas cannot make one.
    virtual ImageHandle createImage(int /*w*/, int /*h*/) { return -1; }
    // All of an image made by createImage replaced by pixels: w * h of them, 0xAARRGGBB, row by
    // row. false for any other handle.
    virtual bool updateImage(ImageHandle /*image*/, const uint32_t* /*pixels*/) { return false; }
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
};

}  // namespace pel
