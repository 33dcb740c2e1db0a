// The input of one frame as the game reads it: the held-frame counters of the keys and the mouse
// buttons (0 while up, n in the n-th frame held), the pointer, and the codes of the keys and of
// the typed characters. The platform fills these once a frame; everything else only reads them.
#pragma once

#include <cstdint>

namespace pel {

// Kit key codes (DirectInput codes of the physical keys) that the game reads.
inline constexpr int kKeyEscape = 0x01;
inline constexpr int kKeyEnter = 0x1C;
inline constexpr int kKeyLeftCtrl = 0x1D;
inline constexpr int kKeyD = 0x20;
inline constexpr int kKeySpace = 0x39;

// Typed characters are codes of the character queue: printable ASCII as itself, 0 for none, and
// one fixed code for each editing key that types no text. The editor reads digits, the comma,
// Backspace and Delete; Enter and the navigation keys mean nothing to it.
inline constexpr int kCharBackspace = 8;
inline constexpr int kCharEnter = 13;
inline constexpr int kCharDelete = 16;
inline constexpr int kCharLeft = 21;
inline constexpr int kCharRight = 22;
inline constexpr int kCharUp = 23;
inline constexpr int kCharDown = 24;
inline constexpr int kCharHome = 25;
inline constexpr int kCharEnd = 26;
inline constexpr int kCharPageUp = 27;
inline constexpr int kCharPageDown = 28;

struct KeyCounters {
    int32_t count[256];  // held-frame counter per kit key code
};

struct MouseState {
    int32_t x;           // pointer x in board pixels; may lie off the board
    int32_t y;           // pointer y, growing downwards
    int32_t buttons[3];  // held-frame counters: [0] left, [1] right, [2] middle (never read)
};

// Applies one sample of the momentary state to the counters: state holds one byte per kit key
// code, non-zero while down; mask has bit 0 for the left button, 1 the right, 2 the middle.
void countKeys(KeyCounters& keys, const uint8_t state[256]);
void countButtons(MouseState& mouse, int mask);

}  // namespace pel
