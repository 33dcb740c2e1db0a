// Free-slot search, culling, and the generation mark of the nail table.
#include "board/nails.h"

#include <atomic>
#include <cstring>

namespace pel {

namespace {

// Shared by every table of every thread: a value handed out once is never handed out again,
// which is what lets a generation stand for contents across copies and games.
std::atomic<uint64_t> lastGeneration{0};

void changed(NailTable& nails) {
    if (nails.generation != 0) touchNails(nails);
}

}  // namespace

void touchNails(NailTable& nails) { nails.generation = lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1; }

void setNail(NailTable& nails, int slot, const Nail& nail) {
    nails.slot[slot] = nail;
    changed(nails);
}

bool sameSlots(const NailTable& a, const NailTable& b) { return std::memcmp(a.slot, b.slot, sizeof a.slot) == 0; }

int findFreeNail(const NailTable& nails) {
    for (int i = 0; i < kNailSlots; ++i) {
        if (nails.slot[i].active == 0) return i;
    }
    return -1;
}

// Called by cullNails only when the table's mark does not say it is culled already.
void cullSlots(NailTable& nails) {
    bool freed = false;
    for (Nail& n : nails.slot) {
        if (n.active != 1) continue;
        if (n.x < 0 || n.x > kBoardWidth || n.y < 0 || n.y > kBoardHeight) {
            n.active = 0;
            freed = true;
        }
    }
    if (freed) changed(nails);
    nails.culled = nails.generation;
}

}  // namespace pel
