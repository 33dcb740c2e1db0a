// The one place a frame's input is read: a frame never asks its source twice.
#include "app/input.h"

#include "interfaces/kit.h"

namespace pel {

void DeviceInput::read(DeviceState& now) {
    kit_.keyboardState(now.keys);
    kit_.mousePosition(now.x, now.y);
    now.buttons = kit_.mouseButtons();
    now.typed = kit_.takeChar();
    kit_.clearChars();
}

void sampleInput(InputSource& source, FrameInput& input) {
    DeviceState now{};
    source.read(now);
    countInput(input, now);
}

}  // namespace pel
