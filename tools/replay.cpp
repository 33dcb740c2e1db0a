// The replay driver: plays the script through the game's own frame function on the headless kit,
// the script's player standing in for the devices; it never steps the game any other way.
#include "tools/replay.h"

#include <memory>

#include "app/script_player.h"
#include "core/scripted_random.h"
#include "live/search_desk.h"
#include "platform/headless_kit.h"

namespace pel {

ReplayOutcome runReplay(const std::vector<Directive>& script, Game& game, HeadlessKit& kit) {
    ReplayOutcome out{0, "script", false, {}};
    ScriptedRandom rng;
    ScriptPlayer player(script, rng);
    auto step = std::make_unique<StepContext>();
    GameArt art;
    startGame(game, art, kit, player.layout(), kLayoutFile, &out.layoutRead);

    FrameDriver driver;
    driver.input = &player;
    auto editing = std::make_unique<EditSession>();
    // A recorded search is played from its tune and take lines; none runs here.
    PlayedDesk desk(player);
    if (player.edits()) {
        startEditing(*editing, game.nails);
        editing->desk = &desk;
        driver.edit = editing.get();
    }
    auto runOne = [&]() {
        FrameResult r{};
        try {
            r = runFrame(game, art, *step, kit, rng, driver);
        } catch (const ForcedDrawError& e) {
            // The script's error, reported with the line that forced the value.
            throw ScriptError(e.tag, e.what());
        }
        if (r.end != FrameEnd::Closed) ++out.frames;
        switch (r.end) {
            case FrameEnd::Running: return true;
            case FrameEnd::Escape:
                out.end = "escape";
                out.saved = r.saved;
                out.saveError = r.error;
                return false;
            case FrameEnd::Closed:
            case FrameEnd::Failed:
                out.end = "close";
                out.saveError = r.error;  // the unsaved edits that could not be kept
                return false;
        }
        return false;
    };

    for (;;) {
        switch (player.advance()) {
            case ScriptPlayer::Next::End: return out;
            case ScriptPlayer::Next::Close:
                // The next pump reports the close at once: that frame ends the program.
                kit.closeWindow();
                runOne();
                return out;
            case ScriptPlayer::Next::Frame:
                if (!runOne()) return out;
                break;
        }
    }
}

}  // namespace pel
