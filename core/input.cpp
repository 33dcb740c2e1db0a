// Held-frame counters. There is no cap and no debouncing: a press between two samples is never
// seen, because the platform reports the state of the moment, not a queue of presses.
#include "core/input.h"

namespace pel {

namespace {
int32_t counted(int32_t counter, bool down) {
    // A key held for over a year of frames stops counting at INT32_MAX rather than overflow.
    if (!down) return 0;
    return counter == INT32_MAX ? counter : counter + 1;
}
}  // namespace

void countKeys(KeyCounters& keys, const uint8_t state[256]) {
    for (int code = 0; code < 256; ++code) keys.count[code] = counted(keys.count[code], state[code] != 0);
}

void countButtons(MouseState& mouse, int mask) {
    for (int i = 0; i < 3; ++i) mouse.buttons[i] = counted(mouse.buttons[i], (mask & (1 << i)) != 0);
}

void countInput(FrameInput& input, const DeviceState& now) {
    countKeys(input.keys, now.keys);
    input.mouse.x = now.x;
    input.mouse.y = now.y;
    countButtons(input.mouse, now.buttons);
    input.typed = now.typed;
}

}  // namespace pel
