// Building the nail grid and the wall box, and keeping both for the tables last stepped over.
#include "sim/nail_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/ball.h"

namespace pel {

namespace {

// floor(v / kGridCell) clamped to [0, limit - 1], in integers: nail coordinates are any int32.
int clampedCell(int64_t v, int limit) {
    int64_t c = v >= 0 ? v / kGridCell : -((-v + kGridCell - 1) / kGridCell);
    return static_cast<int>(std::clamp<int64_t>(c, 0, limit - 1));
}

struct NailBox {
    int col0, col1, row0, row1;
};

NailBox boxOf(const Nail& n) {
    return {clampedCell(int64_t{n.x} - kGridReach, kGridCols), clampedCell(int64_t{n.x} + kGridReach, kGridCols),
            clampedCell(int64_t{n.y} - kGridReach, kGridRows), clampedCell(int64_t{n.y} + kGridReach, kGridRows)};
}

}  // namespace

void buildNailGrid(const NailTable& nails, NailGrid& grid) {
    uint16_t count[kGridCells] = {};
    for (const Nail& n : nails.slot) {
        if (n.active != 1) continue;
        NailBox b = boxOf(n);
        for (int r = b.row0; r <= b.row1; ++r)
            for (int c = b.col0; c <= b.col1; ++c) ++count[r * kGridCols + c];
    }
    grid.start[0] = 0;
    for (int i = 0; i < kGridCells; ++i) grid.start[i + 1] = static_cast<uint16_t>(grid.start[i] + count[i]);
    uint16_t fill[kGridCells];
    std::memcpy(fill, grid.start, sizeof fill);
    // Highest slot first: the first touching nail a cell offers is the one the collision picks.
    for (int i = kNailSlots - 1; i >= 0; --i) {
        const Nail& n = nails.slot[i];
        if (n.active != 1) continue;
        NailBox b = boxOf(n);
        for (int r = b.row0; r <= b.row1; ++r)
            for (int c = b.col0; c <= b.col1; ++c)
                grid.entry[fill[r * kGridCols + c]++] = GridNail{static_cast<double>(n.x), static_cast<double>(n.y), i};
    }
}

WallReach wallReach(const WallTable& walls) {
    WallReach box{true, 0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < kWallCount; ++i) {
        const Wall& w = walls.wall[i];
        double l = w.x - w.halfWidth;
        double r = w.halfWidth + w.x;
        double lo = std::min(l, r) - kBallRadius;
        double hi = std::max(l, r) + kBallRadius;
        if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(w.top) || !std::isfinite(w.bottom)) {
            return WallReach{false, 0.0, 0.0, 0.0, 0.0};
        }
        if (i == 0) {
            box = WallReach{true, lo, hi, w.top, w.bottom};
        } else {
            box.left = std::min(box.left, lo);
            box.right = std::max(box.right, hi);
            box.top = std::min(box.top, w.top);
            box.bottom = std::max(box.bottom, w.bottom);
        }
    }
    return box;
}

namespace {

// Bit for bit: a table that is equal but not identical (0 against -0) is simply built again.
// Asked every frame of every flight: the differences are gathered without a branch.
bool sameWalls(const WallTable& a, const WallTable& b) {
    using Bits = uint64_t __attribute__((vector_size(16)));
    static_assert(sizeof(WallTable) % sizeof(Bits) == 0);
    const auto* u = reinterpret_cast<const unsigned char*>(&a);
    const auto* v = reinterpret_cast<const unsigned char*>(&b);
    Bits any = {0, 0};
#pragma GCC unroll 16
    for (size_t at = 0; at < sizeof(WallTable); at += sizeof(Bits)) {
        Bits p;
        Bits q;
        std::memcpy(&p, u + at, sizeof p);
        std::memcpy(&q, v + at, sizeof q);
        any |= p ^ q;
    }
    return (any[0] | any[1]) == 0;
}

}  // namespace

StepTables stepTablesFor(TableCache& cache, const NailTable& nails, const WallTable& walls) {
    // The table's mark answers in one comparison while it names the contents the grid was built
    // for; otherwise the slots are compared, and equal slots adopt the table's mark.
    if (!cache.built || !sameNails(cache.nails, nails)) {
        cache.nails = nails;
        buildNailGrid(nails, cache.grid);
        ++cache.generation;
    } else {
        cache.nails.generation = nails.generation;
    }
    if (!cache.built || !sameWalls(cache.walls, walls)) {
        cache.walls = walls;
        cache.reach = wallReach(walls);
        ++cache.generation;
    }
    cache.built = true;
    return {&cache.grid, &cache.reach, cache.generation};
}

}  // namespace pel
