// On-board coordinates are at most 640 apart, so the squared distance is an exact integer in a
// double; 45.3^2 = 2052.09 lies between two integers, so no rounding decides a pair.
#include "sim/nail_gap.h"

#include <cmath>

namespace pel {

double nailDistanceSquared(const Nail& a, const Nail& b) {
    const auto dx = static_cast<double>(int64_t{b.x} - a.x);
    const auto dy = static_cast<double>(int64_t{b.y} - a.y);
    return dx * dx + dy * dy;
}

bool ballPassesBetween(const Nail& a, const Nail& b) { return !(nailDistanceSquared(a, b) < kPassGap * kPassGap); }

Neighbour nearestNail(const NailTable& nails, int slot) {
    Neighbour best{-1, 0.0};
    double bestSquared = 0.0;
    const Nail& me = nails.slot[slot];
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = nails.slot[i];
        if (i == slot || n.active != 1) continue;
        const double d2 = nailDistanceSquared(me, n);
        if (best.slot < 0 || d2 < bestSquared) {
            best.slot = i;
            bestSquared = d2;
        }
    }
    if (best.slot >= 0) best.distance = std::sqrt(bestSquared);
    return best;
}

}  // namespace pel
