// Members in the documented order, so the output reads as the contract shows it.
#include "tools/report/replay_json.h"

namespace pel {

// Copies the state of g and the figures of o into one nested object, with the pocket and nail
// arrays built first and placed by name in the final literal. Every nail slot is written, inactive
// ones too, so a nail's position in the array is its slot number.
nlohmann::ordered_json replayJson(const Game& g, const ReplayOutcome& o) {
    using J = nlohmann::ordered_json;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i) {
        const Pocket& p = g.pockets.pocket[i];
        pockets.push_back(J{{"total", p.total}, {"hits", p.hits}, {"inside", p.inside}});
    }
    J nails = J::array();
    // Bare triples without names: active, x, y in that order.
    for (const Nail& n : g.nails.slot) nails.push_back(J::array({n.active, n.x, n.y}));
    return J{
        {"frames", o.frames},
        {"end", o.end},
        {"saved", o.saved},
        {"ball", J{{"active", g.ball.active}, {"x", g.ball.x}, {"y", g.ball.y}, {"vx", g.ball.vx}, {"vy", g.ball.vy}}},
        {"shooter", J{{"x", g.shooter.x}, {"phase", g.shooter.phase}, {"moving", g.shooter.moving}}},
        {"pockets", pockets},
        {"guide", J{{"mode", g.guide.guideMode}, {"x", g.guide.x}, {"y", g.guide.y}}},
        {"entry", J{{"active", g.entry.active}, {"text", std::string(g.entry.text)}}},
        {"nails", nails},
    };
}

}  // namespace pel
