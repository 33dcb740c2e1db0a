// The one place the kit's input is read: a frame never asks the kit twice.
#include "app/input.h"

#include "interfaces/kit.h"

namespace pel {

void sampleInput(Kit& kit, KeyCounters& keys, MouseState& mouse) {
    uint8_t state[256];
    kit.keyboardState(state);
    countKeys(keys, state);
    int x = 0;
    int y = 0;
    kit.mousePosition(x, y);
    mouse.x = x;
    mouse.y = y;
    countButtons(mouse, kit.mouseButtons());
}

}  // namespace pel
