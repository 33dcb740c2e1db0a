// The nail table: the board's layout, 150 slots, and the two rules every editor of it shares
// (the free-slot search and the per-frame culling of nails off the board).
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
};

// Lowest slot whose active is 0, or -1 when none is free. Odd active values count as occupied,
// so a slot read from a hand-edited file is never overwritten.
int findFreeNail(const NailTable& nails);

// Frees every nail off the board; the bounds 640 and 480 are on the board.
void cullNails(NailTable& nails);

}  // namespace pel
