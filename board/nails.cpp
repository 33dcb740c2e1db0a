// Free-slot search, culling, and the generation mark of the nail table.
#include "board/nails.h"

#include <atomic>
#include <cstring>

namespace pel {

namespace {

// Shared by every table of every thread: a value handed out once is never handed out again,
// which is what lets a generation stand for contents across copies and games. Each thread takes
// a block of values at a time: a flight marks its game's table when it starts, and a counter
// every thread wrote for every launch kept its cache line moving between cores.
std::atomic<uint64_t> lastGeneration{0};
constexpr uint64_t kGenerationBlock = 4096;

uint64_t nextGeneration() {
    thread_local uint64_t next = 0;
    thread_local uint64_t end = 0;
    if (next == end) {
        next = lastGeneration.fetch_add(kGenerationBlock, std::memory_order_relaxed) + 1;
        end = next + kGenerationBlock;
    }
    return next++;
}

void changed(NailTable& nails) {
    if (nails.generation != 0) touchNails(nails);
}

}  // namespace

void touchNails(NailTable& nails) { nails.generation = nextGeneration(); }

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
