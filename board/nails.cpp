// Free-slot search and culling over the nail table.
#include "board/nails.h"

namespace pel {

int findFreeNail(const NailTable& nails) {
    for (int i = 0; i < kNailSlots; ++i) {
        if (nails.slot[i].active == 0) return i;
    }
    return -1;
}

void cullNails(NailTable& nails) {
    for (Nail& n : nails.slot) {
        if (n.active != 1) continue;
        if (n.x < 0 || n.x > kBoardWidth || n.y < 0 || n.y > kBoardHeight) n.active = 0;
    }
}

}  // namespace pel
