// The nail table: the board's layout, 150 slots, the mark that says which contents it holds, and
// the rules every editor of it shares (the free-slot search, the per-frame culling of nails off
// the board, and the writes that keep the mark true).
#pragma once

#include <cstdint>

namespace pel {

inline constexpr int kNailSlots = 150;
inline constexpr int kBoardWidth = 640;
inline constexpr int kBoardHeight = 480;

struct Nail {
    int32_t active;  // 1: a nail stands here; 0: free; anything else is kept but is no nail
    int32_t x;       // centre, board pixels
    int32_t y;
};

struct NailTable {
    Nail slot[kNailSlots];
    // Which contents the slots hold. 0: unmarked, and whoever depends on the contents reads them
    // all. Any other value is taken from one counter for the whole process, so no two different
    // contents ever carry the same one; a copy carries its original's, as it carries its slots.
    // A marked table's slots are written only through setNail, or followed by touchNails.
    uint64_t generation = 0;
    // The generation the cull last ran over and found nothing to free in (0: none).
    uint64_t culled = 0;
};

// Gives the table a generation of its own: call it after writing slots or assigning a table
// by other means than setNail.
void touchNails(NailTable& nails);

// Writes one slot. A marked table gets a new generation; an unmarked one stays unmarked.
void setNail(NailTable& nails, int slot, const Nail& nail);

// Whether a and b hold the same slots, read one by one.
bool sameSlots(const NailTable& a, const NailTable& b);

// Whether a and b hold the same slots: by generation when both carry the same mark, else by
// reading every slot. The step asks it every frame, so the mark's answer is inline.
inline bool sameNails(const NailTable& a, const NailTable& b) {
    return (a.generation != 0 && a.generation == b.generation) || sameSlots(a, b);
}

// Lowest slot whose active is 0, or -1 when none is free. Odd active values count as occupied,
// so a slot read from a hand-edited file is never overwritten.
int findFreeNail(const NailTable& nails);

// Frees every nail off the board; the bounds 640 and 480 are on the board. The cull only frees
// slots, so running it over what it last left gives the same table again: while the generation
// is the one it last finished with there is nothing to do, which every frame asks inline.
void cullSlots(NailTable& nails);
inline void cullNails(NailTable& nails) {
    if (nails.generation != 0 && nails.culled == nails.generation) return;
    cullSlots(nails);
}

}  // namespace pel
