// Mirror editing: the image of a nail at (x, y) is the nail at exactly (640 - x, y), across the
// vertical line x = 320. These find an image and place or free one beside the edit of its nail.
#pragma once

#include <cstdint>

#include "board/nails.h"

namespace pel {

inline constexpr int32_t kMirrorAxis = kBoardWidth / 2;

inline int32_t mirroredX(int32_t x) { return kBoardWidth - x; }

// The lowest slot other than self with active exactly 1 at exactly (640 - x, y); -1 when none
// stands there or x lies on the axis (a nail there is its own image).
int mirrorImageOf(const NailTable& nails, int32_t x, int32_t y, int self);

// After a placement at (x, y) in slot placed: the image in the lowest free slot, unless x is on
// the axis or a nail already stands there. The slot taken, or -1 (none placed; also when the
// table is full).
int placeMirrorImage(NailTable& nails, int32_t x, int32_t y, int placed);

// After the removal of a nail from (x, y): frees its image. The slot freed, or -1.
int removeMirrorImage(NailTable& nails, int32_t x, int32_t y);

}  // namespace pel
