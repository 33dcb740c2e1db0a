// The input of one frame as the game reads it: the held-frame counters of the keys and the mouse
// buttons (0 while up, n in the n-th frame held), the pointer, the typed character, and the codes
// of the keys and of the characters. Sampling fills the record once a frame; everything else only
// reads it.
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

// Everything one frame samples, filled once at its start and only read after that: the key and
// button counters, the pointer, and the one typed character that reaches the editor. The record
// is what a session's journal keeps.
struct FrameInput {
    KeyCounters keys;
    MouseState mouse;
    int32_t typed;  // the character code the editor takes this frame; 0 for none
};

// What the devices say at one moment, before any counting.
struct DeviceState {
    uint8_t keys[256];  // one byte per kit key code, non-zero while down
    int32_t x;          // the pointer in board pixels
    int32_t y;
    int32_t buttons;  // the buttons down: bit 0 the left, 1 the right, 2 the middle
    int32_t typed;    // the oldest character typed since the last frame, 0 for none
};

// Applies one sample of the momentary state to the counters: state holds one byte per kit key
// code, non-zero while down; mask has bit 0 for the left button, 1 the right, 2 the middle.
void countKeys(KeyCounters& keys, const uint8_t state[256]);
void countButtons(MouseState& mouse, int mask);
// The whole moment into the record: keys, then the pointer, then the buttons, then the character.
void countInput(FrameInput& input, const DeviceState& now);

}  // namespace pel
