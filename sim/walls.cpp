// The wall table's values. The collision itself is the ball's own operation.
#include "sim/walls.h"

namespace pel {

WallTable startWalls() {
    WallTable t{};
    for (int i = 0; i < kWallCount; ++i) t.wall[i] = Wall{177.0 + 48.0 * i, 2.0, 422.0, 500.0};
    return t;
}

}  // namespace pel
