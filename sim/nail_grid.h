// A uniform grid over the nail table: for every cell, the nails that stand within kGridReach
// (Chebyshev) of some point of the cell, highest slot first. The ball step reads one cell to
// find every nail it can touch within a short distance of where it stands.
#pragma once

#include <cstdint>

#include "board/nails.h"
#include "sim/walls.h"

namespace pel {

inline constexpr int kGridCell = 32;  // pixels; at least the contact distance 22.65
inline constexpr int kGridCols = 21;  // 0..672; the outer cells reach to infinity
inline constexpr int kGridRows = 16;  // 0..512
inline constexpr int kGridCells = kGridCols * kGridRows;
// A cell lists every nail within this Chebyshev distance of its area. 23 covers a contact
// (22.65 plus rounding); the rest is how far the ball may move before it looks at a cell again:
// a shorter horizon plans more spans, a longer one tests more nails in each. 22 px gave the
// fewest instructions and branch misses on the example boards (16 px about as many misses for
// more instructions; 27, 32 and 48 px more of both).
inline constexpr int kGridReach = 45;
inline constexpr double kGridHorizon = kGridReach - 23;
// How far a span may take the ball from where it was planned (the horizon less a hair): the
// nails its cell lists are then all it can touch.
inline constexpr double kSpanHorizon = kGridHorizon - 0.01;
// A nail's reach box spans at most this many cells per axis.
inline constexpr int kGridSpan = (2 * kGridReach) / kGridCell + 2;

struct GridNail {
    double x;  // centre, as the collision converts it
    double y;
    int32_t slot;  // index in the nail table
};

struct NailGrid {
    uint16_t start[kGridCells + 1];  // cell c lists entry[start[c]] .. entry[start[c + 1] - 1]
    GridNail entry[kNailSlots * kGridSpan * kGridSpan];
};

// The cell holding a point; the outer cells take everything beyond the grid. Scaling by a
// power of two is exact and truncation floors a positive number, so a point on a cell border is
// never misplaced.
inline int gridColumn(double x) {
    double c = x * (1.0 / kGridCell);
    if (!(c > 0.0)) return 0;
    return c >= kGridCols - 1 ? kGridCols - 1 : static_cast<int>(c);
}
inline int gridRow(double y) {
    double r = y * (1.0 / kGridCell);
    if (!(r > 0.0)) return 0;
    return r >= kGridRows - 1 ? kGridRows - 1 : static_cast<int>(r);
}

void buildNailGrid(const NailTable& nails, NailGrid& grid);

// The box that holds every ball centre at which some wall acts; empty (finite false) when a
// wall's numbers are not finite, so that nothing is skipped on its account.
struct WallReach {
    bool finite;
    double left, right, top, bottom;
};
WallReach wallReach(const WallTable& walls);

// The grid and wall box of the tables a step context steps over, with copies of the tables they
// were built for. Plain data, zero to begin with: nothing is allocated to keep or rebuild it.
struct TableCache {
    bool built;
    uint64_t generation;  // changes whenever the grid or the wall box is rebuilt
    NailTable nails;
    WallTable walls;
    WallReach reach;
    NailGrid grid;
};

struct StepTables {
    const NailGrid* grid;
    const WallReach* walls;
    uint64_t generation;
};

// The grid and wall box for these tables, rebuilt in cache when either table differs from the
// one they were built for.
StepTables stepTablesFor(TableCache& cache, const NailTable& nails, const WallTable& walls);

}  // namespace pel
