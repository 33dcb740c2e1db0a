// The headless kit: SDL's software renderer on a 640 x 480 surface, which needs no SDL_Init, no
// display and no video driver, and scripted input. present() never waits: a replay runs as fast
// as the machine goes.
#include "platform/headless_kit.h"

#include <SDL.h>

#include <cstring>

#include "platform/char_queue.h"
#include "platform/fonts.h"
#include "platform/image_files.h"
#include "platform/sdl_canvas.h"

namespace pel {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
}  // namespace

struct HeadlessKit::State {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool ttf = false;
    std::string error;
    SdlCanvas canvas;
    uint8_t keys[256] = {};
    int mouseX = 0;
    int mouseY = 0;
    int buttons = 0;
    CharQueue typed;  // queued by the script, not yet pumped
    CharQueue chars;  // the kit's character queue
    bool closeAsked = false;
    bool closed = false;
    int presents = 0;
};

HeadlessKit::HeadlessKit(bool fonts) : s_(std::make_unique<State>()) {
    s_->surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (s_->surface != nullptr) s_->renderer = SDL_CreateSoftwareRenderer(s_->surface);
    if (s_->renderer == nullptr) {
        s_->error = SDL_GetError();
        return;
    }
    if (fonts) s_->ttf = acquireTtf();
    s_->canvas.attach(s_->renderer, s_->ttf);
    s_->canvas.clear();
}

HeadlessKit::~HeadlessKit() {
    s_->canvas.detach();
    if (s_->renderer != nullptr) SDL_DestroyRenderer(s_->renderer);
    if (s_->surface != nullptr) SDL_FreeSurface(s_->surface);
    if (s_->ttf) releaseTtf();
}

bool HeadlessKit::ok() const { return s_->renderer != nullptr; }
const std::string& HeadlessKit::error() const { return s_->error; }

void HeadlessKit::setKey(int code, bool down) {
    if (code >= 0 && code < 256) s_->keys[code] = down ? 1 : 0;
}

void HeadlessKit::setMouse(int x, int y) {
    s_->mouseX = x;
    s_->mouseY = y;
}

void HeadlessKit::setButton(int index, bool down) {
    static constexpr int kBits[3] = {1, 2, 4};
    if (index < 0 || index > 2) return;
    s_->buttons = down ? s_->buttons | kBits[index] : s_->buttons & ~kBits[index];
}

void HeadlessKit::queueChar(int code) { s_->typed.push(code); }
void HeadlessKit::closeWindow() { s_->closeAsked = true; }

uint32_t HeadlessKit::pixel(int x, int y) const {
    if (s_->renderer == nullptr || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    // Drawing is queued inside the renderer until a flush; the surface is the back buffer.
    SDL_RenderFlush(s_->renderer);
    const auto* row = static_cast<const uint8_t*>(s_->surface->pixels) + static_cast<ptrdiff_t>(y) * s_->surface->pitch;
    uint32_t value = 0;
    std::memcpy(&value, row + static_cast<ptrdiff_t>(x) * 4, sizeof value);
    return value & 0xFFFFFF;  // RGB888 keeps 0x00RRGGBB in a 32-bit word
}

bool HeadlessKit::savePng(const char* path, std::string* error) const {
    std::string why = std::string(path) + ": no canvas to save";
    bool ok = false;
    if (s_->renderer != nullptr) {
        SDL_RenderFlush(s_->renderer);
        ok = writePngFile(s_->surface, path, why);
    }
    if (!ok && error != nullptr) *error = why;
    return ok;
}

int HeadlessKit::presents() const { return s_->presents; }
int HeadlessKit::textRenders() const { return s_->canvas.textRenders(); }

int HeadlessKit::processMessages() {
    while (s_->typed.size() > 0) s_->chars.push(s_->typed.pop());
    if (s_->closeAsked) s_->closed = true;
    return s_->closed ? 1 : 0;
}

int HeadlessKit::clearScreen() { return s_->canvas.clear(); }

int HeadlessKit::present() {
    if (s_->renderer == nullptr) return -1;
    SDL_RenderFlush(s_->renderer);
    ++s_->presents;
    return 0;
}

void HeadlessKit::waitMs(int /*ms*/) {}  // scripted time: nothing to wait for

Canvas& HeadlessKit::canvas() { return s_->canvas; }

void HeadlessKit::keyboardState(uint8_t keys[256]) { std::memcpy(keys, s_->keys, 256); }
void HeadlessKit::mousePosition(int& x, int& y) {
    x = s_->mouseX;
    y = s_->mouseY;
}
int HeadlessKit::mouseButtons() { return s_->buttons; }
int HeadlessKit::takeChar() { return s_->chars.pop(); }
void HeadlessKit::clearChars() { s_->chars.clear(); }

}  // namespace pel
