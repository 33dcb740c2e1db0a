// The canvas over an SDL_Renderer, the one implementation of it, which the window kit and the
// headless kit both hand out so that both draw the very same pixels: images, lines, boxes, discs,
// the blend mode, and text with the default font and with created fonts.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <vector>

#include "interfaces/canvas.h"
#include "platform/text_cache.h"

namespace pel {

class SdlCanvas final : public Canvas {
public:
    SdlCanvas() = default;
    ~SdlCanvas() override { detach(); }
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    // Draws with renderer from now on; fonts false: no font is ever loaded (createFont fails,
    // text draws nothing). With fonts, SDL_ttf must have been acquired.
    void attach(SDL_Renderer* renderer, bool fonts);
    // Releases the images, fonts and cached text; call before the renderer is destroyed.
    void detach();

    // Fills the target with black, blending off; 0 on success. The kits' clearScreen.
    int clear();

    ImageHandle loadImage(const char* path) override;
    ImageHandle createImage(int w, int h) override;
    bool updateImage(ImageHandle image, const uint32_t* pixels) override;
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

    // Strings rasterised so far (cache misses), to show that unchanged text is not redrawn.
    int textRenders() const { return textRenders_; }

private:
    struct Image {
        SDL_Texture* texture;
        int w;
        int h;
        bool fillable;  // made by createImage
    };
    struct Font {
        TTF_Font* font;
        int size;  // the height asked for
    };

    void useColour(uint32_t colour);
    void traceLine(int x1, int y1, int x2, int y2);
    void fillRects(const SDL_Rect* rects, int count);
    void useTextureBlend(SDL_Texture* texture, bool transparent);
    TTF_Font* defaultFont();
    void drawString(int x, int y, const char* text, uint32_t colour, TTF_Font* font, int fontKey);

    SDL_Renderer* renderer_ = nullptr;
    bool fontsOn_ = false;
    std::vector<Image> images_;
    std::vector<Font> fonts_;
    TTF_Font* defaultFont_ = nullptr;
    bool defaultTried_ = false;
    bool blend_ = false;
    uint8_t alpha_ = 255;
    TextCache cache_;
    WidthCache widths_;
    int textRenders_ = 0;
};

}  // namespace pel
