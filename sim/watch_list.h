// The places a flight is watched for: which of them a tested centre came near, and which of them
// a span planned in each grid cell can reach at all.
#pragma once

#include <cstdint>

#include "sim/ball.h"
#include "sim/clear_runs.h"
#include "sim/nail_grid.h"

namespace pel {

// Places a caller asks about: whether some substep tested the ball's centre within contact
// distance of them (where a nail standing there would have been touched). A flight that never
// came that near a place flies the same with a nail added there, which is what lets an
// experiment fly again only the balls that a new nail can change. A place may be watched from
// farther than contact: a flight never that near it is never in contact of any place within
// the difference, wherever a nail may go there. Watching changes nothing of the flight.
inline constexpr int kMaxWatch = 32;
struct WatchList {
    int count;
    double x[kMaxWatch], y[kMaxWatch];
    // 0: within contact, the nail's own test; else within this distance (more than contact).
    double radius[kMaxWatch];
    uint32_t near;  // bit k: place k was that near at a tested substep since it was cleared
    // Bit k of cells[c]: place k may come within its distance of a span planned in grid cell c
    // (indexWatch). A span looks only at its cell's places: most lie far from any one cell.
    uint32_t cells[kGridCells];
};

// Fills the cells of a list whose places are set; before the first flight that watches them.
void indexWatch(WatchList& w);

// Whether a centre at (x, y) is as near watched place k as the list asks.
inline bool watchedNear(const WatchList& w, int k, double x, double y) {
    if (w.radius[k] == 0.0) return touchesNail(x, y, w.x[k], w.y[k]);
    double dx = w.x[k] - x;
    double dy = w.y[k] - y;
    return dy * dy + dx * dx <= w.radius[k] * w.radius[k];
}
inline double watchRadius(const WatchList& w, int k) { return w.radius[k] == 0.0 ? kNailContact : w.radius[k]; }

// How far from a watched place of this radius a span's start may be and still come near it.
constexpr double watchWithin(double radius) { return radius + kMargin + kSpanHorizon + kMargin; }

}  // namespace pel
