// Moving nails that stand: a move to a new place and a nudge by a few pixels, both keeping the
// nail's slot (the highest touching slot wins a contact, so a new slot could change the bounces),
// each taking the nail's mirror image along when it has one. Also the arrows' key repeat.
#pragma once

#include <cstdint>

#include "board/nails.h"

namespace pel {

// Frames an arrow is held before it repeats, and the frames between repeats: about half a
// second, then 20 steps a second at 60 frames a second, as text editors repeat keys.
inline constexpr int32_t kRepeatDelay = 30;
inline constexpr int32_t kRepeatEvery = 3;

// Whether a key held for counter frames fires: on the press, then repeating after the delay.
bool repeatFires(int32_t counter);

// Inside 0..640 x 0..480, bounds included, where the cull keeps a nail.
bool onBoard(int32_t x, int32_t y);

// Moves the nail in slot to (x, y), and the nail in slot image (when not -1) to the mirror place
// (640 - x, y). Refused, changing nothing, when (x, y) is off the board or slot holds no nail.
// Returns whether it moved.
bool moveNail(NailTable& nails, int slot, int image, int32_t x, int32_t y);

}  // namespace pel
