// Telling a real display from SDL's fallbacks that draw into memory.
#include "platform/display.h"

#include <cstring>

namespace pel {

bool drawsOffscreen(const char* driver) {
    if (driver == nullptr) return true;
    // "evdev" is the dummy driver with Linux input devices.
    for (const char* name : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, name) == 0) return true;
    }
    return false;
}

std::string noDisplayReason(const char* display, const char* wayland) {
    const bool x11 = display != nullptr && *display != '\0';
    const bool way = wayland != nullptr && *wayland != '\0';
    if (!x11 && !way) return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    std::string named;
    if (x11) named = std::string("DISPLAY=") + display;
    if (way) named += (x11 ? " or WAYLAND_DISPLAY=" : "WAYLAND_DISPLAY=") + std::string(wayland);
    return "no display found (cannot reach " + named + ")";
}

}  // namespace pel
