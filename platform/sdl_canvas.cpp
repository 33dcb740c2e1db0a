// Every shape is made of SDL_RenderFillRect/DrawLine calls with the blend mode set on the
// renderer, never of SDL_RenderGeometry: filled rectangles blend exactly (white at 150 over black
// reads 150) and cover the same pixels on the software and the GL renderer, which geometry does
// not.
#include "platform/sdl_canvas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fonts.h"
#include "platform/image_files.h"

namespace pel {

namespace {

constexpr int kDefaultFontHeight = 16;
constexpr int kDefaultFontKey = -2;  // the text cache's font key of the default font
constexpr int64_t kLongestTracedLine = 1 << 16;

SDL_Color unpack(uint32_t colour, uint8_t alpha) {
    return SDL_Color{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                     static_cast<uint8_t>(colour), alpha};
}

// The half-width of row dy of the disc of radius r: the largest h with h^2 + dy^2 <= r^2 + r.
// The bound r^2 + r (the pixel centres inside a circle of radius r + 1/2, as the midpoint circle
// draws it) gives a round 5-wide disc for r = 2: rows of 3, 5, 5, 5, 3 pixels. -1: no pixel.
int discHalfWidth(int r, int dy) {
    const int limit = r * r + r - dy * dy;
    if (r < 0 || limit < 0) return -1;
    int h = 0;
    while ((h + 1) * (h + 1) <= limit) ++h;
    return h;
}

}  // namespace

void SdlCanvas::attach(SDL_Renderer* renderer, bool fonts) {
    detach();
    renderer_ = renderer;
    fontsOn_ = fonts;
    blend_ = false;
    alpha_ = 255;
}

void SdlCanvas::detach() {
    cache_.clear();
    widths_.clear();
    for (Image& i : images_) SDL_DestroyTexture(i.texture);
    images_.clear();
    for (Font& f : fonts_) closeFont(f.font);
    fonts_.clear();
    closeFont(defaultFont_);
    defaultFont_ = nullptr;
    defaultTried_ = false;
    renderer_ = nullptr;
}

int SdlCanvas::clear() {
    if (renderer_ == nullptr) return -1;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    return SDL_RenderClear(renderer_) == 0 ? 0 : -1;
}

void SdlCanvas::useColour(uint32_t colour) {
    SDL_Color c = unpack(colour, blend_ ? alpha_ : 255);
    SDL_SetRenderDrawBlendMode(renderer_, blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
}

void SdlCanvas::useTextureBlend(SDL_Texture* texture, bool transparent) {
    // The image's own alpha makes its transparency; the blend value fades the whole image.
    SDL_SetTextureBlendMode(texture, transparent || blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(texture, blend_ ? alpha_ : 255);
}

ImageHandle SdlCanvas::loadImage(const char* path) {
    if (renderer_ == nullptr) return -1;
    SDL_Surface* surface = readImageFile(path);
    if (surface == nullptr) return -1;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    const int w = surface->w;
    const int h = surface->h;
    SDL_FreeSurface(surface);
    if (texture == nullptr) return -1;
    images_.push_back(Image{texture, w, h, false});
    return static_cast<ImageHandle>(images_.size() - 1);
}

ImageHandle SdlCanvas::createImage(int w, int h) {
    if (renderer_ == nullptr || w <= 0 || h <= 0) return -1;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (texture == nullptr) return -1;
    images_.push_back(Image{texture, w, h, true});
    const std::vector<uint32_t> clear(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    updateImage(static_cast<ImageHandle>(images_.size() - 1), clear.data());
    return static_cast<ImageHandle>(images_.size() - 1);
}

bool SdlCanvas::updateImage(ImageHandle image, const uint32_t* pixels) {
    if (image < 0 || static_cast<size_t>(image) >= images_.size()) return false;
    const Image& i = images_[static_cast<size_t>(image)];
    if (!i.fillable) return false;
    return SDL_UpdateTexture(i.texture, nullptr, pixels, i.w * 4) == 0;
}

bool SdlCanvas::imageSize(ImageHandle image, int& w, int& h) {
    if (image < 0 || static_cast<size_t>(image) >= images_.size()) return false;
    w = images_[static_cast<size_t>(image)].w;
    h = images_[static_cast<size_t>(image)].h;
    return true;
}

void SdlCanvas::drawImage(int x, int y, ImageHandle image, bool transparent) {
    if (renderer_ == nullptr || image < 0 || static_cast<size_t>(image) >= images_.size()) return;
    const Image& i = images_[static_cast<size_t>(image)];
    useTextureBlend(i.texture, transparent);
    SDL_Rect dst{x, y, i.w, i.h};
    SDL_RenderCopy(renderer_, i.texture, nullptr, &dst);
}

// One-pixel lines are traced here and handed to SDL as points, because SDL's renderers trace
// them differently: the software renderer clips the end points to the target first, which moves
// a long diagonal that is not at exactly 45 degrees by a pixel, and the GL renderer traces the
// whole line, far off-screen parts included, into a buffer that it allocates on every call.
// This walk is the usual Bresenham from the first end point (ties step along the minor axis),
// which is what the GL renderer draws, and only points on the target are queued.
void SdlCanvas::traceLine(int x1, int y1, int x2, int y2) {
    const int64_t dx = std::abs(int64_t{x2} - x1);
    const int64_t dy = std::abs(int64_t{y2} - y1);
    const int64_t steps = std::max(dx, dy);
    if (steps > kLongestTracedLine) {
        // Far beyond anything the board draws; SDL's own tracer clips it.
        SDL_RenderDrawLine(renderer_, x1, y1, x2, y2);
        return;
    }
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    const int sx = x2 < x1 ? -1 : 1;
    const int sy = y2 < y1 ? -1 : 1;
    int64_t d = 2 * minor - major;
    int64_t x = x1;
    int64_t y = y1;
    SDL_FPoint points[256];
    int count = 0;
    for (int64_t i = 0; i <= steps; ++i) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            points[count++] = SDL_FPoint{static_cast<float>(x), static_cast<float>(y)};
            if (count == 256) {
                SDL_RenderDrawPointsF(renderer_, points, count);
                count = 0;
            }
        }
        if (d < 0) {
            d += 2 * minor;
            if (xMajor) {
                x += sx;
            } else {
                y += sy;
            }
        } else {
            d += 2 * (minor - major);
            x += sx;
            y += sy;
        }
    }
    if (count > 0) SDL_RenderDrawPointsF(renderer_, points, count);
}

void SdlCanvas::drawLine(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) {
    if (renderer_ == nullptr) return;
    useColour(colour);
    if (thickness <= 1) {
        traceLine(x1, y1, x2, y2);
        return;
    }
    // Thicker lines: parallel one-pixel lines side by side across the line's minor axis.
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    for (int k = 0; k < thickness; ++k) {
        const int o = k - thickness / 2;
        if (steep) {
            traceLine(x1 + o, y1, x2 + o, y2);
        } else {
            traceLine(x1, y1 + o, x2, y2 + o);
        }
    }
}

void SdlCanvas::drawBox(int x1, int y1, int x2, int y2, uint32_t colour, bool filled) {
    if (renderer_ == nullptr || x2 <= x1 || y2 <= y1) return;
    useColour(colour);
    SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    if (filled) {
        SDL_RenderFillRect(renderer_, &rect);
    } else {
        SDL_RenderDrawRect(renderer_, &rect);
    }
}

void SdlCanvas::drawCircle(int cx, int cy, int r, uint32_t colour, bool filled, int thickness) {
    if (renderer_ == nullptr || r < 0) return;
    useColour(colour);
    // Each pixel is covered once (no overlapping spans), so blending stays exact.
    const int inner = filled ? -1 : r - std::max(thickness, 1);
    SDL_Rect spans[2 * 64];
    int count = 0;
    for (int dy = -r; dy <= r; ++dy) {
        const int outer = discHalfWidth(r, dy);
        const int hole = std::abs(dy) <= inner ? discHalfWidth(inner, dy) : -1;
        if (hole < 0) {
            spans[count++] = SDL_Rect{cx - outer, cy + dy, 2 * outer + 1, 1};
        } else if (outer > hole) {
            spans[count++] = SDL_Rect{cx - outer, cy + dy, outer - hole, 1};
            spans[count++] = SDL_Rect{cx + hole + 1, cy + dy, outer - hole, 1};
        }
        if (count >= 2 * 64 - 2) {
            fillRects(spans, count);
            count = 0;
        }
    }
    fillRects(spans, count);
}

// The GL renderer turns filled rectangles into triangles in scratch buffers that SDL takes from
// the stack only while they stay under 128 bytes, and from the heap above: four rectangles or
// more at a time would cost a malloc per nail per frame.
void SdlCanvas::fillRects(const SDL_Rect* rects, int count) {
    constexpr int kPerCall = 3;
    for (int i = 0; i < count; i += kPerCall) SDL_RenderFillRects(renderer_, rects + i, std::min(kPerCall, count - i));
}

void SdlCanvas::setBlendMode(int mode, int value) {
    blend_ = mode == 1;
    alpha_ = static_cast<uint8_t>(std::clamp(value, 0, 255));
}

TTF_Font* SdlCanvas::defaultFont() {
    if (!defaultTried_ && fontsOn_) defaultFont_ = openFontByHeight("sans-serif", kDefaultFontHeight);
    defaultTried_ = true;
    return defaultFont_;
}

void SdlCanvas::drawString(int x, int y, const char* text, uint32_t colour, TTF_Font* font, int fontKey) {
    if (renderer_ == nullptr || font == nullptr || text == nullptr || text[0] == '\0') return;
    const size_t len = std::strlen(text);
    const TextCache::Entry* hit = cache_.find(fontKey, colour, text, len);
    SDL_Texture* uncached = nullptr;
    SDL_Rect dst{x, y, 0, 0};
    if (hit != nullptr) {
        dst.w = hit->w;
        dst.h = hit->h;
    } else {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text, unpack(colour, 255));
        if (surface == nullptr) return;
        ++textRenders_;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
        dst.w = surface->w;
        dst.h = surface->h;
        SDL_FreeSurface(surface);
        if (texture == nullptr) return;
        if (len <= TextCache::kMaxBytes) {
            hit = &cache_.insert(fontKey, colour, text, len, texture, dst.w, dst.h);
        } else {
            uncached = texture;
        }
    }
    SDL_Texture* texture = hit != nullptr ? hit->texture : uncached;
    useTextureBlend(texture, true);
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    if (uncached != nullptr) SDL_DestroyTexture(uncached);
}

void SdlCanvas::drawText(int x, int y, const char* text, uint32_t colour) {
    drawString(x, y, text, colour, defaultFont(), kDefaultFontKey);
}

FontHandle SdlCanvas::createFont(const char* face, int size, int /*thickness*/, int /*fontType*/) {
    // Every weight is drawn at the regular weight and every type anti-aliased: the game asks
    // for nothing else.
    if (!fontsOn_) return -1;
    TTF_Font* font = openFontByHeight(face != nullptr ? face : "sans-serif", size);
    if (font == nullptr) return -1;
    fonts_.push_back(Font{font, size});
    return static_cast<FontHandle>(fonts_.size() - 1);
}

int SdlCanvas::stringWidth(const char* text, int len, FontHandle font) {
    if (font < 0 || static_cast<size_t>(font) >= fonts_.size() || text == nullptr || len < 0) return -1;
    if (len == 0) return 0;
    const size_t n = static_cast<size_t>(len);
    const int known = widths_.find(font, text, n);
    if (known >= 0) return known;
    // TTF_SizeUTF8 wants a terminated string: copy the first len bytes into a fixed buffer.
    char buffer[256];
    std::string longer;
    const char* terminated = buffer;
    if (static_cast<size_t>(len) < sizeof buffer) {
        std::memcpy(buffer, text, static_cast<size_t>(len));
        buffer[len] = '\0';
    } else {
        longer.assign(text, static_cast<size_t>(len));
        terminated = longer.c_str();
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(fonts_[static_cast<size_t>(font)].font, terminated, &w, &h) != 0) return -1;
    widths_.insert(font, text, n, w);
    return w;
}

int SdlCanvas::fontSize(FontHandle font) {
    if (font < 0 || static_cast<size_t>(font) >= fonts_.size()) return -1;
    return fonts_[static_cast<size_t>(font)].size;
}

void SdlCanvas::drawTextWithFont(int x, int y, const char* text, uint32_t colour, FontHandle font) {
    if (font < 0 || static_cast<size_t>(font) >= fonts_.size()) return;
    drawString(x, y, text, colour, fonts_[static_cast<size_t>(font)].font, font);
}

}  // namespace pel
