// The window program: opens the board's window, runs the frame loop until Escape or a close.
#include <cstdio>

#include "app/game.h"
#include "platform/window_kit.h"

int main() {
    // The game state lives for the whole run, like the fixed tables it is made of.
    static pel::Game game;
    pel::WindowKit kit;
    std::string error;
    if (!kit.open("PELMORA", error)) {
        std::fprintf(stderr, "pelmora: cannot open the window: %s\n", error.c_str());
        return 1;
    }
    if (!pel::startGame(game, kit)) return 0;
    for (;;) {
        pel::FrameResult r = pel::runFrame(game, kit);
        if (r.end == pel::FrameEnd::Running) continue;
        if (r.end == pel::FrameEnd::Escape && !r.saved) {
            std::fprintf(stderr, "pelmora: %s\n", r.error.c_str());
            return 1;
        }
        return 0;
    }
}
