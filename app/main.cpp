// The window program: opens the board's window, runs the frame loop until Escape or a close.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/game.h"
#include "app/options.h"
#include "app/user_folder.h"
#include "core/random.h"
#include "platform/window_kit.h"

int main(int argc, char** argv) {
    const pel::Options options = pel::parseOptions(argc, argv);
    if (options.launch != pel::Launch::Play) return pel::reportLaunch(options);
    if (options.userFolder) {
        std::string why;
        if (!pel::enterUserFolder(why)) {
            std::fprintf(stderr, "pelmora: %s\n", why.c_str());
            return 1;
        }
    }
    // The game state lives for the whole run, like the fixed tables it is made of, and so does
    // the ball step's context beside it.
    static pel::Game game;
    static pel::StepContext step;
    pel::WindowKit kit;
    // Seeded from the clock: every run launches its own sequence of balls.
    pel::Rng rng(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::string error;
    if (!kit.open("PELMORA", error)) {
        std::fprintf(stderr, "pelmora: cannot open the window: %s\n", error.c_str());
        return 1;
    }
    if (!pel::startGame(game, kit)) return 0;
    for (;;) {
        pel::FrameResult r = pel::runFrame(game, step, kit, rng);
        if (r.end == pel::FrameEnd::Running) continue;
        if (r.end == pel::FrameEnd::Escape && !r.saved) {
            std::fprintf(stderr, "pelmora: %s\n", r.error.c_str());
            return 1;
        }
        return 0;
    }
}
