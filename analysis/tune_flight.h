// A flight with what the tune search needs to know of it afterwards: its visits, the nails it
// bounced off, and the grid cells its path may have come through. A move of one nail can
// change the flight only if the ball bounced off the nail, or if some substep tested the ball
// within contact distance of the nail's new place; the cells cover every place tested.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/flights.h"
#include "analysis/launch.h"

namespace pel {

inline constexpr int kCellSize = 16;
inline constexpr int kCellOrigin = -32;  // px; the grid covers the board and a margin round it
inline constexpr int kCellColumns = 44;
inline constexpr int kCellRows = 34;
inline constexpr int kCellCount = kCellColumns * kCellRows;

using CellMask = std::array<uint64_t, (kCellCount + 63) / 64>;

struct PathBall {
    std::array<int32_t, kPocketCount> visits;
    SlotBits bounced;  // every slot at a centre the ball bounced off
    CellMask cells;    // cells that hold every substep position at which the ball was tested
};

// Ball number index flown over layout by flyBall, with its path noted frame by frame through the
// flyer's frame hook. flyer.bounces must be set.
PathBall flyPath(Flyer& flyer, const NailTable& layout, uint64_t seed, uint64_t index);

// The cells within contact distance of a nail at (x, y).
CellMask contactCells(int32_t x, int32_t y);

// True when a move of slot to (x, y), whose contact cells are given, may change this ball.
bool mayChange(const PathBall& ball, int slot, const CellMask& contact);

}  // namespace pel
