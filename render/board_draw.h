// Drawing of the board: the pocket counts and their font, the editor overlay (guide lines,
// coordinate label, typed entry), then the nails and walls at alpha 150 over it.
#pragma once

#include "board/editor.h"
#include "board/nails.h"
#include "board/placement.h"
#include "core/input.h"
#include "interfaces/canvas.h"
#include "render/edit_draw.h"
#include "sim/pockets.h"
#include "sim/walls.h"

namespace pel {

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kRed = 0xFF0000;
inline constexpr int kBoardAlpha = 150;

// What the board drawing reads; it never writes any of it.
struct BoardView {
    const NailTable& nails;
    const WallTable& walls;
    const GuideAnchor& guide;
    const EntryBuffer& entry;
    const MouseState& mouse;
    const EditMarks* edit = nullptr;  // with --edit: its marks, and the label with the gap
};

// The font of the pocket counts, made once at start-up; -1 when none can be made (then the
// counts are not drawn).
FontHandle createCounterFont(Canvas& canvas);

// Each of the first six pockets' totals, centred 90 px above the pocket, opaque.
void drawPocketCounters(const PocketTable& pockets, FontHandle font, Canvas& canvas);

// The editor overlay with blending off, then nails and walls at alpha 150, then blending off.
void drawBoard(const BoardView& view, Canvas& canvas);

void drawEditorOverlay(const BoardView& view, Canvas& canvas);

// Only the nails and walls, at alpha 150 (used for backgrounds of pictures of the board).
void drawNailsAndWalls(const NailTable& nails, const WallTable& walls, Canvas& canvas);

}  // namespace pel
