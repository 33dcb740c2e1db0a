// Nail placement: the hit test under the pointer and the guide snapping of a new nail onto the
// four lines through the anchor nail.
#pragma once

#include <cstdint>

#include "board/nails.h"
#include "core/input.h"

namespace pel {

struct GuideAnchor {
    double x;  // the anchor nail's coordinates, copied when guide mode went on
    double y;
    int32_t guideMode;  // 1 while Left Ctrl holds an anchor
};

// The four guide lines through the anchor, in candidate order (which is also the tie-break).
enum class GuideLine : int { Horizontal = 0, Vertical = 1, FallingDiagonal = 2, RisingDiagonal = 3 };

inline constexpr double kSnapDistance = 30.0;

// Lowest slot with active exactly 1 within 4 pixels of the pointer (squared distance <= 16), or -1.
int nailUnderMouse(const NailTable& nails, const MouseState& mouse);

// Where a click at the pointer puts a nail: under the pointer, or snapped onto the nearest guide
// line within 30 pixels while guide mode is on.
void snapTarget(const MouseState& mouse, const GuideAnchor& anchor, int32_t& x, int32_t& y);

// Places a nail at the snap target in the lowest free slot; with no free slot nothing happens.
void placeNail(NailTable& nails, const MouseState& mouse, const GuideAnchor& anchor);

}  // namespace pel
