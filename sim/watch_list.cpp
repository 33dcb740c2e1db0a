// A cell's places are found once per list, so that the span planned in a cell looks only at
// those.
#include "sim/watch_list.h"

#include <algorithm>
#include <cmath>

namespace pel {

void indexWatch(WatchList& w) {
    // A cell's edges as gridColumn and gridRow draw them: the outer cells reach to infinity. A
    // place counts for a cell when it lies within its distance (and a pixel more, for the
    // rounding of the span's own test) of some point of it.
    auto edge = [](int i, int last) { return i == 0 ? -HUGE_VAL : i > last ? HUGE_VAL : i * double{kGridCell}; };
    for (int row = 0; row < kGridRows; ++row) {
        for (int col = 0; col < kGridCols; ++col) {
            uint32_t bits = 0;
            for (int k = 0; k < w.count; ++k) {
                const double within = watchWithin(watchRadius(w, k)) + 1.0;
                const double dx =
                    std::max({edge(col, kGridCols - 1) - w.x[k], 0.0, w.x[k] - edge(col + 1, kGridCols - 1)});
                const double dy =
                    std::max({edge(row, kGridRows - 1) - w.y[k], 0.0, w.y[k] - edge(row + 1, kGridRows - 1)});
                bits |= dx * dx + dy * dy <= within * within ? uint32_t{1} << k : 0;
            }
            w.cells[row * kGridCols + col] = bits;
        }
    }
}

}  // namespace pel
