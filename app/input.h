// Input sampling: the kit's momentary key and button state turned, once per frame, into
// held-frame counters (0 while up, n in the n-th frame held). Everything else reads input here.
#pragma once

#include <cstdint>

namespace pel {

class Kit;

// Kit key codes (DirectInput codes of the physical keys) that the game reads.
inline constexpr int kKeyEscape = 0x01;
inline constexpr int kKeyEnter = 0x1C;
inline constexpr int kKeyLeftCtrl = 0x1D;
inline constexpr int kKeyD = 0x20;
inline constexpr int kKeySpace = 0x39;

struct KeyCounters {
    int32_t count[256];  // held-frame counter per kit key code
};

struct MouseState {
    int32_t x;           // pointer x in board pixels; may lie off the board
    int32_t y;           // pointer y, growing downwards
    int32_t buttons[3];  // held-frame counters: [0] left, [1] right, [2] middle (never read)
};

// Applies one sample of raw state to the counters; the frame function's sampleInput uses it.
void countKeys(KeyCounters& keys, const uint8_t state[256]);
void countButtons(MouseState& mouse, int mask);

// Samples the kit once: key counters, then the pointer position, then the button counters.
void sampleInput(Kit& kit, KeyCounters& keys, MouseState& mouse);

}  // namespace pel
