// The window kit: SDL2 window and renderer, the event pump (characters, quit, focus), keyboard
// and mouse state, and frame pacing after each present.
#include "platform/window_kit.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/input.h"
#include "platform/char_queue.h"
#include "platform/display.h"
#include "platform/fonts.h"
#include "platform/frame_pacer.h"
#include "platform/image_files.h"
#include "platform/keymap.h"
#include "platform/sdl_canvas.h"

namespace pel {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLargestScale = 4;

// The largest scale whose window fits the usable part of the first display, at least 1; 0 when
// the display cannot tell.
int fittingScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 0;
    return std::clamp(std::min(usable.w / kWidth, usable.h / kHeight), 1, kLargestScale);
}

// The board as drawn, pixel for pixel enlarged: x divides back with the window's own pixels,
// rounding down also left of and above the window, where the pointer is still passed on.
int toBoard(int window, int scale) { return window >= 0 ? window / scale : -((-window + scale - 1) / scale); }

int charOfKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_BACKSPACE: return kCharBackspace;
        case SDLK_DELETE: return kCharDelete;  // SDL reports 127; the kit's code is 16
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return kCharEnter;
        case SDLK_LEFT: return kCharLeft;
        case SDLK_RIGHT: return kCharRight;
        case SDLK_UP: return kCharUp;
        case SDLK_DOWN: return kCharDown;
        case SDLK_HOME: return kCharHome;
        case SDLK_END: return kCharEnd;
        case SDLK_PAGEUP: return kCharPageUp;
        case SDLK_PAGEDOWN: return kCharPageDown;
        default: return 0;
    }
}

}  // namespace

struct WindowKit::State {
    bool sdl = false;
    bool ttf = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SdlCanvas canvas;
    CharQueue chars;
    FramePacer pacer;
    bool closed = false;          // sticky: once asked to quit, every pump says so
    bool inactive = false;        // set only by a focus-lost or minimise event
    SDL_Surface* kept = nullptr;  // keepFrames: the frame last presented, as the headless kit holds it
    bool keptAny = false;
    int scale = 1;
    bool latching = false;  // latchPresses: the presses since the last sampling count
    uint8_t pressedKeys[256] = {};
    uint32_t pressedButtons = 0;  // SDL button masks
    // scale > 1: the board is drawn into this 640 x 480 target and enlarged into the window at
    // each present, so that every frame's drawing is the board's own, whatever the window's size.
    SDL_Texture* board = nullptr;

    // The back buffer into kept; false when it cannot be read.
    bool readBack();
    // Makes board the target of all drawing; false when the renderer cannot.
    bool enlarge();
    // scale > 1: the board's frame into the window, enlarged.
    void showBoard();

    void handle(const SDL_Event& e);
    // The pointer relative to the client area, also while it is outside the window.
    uint32_t pointer(int& x, int& y) const;
};

void WindowKit::State::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: closed = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: closed = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED: inactive = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED: inactive = false; break;
                default: break;
            }
            break;
        case SDL_TEXTINPUT:
            // Only ASCII reaches the queue; the editor reads digits and the comma of it.
            for (const char* p = e.text.text; *p != '\0'; ++p) {
                const auto byte = static_cast<unsigned char>(*p);
                if (byte < 0x80) chars.push(byte);
            }
            break;
        case SDL_KEYDOWN: {
            const int code = charOfKey(e.key.keysym.sym);
            if (code != 0) chars.push(code);
            if (latching && e.key.repeat == 0) pressedKeys[kitKeyOf(e.key.keysym.scancode) & 0xFF] = 1;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (latching) pressedButtons |= SDL_BUTTON(e.button.button);
            break;
        default: break;
    }
}

uint32_t WindowKit::State::pointer(int& x, int& y) const {
    if (SDL_GetMouseFocus() == window) {
        const uint32_t buttons = SDL_GetMouseState(&x, &y);
        x = toBoard(x, scale);
        y = toBoard(y, scale);
        return buttons;
    }
    // Outside the window SDL's own position stops at the last point inside; ask the desktop.
    // (On X11 SDL refreshes the desktop position on device motion, so a pointer that another
    // program warps is seen where it is at its next real move.)
    int gx = 0;
    int gy = 0;
    const uint32_t buttons = SDL_GetGlobalMouseState(&gx, &gy);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    x = toBoard(gx - wx, scale);
    y = toBoard(gy - wy, scale);
    return buttons;
}

bool WindowKit::State::readBack() {
    if (kept == nullptr || renderer == nullptr) return false;
    return SDL_RenderReadPixels(renderer, nullptr, kept->format->format, kept->pixels, kept->pitch) == 0;
}

bool WindowKit::State::enlarge() {
    if (SDL_RenderTargetSupported(renderer) != SDL_TRUE) return false;
    board = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
    if (board == nullptr) return false;
    // Nearest: each board pixel becomes a scale x scale block of the same colour, and the copy
    // ignores the target's alpha, as the window's own back buffer would.
    SDL_SetTextureScaleMode(board, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(board, SDL_BLENDMODE_NONE);
    if (SDL_SetRenderTarget(renderer, board) == 0) return true;
    SDL_DestroyTexture(board);
    board = nullptr;
    return false;
}

void WindowKit::State::showBoard() {
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, board, nullptr, nullptr);
}

WindowKit::WindowKit() : s_(std::make_unique<State>()) {}

