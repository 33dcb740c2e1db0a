// Whether the window can be seen by anyone: where no display can be reached, SDL falls back to
// video drivers that draw into memory, and a game opened there would run on unseen for ever.
#pragma once

#include <string>

namespace pel {

// The drivers that show nothing on a screen. The window program takes them only when the user
// names one in SDL_VIDEODRIVER (as tests of drawing do).
bool drawsOffscreen(const char* driver);

// Why no display was found, from the environment that names the displays: for the message.
// display and wayland are the values of DISPLAY and WAYLAND_DISPLAY (nullptr when unset).
std::string noDisplayReason(const char* display, const char* wayland);

}  // namespace pel
