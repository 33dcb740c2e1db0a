// replay: the game itself, start-up, every frame and the save on Escape, driven by a script
// through the headless kit instead of a window.
#pragma once

#include <string>
#include <vector>

#include "app/game.h"
#include "app/script.h"

namespace pel {

class HeadlessKit;

struct ReplayOutcome {
    int frames;       // frames begun; a frame whose pump reports the close does not count
    std::string end;  // "escape", "close" or "script"
    bool saved;
    std::string saveError;    // set when Escape's save failed, or a close's write of the unsaved edits
    LayoutRead layoutRead{};  // of the layout file, when the script gave no layout of its own
};

// Runs the directives on game through kit, in the current working directory, with the
// script's own random source. Throws ScriptError when a forced draw is out of range at the draw
// that takes it.
ReplayOutcome runReplay(const std::vector<Directive>& script, Game& game, HeadlessKit& kit);

}  // namespace pel
