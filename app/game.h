// The whole game state and the entry points every driver calls: start-up and one frame. The
// window program, pelmora-sim and the tests run the game only through these.
#pragma once

#include <string>

#include "app/edit_session.h"
#include "app/input.h"
#include "app/layout_guard.h"
#include "board/editor.h"
#include "board/layout_file.h"
#include "board/nails.h"
#include "board/placement.h"
#include "core/input.h"
#include "core/random.h"
#include "interfaces/canvas.h"
#include "interfaces/kit.h"
#include "sim/ball.h"
#include "sim/fast_step.h"
#include "sim/pockets.h"
#include "sim/shooter.h"
#include "sim/walls.h"

namespace pel {

// Every table of the running game; one instance lives for the whole run. Its lines are its own:
// the flights give each thread a game, written every frame (see StepContext).
struct alignas(64) Game {
    FrameInput input;  // this frame's sample: the counters, the pointer, the typed character
    NailTable nails;
    GuideAnchor guide;
    EntryBuffer entry;
    Shooter shooter;
    Ball ball;
    WallTable walls;
    PocketTable pockets;
};

// What the frame is drawn with besides the game's tables: the kit's handles of the sprites and of
// the pocket counts' font. Only the drivers that draw (the window program, replay) hold one, so the
// engine's games carry none; -1 stands for none.
struct GameArt {
    ImageHandle ball = -1;        // the ball's sprite
    ImageHandle shooter = -1;     // the shooter's sprite
    FontHandle counterFont = -1;  // the pocket counts' font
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
    std::string error;  // why a save failed: Escape's, Ctrl+S's (the game goes on), or a close's unsaved edits
};

// Start-up after the kit is up: the layout read from layoutFile (or the given one, as a recorded
// session started with), the walls, the sprites into art, the shooter, the pockets and their font
// into art, then one present. false when that present failed. read, when given, gets what the
// reading of layoutFile took in (left as it is when the layout was given).
bool startGame(Game& game, GameArt& art, Kit& kit, const NailTable* layout = nullptr,
               const char* layoutFile = kLayoutFile, LayoutRead* read = nullptr);

// The same tables without a kit, for headless runs that draw nothing: the given layout, culled
// as the first frame would cull it, the walls, the shooter at its start, the pockets.
void startWithoutKit(Game& game, const NailTable& layout);

// The simulation of one frame after input sampling, from the frame's record game.input: editor,
// then launch or sweep, or the ball step, its removal and settling. step is the ball step's
// context, kept by the caller from frame to frame; rng is what a launch draws from. With edit
// (pelmora --edit), its step runs right after the editor's.
void simulateFrame(Game& game, StepContext& step, Random& rng, EditSession* edit = nullptr);

// Everything the frame draws, in order: pocket counts, editor overlay, nails and walls, sprites;
// with edit, the overlay has the editing marks and the label with the gap.
void drawFrame(const Game& game, const GameArt& art, Canvas& canvas, const EditSession* edit = nullptr);

// The file a close leaves unsaved edits in: beside the layout file, named after it.
std::string unsavedPath(const char* layout);

// What a driver adds to the frame's picture: drawn under the board (after the clear, before the
// game's drawing) and over it (after the game's drawing, before the present), with the frame's
// state as simulated. Called on the frame's own thread; it must never wait.
class FrameAddition {
public:
    virtual ~FrameAddition() = default;
    virtual void drawUnder(const Game& game, Canvas& canvas) = 0;
    virtual void drawOver(const Game& game, Canvas& canvas) = 0;
};

// What the driver of the frame loop chooses besides the game: the source of the input, who keeps
// the record, what is drawn with the board, and whether Escape saves. The defaults are the game's
// own frame.
struct FrameDriver {
    InputSource* input = nullptr;          // nullptr: the kit's devices
    InputJournal* journal = nullptr;       // given the frame's record once it is sampled
    FrameAddition* addition = nullptr;     // drawn under and over the board
    bool saves = true;                     // false: Escape ends the frame unsaved (a playback shows, never writes)
    EditSession* edit = nullptr;           // pelmora --edit: undo, move, nudge, mirror, Ctrl+S
    const char* layoutFile = kLayoutFile;  // where the layout is saved
    SaveGuard* guard = nullptr;            // the window's: what its saves keep (nullptr: saved as they are)
};

// One pass of the frame loop: pump, clear, sample, simulate, draw (with the addition, when
// there is one), then save-and-end on Escape or present. With edit, Ctrl+S saves after the
// simulation, and a close or a failure with unsaved edits writes them to unsavedPath.
FrameResult runFrame(Game& game, const GameArt& art, StepContext& step, Kit& kit, Random& rng,
                     const FrameDriver& driver = {});

}  // namespace pel
