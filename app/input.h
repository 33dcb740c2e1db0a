// Input sampling: the kit's momentary key and button state read once per frame into the held-frame
// counters and the pointer that the rest of the frame reads.
#pragma once

#include "core/input.h"

namespace pel {

class Kit;

// Samples the kit once: key counters, then the pointer position, then the button counters.
void sampleInput(Kit& kit, KeyCounters& keys, MouseState& mouse);

}  // namespace pel
