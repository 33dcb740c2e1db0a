// The seven partition walls near the bottom of the board, between which the pockets lie.
#pragma once

namespace pel {

struct Wall {
    double x;          // centre line
    double halfWidth;  // faces at x - halfWidth and x + halfWidth
    double top;        // smallest ball-centre y at which the wall acts
    double bottom;     // largest ball-centre y at which the wall acts
};

inline constexpr int kWallCount = 7;

struct WallTable {
    Wall wall[kWallCount];
};

// 48 px apart from x = 177, 4 px thick, acting for ball centres from y = 422 to 500.
WallTable startWalls();

}  // namespace pel
