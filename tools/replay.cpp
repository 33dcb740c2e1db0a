// The replay driver: sets the headless kit's input as the script says and runs the game's own
// frame function; it never steps the game any other way.
#include "tools/replay.h"

#include <memory>

#include "core/scripted_random.h"
#include "platform/headless_kit.h"
#include "tools/script.h"

namespace pel {

namespace {

void press(HeadlessKit& kit, const Control& c, bool down) {
    if (c.isButton) {
        kit.setButton(c.index, down);
    } else {
        kit.setKey(c.index, down);
    }
}

}  // namespace

ReplayOutcome runReplay(const std::vector<Directive>& script, Game& game, HeadlessKit& kit) {
    ReplayOutcome out{0, "script", false, {}};
    ScriptedRandom rng;
    for (const Directive& d : script)
        if (d.op == Op::Seed) rng.reseed(d.seed);
    auto step = std::make_unique<StepContext>();
    startGame(game, kit);

    auto runOne = [&]() {
        FrameResult r{};
        try {
            r = runFrame(game, *step, kit, rng);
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
            case FrameEnd::Failed: out.end = "close"; return false;
        }
        return false;
    };

    for (const Directive& d : script) {
        switch (d.op) {
            case Op::Seed: break;  // taken before start-up
            case Op::Rand:
                for (int v : d.values) rng.force(v, d.line);
                break;
            case Op::Mouse: kit.setMouse(d.values[0], d.values[1]); break;
            case Op::Down: press(kit, d.control, true); break;
            case Op::Up: press(kit, d.control, false); break;
            case Op::Type:
                for (char c : d.text) kit.queueChar(static_cast<unsigned char>(c));
                break;
            case Op::Char: kit.queueChar(d.values[0]); break;
            case Op::Frame:
                for (int i = 0; i < d.values[0]; ++i) {
                    if (!runOne()) return out;
                }
                break;
            case Op::Close:
                // The next pump reports the close at once: that frame ends the program.
                kit.closeWindow();
                runOne();
                return out;
        }
    }
    return out;
}

}  // namespace pel
