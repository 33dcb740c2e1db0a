// The physical-key map: SDL scancodes to kit key codes (the DirectInput codes of the same keys on
// a standard 104/105-key keyboard, with the keypad, function and media keys, and the Japanese
// keys). A code names where the key is on the keyboard, not what it types.
#pragma once

#include <cstdint>

namespace pel {

// The kit key code of an SDL scancode; 0 for a key the kit has no code for.
int kitKeyOf(int scancode);

// keys[code] = 1 for every kit key code whose key is down in the SDL state of count scancodes,
// 0 for the others.
void kitKeyboardState(const uint8_t* sdlState, int count, uint8_t keys[256]);

}  // namespace pel
