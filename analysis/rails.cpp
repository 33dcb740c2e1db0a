// Only the close pairs are ever looked at: a rail's links are close pairs, so a nail's
// continuations are among its close neighbours, a handful at most.
#include "analysis/rails.h"

#include <cmath>
#include <numbers>

#include "sim/nail_gap.h"

namespace pel {

namespace {

// The turn at b of the path a -> b -> c, in degrees: 0 straight on, 180 straight back.
double turnDegrees(const Nail& a, const Nail& b, const Nail& c) {
    const double ux = b.x - a.x;
    const double uy = b.y - a.y;
    const double vx = c.x - b.x;
    const double vy = c.y - b.y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180.0 / std::numbers::pi;
}

}  // namespace

std::vector<NailPair> closePairs(const NailTable& nails) {
    std::vector<NailPair> pairs;
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = nails.slot[i];
        if (n.active != 1) continue;
        for (int j = i + 1; j < kNailSlots; ++j) {
            const Nail& m = nails.slot[j];
            if (m.active != 1 || (m.x == n.x && m.y == n.y)) continue;
            if (!ballPassesBetween(n, m)) pairs.push_back(NailPair{i, j, std::sqrt(nailDistanceSquared(n, m))});
        }
    }
    return pairs;
}

std::vector<bool> railLinks(const NailTable& nails, const std::vector<NailPair>& pairs) {
    std::vector<std::vector<int>> near(kNailSlots);
    for (const NailPair& p : pairs) {
        near[static_cast<size_t>(p.a)].push_back(p.b);
        near[static_cast<size_t>(p.b)].push_back(p.a);
    }
    // Whether a nail close to to continues the step from -> to smoothly.
    auto continues = [&](int from, int to) {
        for (int next : near[static_cast<size_t>(to)]) {
            if (next != from && turnDegrees(nails.slot[from], nails.slot[to], nails.slot[next]) <= kRailTurnDegrees)
                return true;
        }
        return false;
    };
    std::vector<bool> links;
    links.reserve(pairs.size());
    for (const NailPair& p : pairs) links.push_back(continues(p.a, p.b) || continues(p.b, p.a));
    return links;
}

}  // namespace pel
