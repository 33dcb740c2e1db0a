// Hit test and guide snapping. Every distance is formed in one fixed order of operations, so that
// ties between lines are decided exactly as the player sees them drawn.
#include "board/placement.h"

#include <cmath>

namespace pel {

int nailUnderMouse(const NailTable& nails, const MouseState& mouse) {
    for (int i = 0; i < kNailSlots; ++i) {
        const Nail& n = nails.slot[i];
        if (n.active != 1) continue;
        // Differences in 64-bit ints, squares in doubles: a nail read from the file may sit near
        // the ends of the 32-bit range until the first culling, and the difference must not overflow.
        double dx = static_cast<double>(int64_t{mouse.x} - n.x);
        double dy = static_cast<double>(int64_t{mouse.y} - n.y);
        if (dy * dy + dx * dx <= 16.0) return i;
    }
    return -1;
}

namespace {

struct Candidate {
    GuideLine kind;
    double distance;
};

int32_t truncated(double v) { return static_cast<int32_t>(v); }

}  // namespace

void snapTarget(const MouseState& mouse, const GuideAnchor& anchor, int32_t& x, int32_t& y) {
    const int mx = mouse.x;
    const int my = mouse.y;
    x = mx;
    y = my;
    if (anchor.guideMode == 0) return;

    const double ax = anchor.x;
    const double ay = anchor.y;
    const double root2 = std::sqrt(2.0);
    const double distances[4] = {
        std::fabs(ay - my),
        std::fabs(ax - mx),
        std::fabs((static_cast<double>(my - mx) - (ay - ax)) / root2),
        std::fabs((static_cast<double>(mx + my) - (ax + ay)) / root2),
    };
    Candidate collected[4];
    int count = 0;
    for (int kind = 0; kind < 4; ++kind) {
        if (distances[kind] <= kSnapDistance) collected[count++] = {static_cast<GuideLine>(kind), distances[kind]};
    }
    bool chosen = false;
    GuideLine best = GuideLine::Horizontal;
    double bestDistance = 31.0;
    for (int i = 0; i < count; ++i) {
        if (collected[i].distance < bestDistance) {
            chosen = true;
            best = collected[i].kind;
            bestDistance = collected[i].distance;
        }
    }
    if (!chosen) return;
    // On the diagonals the nail keeps the pointer's row and slides along it onto the line.
    switch (best) {
        case GuideLine::Horizontal: y = truncated(ay); break;
        case GuideLine::Vertical: x = truncated(ax); break;
        case GuideLine::FallingDiagonal: x = truncated((my - ay) + ax); break;
        case GuideLine::RisingDiagonal: x = truncated(ax - (my - ay)); break;
    }
}

void placeNail(NailTable& nails, const MouseState& mouse, const GuideAnchor& anchor) {
    int slot = findFreeNail(nails);
    if (slot < 0) return;
    int32_t x = 0;
    int32_t y = 0;
    snapTarget(mouse, anchor, x, y);
    setNail(nails, slot, Nail{1, x, y});
}

}  // namespace pel
