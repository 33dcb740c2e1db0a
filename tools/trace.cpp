// The trace runs the game's own frame simulation with nothing pressed and nothing typed.
#include "tools/trace.h"

#include "app/game.h"
#include "core/random.h"
#include "tools/report/numfmt.h"

namespace pel {

void runTrace(const NailTable& layout, const TraceStart& start, long frames, std::FILE* out) {
    static Game game;  // large: keep it off the stack
    static StepContext step;
    startWithoutKit(game, layout);
    game.ball.active = 1;
    game.ball.x = start.x;
    game.ball.y = start.y;
    game.ball.vx = start.vx;
    game.ball.vy = start.vy;
    game.shooter.moving = 0;
    Rng rng(1);  // never drawn from: nothing launches while the ball flies
    for (long f = 1; f <= frames && game.ball.active == 1; ++f) {
        simulateFrame(game, step, rng);
        std::fprintf(out, "%ld %s %s %s %s %d\n", f, fmtDouble(game.ball.x).c_str(), fmtDouble(game.ball.y).c_str(),
                     fmtDouble(game.ball.vx).c_str(), fmtDouble(game.ball.vy).c_str(), game.ball.active);
    }
    std::fprintf(out, "pockets");
    for (int i = 0; i < kPocketCount; ++i) std::fprintf(out, " %d", game.pockets.pocket[i].total);
    std::fprintf(out, "\n");
}

}  // namespace pel
