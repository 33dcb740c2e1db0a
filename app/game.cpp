// Start-up and the road of one frame. The order of these calls is the contract between the
// parts of the game: each may rely on everything that comes before it in the frame.
#include "app/game.h"

#include "app/input.h"
#include "board/layout_file.h"
#include "board/nail_moves.h"
#include "render/board_draw.h"
#include "render/sprites.h"

namespace pel {

bool startGame(Game& game, GameArt& art, Kit& kit, const NailTable* layout, const char* layoutFile, LayoutRead* read) {
    game = Game{};
    art = GameArt{};
    kit.waitMs(10);
    if (layout != nullptr) {
        game.nails = *layout;
        touchNails(game.nails);
    } else {
        std::string ignored;  // a file that cannot be read is an empty board
        loadNails(game.nails, layoutFile, ignored, read);
    }
    game.walls = startWalls();
    art.ball = kit.canvas().loadImage("Graph/function/ball.png");
    art.shooter = kit.canvas().loadImage("Graph/function/shooter.png");
    game.shooter = startShooter();
    configurePockets(game.pockets);
    art.counterFont = createCounterFont(kit.canvas());
    return kit.present() == 0;
}

void startWithoutKit(Game& game, const NailTable& layout) {
    game = Game{};
    game.nails = layout;
    // Marked afresh for every game: whoever built the layout may have written its slots without
    // renewing its mark. The step's grid then compares the slots once, finds them equal to the
    // table it was built for and adopts the new mark, so an unchanged layout costs one
    // comparison per game, not a new grid; a changed one is never taken for its original.
    touchNails(game.nails);
    cullNails(game.nails);
    game.walls = startWalls();
    game.shooter = startShooter();
    configurePockets(game.pockets);
}

namespace {

// The counters with one key up: a key that types into the target line is not also a command.
KeyCounters withoutKey(const KeyCounters& keys, int code) {
    KeyCounters k = keys;
    k.count[code] = 0;
    return k;
}

}  // namespace

void simulateFrame(Game& game, StepContext& step, Random& rng, EditSession* edit) {
    FrameInput& in = game.input;
    const bool entryBusy = game.entry.active == 1;
    // With --edit the target line, while open, takes the character and the keys it types with.
    const bool lineWasOpen = edit != nullptr && lineHolds(*edit);
    const int32_t typed = edit != nullptr ? targetStep(*edit, game.nails, in, entryBusy) : in.typed;
    const bool lineOpen = lineWasOpen || (edit != nullptr && lineHolds(*edit));
    editorStep(Editor{game.nails, game.guide, game.entry, in.keys, in.mouse}, typed);
    if (edit != nullptr) editStep(*edit, game.nails, game.guide, in, entryBusy, lineOpen);
    if (game.ball.active != 1) {
        if (in.keys.count[kKeySpace] == 1) {
            launchBall(game.shooter, game.ball, rng);
            game.shooter.moving = 0;
        } else if (game.shooter.moving == 1) {
            sweepShooter(game.shooter);
        }
    } else {
        // 100 substeps, then the removal looks at where they left the ball, then settling.
        stepBall(game.ball, game.nails, game.walls, game.pockets, step);
        // The copy without D is made only while the line is open: every flight passes here.
        const bool removed =
            lineOpen ? removeBall(game.ball, withoutKey(in.keys, kKeyD)) : removeBall(game.ball, in.keys);
        if (removed) game.shooter.moving = 1;
        settlePockets(game.pockets);
    }
}

namespace {

// What the editing state says beside the board: where the pointer or the nudged nail stands,
// the target line, the keys, a save a moment ago.
void editLabels(const EditSession& edit, const Game& game, EditMarks& marks) {
    marks.labelSlot = edit.nudged;
    marks.carrying = marks.ghost;
    if (marks.ghost) {
        marks.pointerX = marks.ghostX;
        marks.pointerY = marks.ghostY;
        marks.pointerShown = true;
    } else if (edit.carried < 0) {
        // Where a click would place a nail, snapped to the guide lines as the click is.
        snapTarget(game.input.mouse, game.guide, marks.pointerX, marks.pointerY);
        marks.pointerShown = onBoard(marks.pointerX, marks.pointerY) && game.entry.active != 1;
    }
    marks.target = edit.target.open ? edit.target.text : nullptr;
    marks.targetError = edit.target.error.empty() ? nullptr : edit.target.error.c_str();
    marks.help = edit.help;
    marks.saved = edit.savedShown > 0;
    marks.counted = true;
}

}  // namespace

void drawFrame(const Game& game, const GameArt& art, Canvas& canvas, const EditSession* edit) {
    drawPocketCounters(game.pockets, art.counterFont, canvas);
    EditMarks marks{};
    if (edit != nullptr) {
        marks.mirror = edit->mirror;
        marks.ghost = carryTarget(*edit, game.input.mouse, game.guide, marks.ghostX, marks.ghostY);
        marks.ghostImage = marks.ghost && edit->carriedImage >= 0;
        marks.notice = edit->notice.empty() ? nullptr : edit->notice.c_str();
        editLabels(*edit, game, marks);
    }
    drawBoard(
        BoardView{game.nails, game.walls, game.guide, game.entry, game.input.mouse, edit != nullptr ? &marks : nullptr},
        canvas);
    // Read again after the simulation: a ball launched this frame is drawn at the shooter, a
    // ball removed this frame is not drawn.
    if (game.ball.active == 1) drawSprite(canvas, art.ball, game.ball.x, game.ball.y, 0);
    drawSprite(canvas, art.shooter, game.shooter.x, game.shooter.y, kShooterLift);
    if (edit != nullptr) drawEditTop(marks, canvas);
}

std::string unsavedPath(const char* layout) { return std::string(layout) + ".unsaved"; }

namespace {

// A close (or a failure) ends the game without saving the layout file; with --edit, edits since
// the last save are kept beside it all the same, written as a save is, so no work is lost.
FrameResult endUnsaved(FrameEnd end, const Game& game, const FrameDriver& driver) {
    FrameResult r{end, false, {}};
    if (driver.edit == nullptr || !driver.saves || !unsavedEdits(*driver.edit, game.nails)) return r;
    SaveResult kept = saveNails(game.nails, unsavedPath(driver.layoutFile).c_str());
    if (!kept.ok) r.error = kept.error;
    return r;
}

}  // namespace

FrameResult runFrame(Game& game, const GameArt& art, StepContext& step, Kit& kit, Random& rng,
                     const FrameDriver& driver) {
    // pump (the kit fills its character queue here), clear
    if (kit.processMessages() != 0) return endUnsaved(FrameEnd::Closed, game, driver);
    if (kit.clearScreen() != 0) return endUnsaved(FrameEnd::Failed, game, driver);
    // sample: the one reading of the keys, buttons, pointer and typed character for the whole
    // frame, from the devices unless the driver plays a journal back; then the record is kept
    DeviceInput devices(kit);
    sampleInput(driver.input != nullptr ? *driver.input : devices, game.input);
    if (driver.journal != nullptr) driver.journal->note(game.input);
    // edit, shoot or step, settle
    simulateFrame(game, step, rng, driver.edit);
    // Ctrl+S saves without quitting; a failed save leaves the edits unsaved and the game going
    std::string saveError;
    if (driver.edit != nullptr && driver.edit->saveAsked) {
        driver.edit->saveAsked = false;
        if (driver.saves && game.input.keys.count[kKeyEscape] != 1) {
            SaveResult saved = guardedSave(game.nails, driver.layoutFile, driver.guard);
            if (saved.ok) {
                markSaved(*driver.edit, game.nails);
                driver.edit->savedShown = kSavedFrames;
            } else {
                saveError = saved.error;
            }
        }
    }
    // draw
    FrameAddition* addition = driver.addition;
    if (addition != nullptr) addition->drawUnder(game, kit.canvas());
    drawFrame(game, art, kit.canvas(), driver.edit);
    if (addition != nullptr) addition->drawOver(game, kit.canvas());
    // save-or-present: the frame of an Escape is drawn but never shown
    if (game.input.keys.count[kKeyEscape] == 1) {
        if (!driver.saves) return {FrameEnd::Escape, false, {}};
        SaveResult saved = guardedSave(game.nails, driver.layoutFile, driver.guard);
        if (saved.ok && driver.edit != nullptr) markSaved(*driver.edit, game.nails);
        return {FrameEnd::Escape, saved.ok, saved.error};
    }
    if (kit.present() != 0) return endUnsaved(FrameEnd::Failed, game, driver);
    return {FrameEnd::Running, false, saveError};
}

}  // namespace pel