WindowKit::~WindowKit() {
    if (s_->kept != nullptr) SDL_FreeSurface(s_->kept);
    s_->canvas.detach();
    if (s_->board != nullptr) SDL_DestroyTexture(s_->board);
    if (s_->renderer != nullptr) SDL_DestroyRenderer(s_->renderer);
    if (s_->window != nullptr) SDL_DestroyWindow(s_->window);
    if (s_->ttf) releaseTtf();
    if (s_->sdl) SDL_Quit();
}

bool WindowKit::open(const char* title, std::string& error, int scale) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    s_->sdl = true;
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && drawsOffscreen(SDL_GetCurrentVideoDriver())) {
        error = noDisplayReason(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
        return false;
    }
    if (scale != 1) {
        // A screen that cannot tell its size keeps the scale asked for; auto then stays at 1.
        const int fits = fittingScale();
        scale = scale == 0 ? std::max(fits, 1) : (fits > 0 ? std::min(scale, fits) : scale);
        s_->scale = std::clamp(scale, 1, kLargestScale);
    }
    const int n = s_->scale;
    s_->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * n, kHeight * n,
                                  SDL_WINDOW_SHOWN);
    if (s_->window == nullptr) {
        error = SDL_GetError();
        return false;
    }
    s_->renderer = SDL_CreateRenderer(s_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (s_->renderer == nullptr) s_->renderer = SDL_CreateRenderer(s_->window, -1, SDL_RENDERER_SOFTWARE);
    if (s_->renderer == nullptr) {
        error = SDL_GetError();
        return false;
    }
    if (s_->scale > 1 && !s_->enlarge()) {
        // A renderer that cannot draw into a texture shows the board at its own size.
        s_->scale = 1;
        SDL_SetWindowSize(s_->window, kWidth, kHeight);
    }
    // Without fonts the game still runs (its texts are simply not drawn).
    s_->ttf = acquireTtf();
    s_->canvas.attach(s_->renderer, s_->ttf);
    SDL_StartTextInput();
    return true;
}

int WindowKit::processMessages() {
    SDL_Event e;
    bool stood = false;
    for (;;) {
        while (SDL_PollEvent(&e) != 0) s_->handle(e);
        if (!s_->inactive || s_->closed) break;
        // Inactive: stand still until focus comes back, still honouring a quit.
        stood = true;
        if (SDL_WaitEvent(&e) != 0) {
            s_->handle(e);
        } else {
            SDL_Delay(10);
        }
    }
    if (stood) s_->pacer.reset();
    return s_->closed ? 1 : 0;
}

int WindowKit::clearScreen() { return s_->canvas.clear(); }

void WindowKit::keepFrames() {
    if (s_->kept == nullptr) s_->kept = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
}

bool WindowKit::saveLastFrame(const char* path, bool unpresented, std::string& why) {
    if (unpresented && s_->readBack()) s_->keptAny = true;
    if (!s_->keptAny) {
        why = std::string(path) + ": no frame was kept";
        return false;
    }
    return writePngFile(s_->kept, path, why);
}

int WindowKit::present() {
    if (s_->renderer == nullptr) return -1;
    // After the present the back buffer's contents are undefined: the copy is taken before.
    if (s_->kept != nullptr && s_->readBack()) s_->keptAny = true;
    if (s_->board != nullptr) s_->showBoard();
    SDL_RenderPresent(s_->renderer);
    if (s_->board != nullptr) SDL_SetRenderTarget(s_->renderer, s_->board);
    if (auto until = s_->pacer.afterPresent(FramePacer::Clock::now())) std::this_thread::sleep_until(*until);
    return 0;
}

void WindowKit::waitMs(int ms) {
    const uint64_t end = SDL_GetTicks64() + static_cast<uint64_t>(ms > 0 ? ms : 0);
    for (;;) {
        SDL_PumpEvents();  // the events stay queued for processMessages
        const uint64_t now = SDL_GetTicks64();
        if (now >= end) break;
        SDL_Delay(static_cast<uint32_t>(end - now < 5 ? end - now : 5));
    }
}

Canvas& WindowKit::canvas() { return s_->canvas; }

int WindowKit::scale() const { return s_->scale; }

void WindowKit::keyboardState(uint8_t keys[256]) {
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    kitKeyboardState(state, count, keys);
    if (!s_->latching) return;
    for (int i = 1; i < 256; ++i) keys[i] = keys[i] != 0 || s_->pressedKeys[i] != 0 ? 1 : 0;
    std::memset(s_->pressedKeys, 0, sizeof s_->pressedKeys);
}

void WindowKit::setTitle(const char* title) {
    if (s_->window != nullptr) SDL_SetWindowTitle(s_->window, title);
}

void WindowKit::latchPresses() { s_->latching = true; }

void WindowKit::mousePosition(int& x, int& y) { s_->pointer(x, y); }

int WindowKit::mouseButtons() {
    int x = 0;
    int y = 0;
    uint32_t sdl = s_->pointer(x, y);
    if (s_->latching) {
        sdl |= s_->pressedButtons;
        s_->pressedButtons = 0;
    }
    int mask = 0;
    if ((sdl & SDL_BUTTON_LMASK) != 0) mask |= 1;
    if ((sdl & SDL_BUTTON_RMASK) != 0) mask |= 2;
    if ((sdl & SDL_BUTTON_MMASK) != 0) mask |= 4;
    return mask;
}

int WindowKit::takeChar() { return s_->chars.pop(); }
void WindowKit::clearChars() { s_->chars.clear(); }

}  // namespace pel
