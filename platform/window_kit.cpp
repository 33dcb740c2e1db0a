// The window kit: SDL2 window and renderer, the event pump (characters, quit, focus), keyboard
// and mouse state, and frame pacing after each present.
#include "platform/window_kit.h"

#include <SDL.h>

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

    // The back buffer into kept; false when it cannot be read.
    bool readBack();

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
            break;
        }
        default: break;
    }
}

uint32_t WindowKit::State::pointer(int& x, int& y) const {
    if (SDL_GetMouseFocus() == window) return SDL_GetMouseState(&x, &y);
    // Outside the window SDL's own position stops at the last point inside; ask the desktop.
    // (On X11 SDL refreshes the desktop position on device motion, so a pointer that another
    // program warps is seen where it is at its next real move.)
    int gx = 0;
    int gy = 0;
    const uint32_t buttons = SDL_GetGlobalMouseState(&gx, &gy);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
    return buttons;
}

bool WindowKit::State::readBack() {
    if (kept == nullptr || renderer == nullptr) return false;
    return SDL_RenderReadPixels(renderer, nullptr, kept->format->format, kept->pixels, kept->pitch) == 0;
}

WindowKit::WindowKit() : s_(std::make_unique<State>()) {}

WindowKit::~WindowKit() {
    if (s_->kept != nullptr) SDL_FreeSurface(s_->kept);
    s_->canvas.detach();
    if (s_->renderer != nullptr) SDL_DestroyRenderer(s_->renderer);
    if (s_->window != nullptr) SDL_DestroyWindow(s_->window);
    if (s_->ttf) releaseTtf();
    if (s_->sdl) SDL_Quit();
}

bool WindowKit::open(const char* title, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    s_->sdl = true;
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && drawsOffscreen(SDL_GetCurrentVideoDriver())) {
        error = noDisplayReason(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
        return false;
    }
    s_->window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, SDL_WINDOW_SHOWN);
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
    SDL_RenderPresent(s_->renderer);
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

void WindowKit::keyboardState(uint8_t keys[256]) {
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    kitKeyboardState(state, count, keys);
}

void WindowKit::mousePosition(int& x, int& y) { s_->pointer(x, y); }

int WindowKit::mouseButtons() {
    int x = 0;
    int y = 0;
    const uint32_t sdl = s_->pointer(x, y);
    int mask = 0;
    if ((sdl & SDL_BUTTON_LMASK) != 0) mask |= 1;
    if ((sdl & SDL_BUTTON_RMASK) != 0) mask |= 2;
    if ((sdl & SDL_BUTTON_MMASK) != 0) mask |= 4;
    return mask;
}

int WindowKit::takeChar() { return s_->chars.pop(); }
void WindowKit::clearChars() { s_->chars.clear(); }

}  // namespace pel
