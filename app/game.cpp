// Start-up and the road of one frame. The order of these calls is the contract between the
// parts of the game: each may rely on everything that comes before it in the frame.
#include "app/game.h"

#include "app/input.h"
#include "board/layout_file.h"
#include "render/board_draw.h"
#include "render/sprites.h"

namespace pel {

bool startGame(Game& game, Kit& kit, const NailTable* layout, const char* layoutFile) {
    game = Game{};
    kit.waitMs(10);
    if (layout != nullptr) {
        game.nails = *layout;
        touchNails(game.nails);
    } else {
        loadNails(game.nails, layoutFile);
    }
    game.walls = startWalls();
    game.ballImage = kit.canvas().loadImage("Graph/function/ball.png");
    game.shooterImage = kit.canvas().loadImage("Graph/function/shooter.png");
    game.shooter = startShooter();
    configurePockets(game.pockets);
    game.counterFont = createCounterFont(kit.canvas());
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
    game.ballImage = -1;
    game.shooterImage = -1;
    game.shooter = startShooter();
    configurePockets(game.pockets);
    game.counterFont = -1;
}

void simulateFrame(Game& game, StepContext& step, Random& rng) {
    FrameInput& in = game.input;
    editorStep(Editor{game.nails, game.guide, game.entry, in.keys, in.mouse}, in.typed);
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
        if (removeBall(game.ball, in.keys)) game.shooter.moving = 1;
        settlePockets(game.pockets);
    }
}

void drawFrame(const Game& game, Canvas& canvas) {
    drawPocketCounters(game.pockets, game.counterFont, canvas);
    drawBoard(BoardView{game.nails, game.walls, game.guide, game.entry, game.input.mouse}, canvas);
    // Read again after the simulation: a ball launched this frame is drawn at the shooter, a
    // ball removed this frame is not drawn.
    if (game.ball.active == 1) drawSprite(canvas, game.ballImage, game.ball.x, game.ball.y, 0);
    drawSprite(canvas, game.shooterImage, game.shooter.x, game.shooter.y, kShooterLift);
}

FrameResult runFrame(Game& game, StepContext& step, Kit& kit, Random& rng, const FrameDriver& driver) {
    // pump (the kit fills its character queue here), clear
    if (kit.processMessages() != 0) return {FrameEnd::Closed, false, {}};
    if (kit.clearScreen() != 0) return {FrameEnd::Failed, false, {}};
    // sample: the one reading of the keys, buttons, pointer and typed character for the whole
    // frame, from the devices unless the driver plays a journal back; then the record is kept
    DeviceInput devices(kit);
    sampleInput(driver.input != nullptr ? *driver.input : devices, game.input);
    if (driver.journal != nullptr) driver.journal->note(game.input);
    // edit, shoot or step, settle
    simulateFrame(game, step, rng);
    // draw
    FrameAddition* addition = driver.addition;
    if (addition != nullptr) addition->drawUnder(game, kit.canvas());
    drawFrame(game, kit.canvas());
    if (addition != nullptr) addition->drawOver(game, kit.canvas());
    // save-or-present: the frame of an Escape is drawn but never shown
    if (game.input.keys.count[kKeyEscape] == 1) {
        if (!driver.saves) return {FrameEnd::Escape, false, {}};
        SaveResult saved = saveNails(game.nails, driver.layoutFile);
        return {FrameEnd::Escape, saved.ok, saved.error};
    }
    if (kit.present() != 0) return {FrameEnd::Failed, false, {}};
    return {FrameEnd::Running, false, {}};
}

}  // namespace pel
