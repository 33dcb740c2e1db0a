// The whole game state and the two entry points every driver calls: start-up and one frame.
// The window program, pelmora-sim and the tests run the game only through these.
#pragma once

#include <string>

#include "app/input.h"
#include "board/editor.h"
#include "board/nails.h"
#include "board/placement.h"
#include "platform/kit.h"
#include "sim/ball.h"
#include "sim/pockets.h"
#include "sim/shooter.h"
#include "sim/walls.h"

namespace pel {

// Every table of the running game; one instance lives for the whole run.
struct Game {
    KeyCounters keys;
    MouseState mouse;
    NailTable nails;
    GuideAnchor guide;
    EntryBuffer entry;
    Shooter shooter;
    Ball ball;
    WallTable walls;
    PocketTable pockets;
    FontHandle counterFont;
};

enum class FrameEnd {
    Running,  // the frame was presented; go on
    Escape,   // Escape: the layout was saved (or the save failed), the frame was not presented
    Closed,   // the window was closed; nothing saved
    Failed,   // the clear or the present failed; nothing saved
};

struct FrameResult {
    FrameEnd end;
    bool saved;         // Escape only: the layout file was written
    std::string error;  // Escape only: why the save failed
};

// Start-up after the kit is up: the layout from the working directory, the walls, the sprites,
// the shooter, the pockets and their font, then one present. false when that present failed.
bool startGame(Game& game, Kit& kit);

// The same tables without a kit, for headless runs that draw nothing: the given layout, culled
// as the first frame would cull it, the walls, the shooter at its start, the pockets; no images
// and no font.
void startWithoutKit(Game& game, const NailTable& layout);

// The simulation of one frame after input sampling: editor, then launch or sweep, or the ball
// step and settling. typed is the character this frame's editor receives (0 for none).
void simulateFrame(Game& game, Random& rng, int typed);

// Everything the frame draws, in order: pocket counts, editor overlay, nails and walls, sprites.
void drawFrame(const Game& game, Kit& kit);

// One pass of the frame loop: pump, clear, sample, simulate, draw, then save-and-end on Escape
// or present.
FrameResult runFrame(Game& game, Kit& kit);

}  // namespace pel
