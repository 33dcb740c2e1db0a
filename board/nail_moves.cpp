// Moves keep the slot and write only x and y, so undoing one restores the very table before it.
#include "board/nail_moves.h"

#include "board/mirror.h"

namespace pel {

bool repeatFires(int32_t counter) {
    if (counter == 1) return true;
    return counter >= kRepeatDelay && (counter - kRepeatDelay) % kRepeatEvery == 0;
}

bool onBoard(int32_t x, int32_t y) { return x >= 0 && x <= kBoardWidth && y >= 0 && y <= kBoardHeight; }

bool moveNail(NailTable& nails, int slot, int image, int32_t x, int32_t y) {
    if (slot < 0 || slot >= kNailSlots || nails.slot[slot].active != 1 || !onBoard(x, y)) return false;
    setNail(nails, slot, Nail{1, x, y});
    if (image >= 0 && image < kNailSlots && image != slot && nails.slot[image].active == 1)
        setNail(nails, image, Nail{1, mirroredX(x), y});
    return true;
}

}  // namespace pel
