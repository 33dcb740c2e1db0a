// Sprite placement, halves by integer division.
#include "render/sprites.h"

namespace pel {

void drawSprite(Canvas& canvas, ImageHandle image, double cx, double cy, int lift) {
    int w = 0;
    int h = 0;
    if (!canvas.imageSize(image, w, h)) return;
    int ix = static_cast<int>(cx);
    int iy = static_cast<int>(cy) - lift;
    canvas.drawImage(ix - w / 2, iy - h / 2, image, true);
}

}  // namespace pel
