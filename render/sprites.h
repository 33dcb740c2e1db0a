// Sprite placement: an image drawn centred on a board position.
#pragma once

#include "interfaces/canvas.h"

namespace pel {

inline constexpr int kShooterLift = 20;  // the shooter is drawn this much above its centre

// Draws image centred on the truncated (cx, cy - lift), transparency on; an invalid image draws
// nothing.
void drawSprite(Canvas& canvas, ImageHandle image, double cx, double cy, int lift);

}  // namespace pel
