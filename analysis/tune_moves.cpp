// The rules are those of the start: a pair of nails already too close to pass between in the
// start may stay so, and a moved nail is tested against the others where they stand after the
// whole move.
#include "analysis/tune_moves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/check.h"
#include "sim/nail_gap.h"

namespace pel {

namespace {

// Only the two places count here, so callers must first skip slots that hold no active nail, as
// placeAllowed does.
bool tooClose(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return !ballPassesBetween(Nail{1, ax, ay}, Nail{1, bx, by});
}

// Half the radius is rounded up, so radius 5 gives 3 and 5. Radius 1 gives 1 twice, and the
// duplicate is dropped so that no move is offered two times.
std::vector<int> lengthsFor(int radius) {
    std::vector<int> lengths{(radius + 1) / 2, radius};
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

// The move within the rules once all of its nails stand at their new places.
bool moveAllowed(const NailTable& start, const NailTable& layout, const MovableNails& nails, const TuneMove& m,
                 int radius) {
    // All the nails are put in place before the first test. Two nails shifted by the same step are
    // then compared at their unchanged spacing, not one at its new place against the other at its
    // old one.
    NailTable after = movedLayout(layout, nails, m);
    for (size_t j = 0; j < m.nails.size(); ++j) {
        const int slot = nails.slots[static_cast<size_t>(m.nails[j])];
        if (!placeAllowed(start, after, slot, m.to[j][0], m.to[j][1], radius)) return false;
    }
    return true;
}

}  // namespace

bool placeAllowed(const NailTable& start, const NailTable& layout, int slot, int32_t x, int32_t y, int radius) {
    const Nail& s = start.slot[slot];
    if (x < 0 || x > kBoardWidth || y < 0 || y > kBoardHeight) return false;
    // The radius holds for each axis alone, so radius 4 allows (4, 4) from the start. It is
    // measured from the start and not from layout, so that moves taken one after another cannot
    // carry a nail further away. Widening before the subtraction keeps it from overflowing.
    if (std::abs(static_cast<int64_t>(x) - s.x) > radius || std::abs(static_cast<int64_t>(y) - s.y) > radius)
        return false;
    for (int o = 0; o < kNailSlots; ++o) {
        if (o == slot || layout.slot[o].active != 1) continue;
        // A pair already too close in the start is exempt however near it comes now; any other
        // pair must stay passable.
        if (tooClose(x, y, layout.slot[o].x, layout.slot[o].y) && !tooClose(s.x, s.y, start.slot[o].x, start.slot[o].y))
            return false;
    }
    return true;
}

std::vector<TuneMove> singleMoves(const NailTable& start, const NailTable& layout, const MovableNails& nails, int nail,
                                  int radius) {
    std::vector<TuneMove> out;
    // Steps begin at the nail's present place while the rules look back to the start: with radius
    // 4, a nail already 3 to the right may not go 2 further right, but may go 4 left.
    const Nail& n = layout.slot[nails.slots[static_cast<size_t>(nail)]];
    for (int d : lengthsFor(radius)) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                TuneMove m{{nail}, {std::array<int32_t, 2>{n.x + dx * d, n.y + dy * d}}};
                if (moveAllowed(start, layout, nails, m, radius)) out.push_back(m);
            }
        }
    }
    return out;
}

std::vector<std::array<int, 2>> nearbyPairs(const NailTable& start, const MovableNails& nails) {
    std::vector<std::array<int, 2>> out;
    const int count = static_cast<int>(nails.slots.size());
    for (int a = 0; a < count; ++a) {
        // Starting b after a lists each pair once, with the better ranked nail first. Places are
        // the start's, so the list stays valid as nails move.
        for (int b = a + 1; b < count; ++b) {
            const Nail& p = start.slot[nails.slots[static_cast<size_t>(a)]];
            const Nail& q = start.slot[nails.slots[static_cast<size_t>(b)]];
            double dx = static_cast<double>(p.x) - q.x;
            double dy = static_cast<double>(p.y) - q.y;
            // Squares are compared, and the limit itself counts: offsets of 60 and 80 give 10000,
            // which is still near.
            if (dx * dx + dy * dy <= kPairReach * kPairReach) out.push_back({a, b});
        }
    }
    // The pairs of the nails that matter most first.
    std::stable_sort(out.begin(), out.end(), [](const auto& u, const auto& v) { return u[0] + u[1] < v[0] + v[1]; });
    return out;
}

std::vector<TuneMove> pairMoves(const NailTable& start, const NailTable& layout, const MovableNails& nails,
                                std::array<int, 2> pair, int radius) {
    std::vector<TuneMove> out;
    const Nail& p = layout.slot[nails.slots[static_cast<size_t>(pair[0])]];
    const Nail& q = layout.slot[nails.slots[static_cast<size_t>(pair[1])]];
    // Both nails go into one move, so that moveAllowed judges them together and a pair is offered
    // whole or not at all.
    auto add = [&](int pdx, int pdy, int qdx, int qdy) {
        TuneMove m{{pair[0], pair[1]},
                   {std::array<int32_t, 2>{p.x + pdx, p.y + pdy}, std::array<int32_t, 2>{q.x + qdx, q.y + qdy}}};
        if (moveAllowed(start, layout, nails, m, radius)) out.push_back(m);
    };
    for (int d : lengthsFor(radius)) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx != 0 || dy != 0) add(dx * d, dy * d, dx * d, dy * d);
            }
        }
        // Opposite steps change the offset by twice d: with p.x 10, q.x 20 and d 4, s = -1 gives 6
        // and 24, and s = 1 gives 14 and 16.
        for (int s : {-1, 1}) {
            add(s * d, 0, -s * d, 0);
            add(0, s * d, 0, -s * d);
        }
    }
    return out;
}

// A nail that moved and came back is left out, and equal layouts give an empty move. Nails are
// listed in rank order as indices into nails, not as slots.
TuneMove differenceOf(const NailTable& from, const NailTable& to, const MovableNails& nails) {
    TuneMove m;
    for (size_t k = 0; k < nails.slots.size(); ++k) {
        const Nail& a = from.slot[nails.slots[k]];
        const Nail& b = to.slot[nails.slots[k]];
        if (a.x == b.x && a.y == b.y) continue;
        m.nails.push_back(static_cast<int>(k));
        m.to.push_back({b.x, b.y});
    }
    return m;
}

// from must be the layout before the move. A nail at x 100 sent to 105 is kept as a step of 5, at
// the same index in by as in the move's nails.
Step stepOf(const NailTable& from, const MovableNails& nails, const TuneMove& m) {
    Step s{m, {}};
    for (size_t j = 0; j < m.nails.size(); ++j) {
        const Nail& n = from.slot[nails.slots[static_cast<size_t>(m.nails[j])]];
        s.by.push_back({m.to[j][0] - n.x, m.to[j][1] - n.y});
    }
    return s;
}

// Only the targets are rewritten: a step of 5 taken from x 98 leads to 103. The rules are not
// tested here, so a caller starting from another layout has to test the new places.
TuneMove stepFrom(const NailTable& at, const MovableNails& nails, const Step& s) {
    TuneMove m = s.move;
    for (size_t j = 0; j < m.nails.size(); ++j) {
        const Nail& n = at.slot[nails.slots[static_cast<size_t>(m.nails[j])]];
        m.to[j] = {n.x + s.by[j][0], n.y + s.by[j][1]};
    }
    return m;
}

}  // namespace pel
