// Mirror images are matched by exact coordinates only: a nail one pixel off the image is another
// nail, and mirror editing leaves it alone.
#include "board/mirror.h"

namespace pel {

int mirrorImageOf(const NailTable& nails, int32_t x, int32_t y, int self) {
    if (x == kMirrorAxis) return -1;
    const int32_t ix = mirroredX(x);
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = nails.slot[i];
        if (i != self && n.active == 1 && n.x == ix && n.y == y) return i;
    }
    return -1;
}

int placeMirrorImage(NailTable& nails, int32_t x, int32_t y, int placed) {
    if (x == kMirrorAxis || mirrorImageOf(nails, x, y, placed) >= 0) return -1;
    const int slot = findFreeNail(nails);
    if (slot < 0) return -1;
    setNail(nails, slot, Nail{1, mirroredX(x), y});
    return slot;
}

int removeMirrorImage(NailTable& nails, int32_t x, int32_t y) {
    const int slot = mirrorImageOf(nails, x, y, -1);
    if (slot < 0) return -1;
    const Nail n = nails.slot[slot];
    setNail(nails, slot, Nail{0, n.x, n.y});
    return slot;
}

}  // namespace pel
