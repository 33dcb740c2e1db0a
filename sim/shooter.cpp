// Sweep and launch, each formula in the order that makes the path bit-exact.
#include "sim/shooter.h"

#include <cmath>

namespace pel {

Shooter startShooter() { return Shooter{kSweepCentre, 40.0, 75.0, 240, kShooterStartPhase, 1}; }

void sweepShooter(Shooter& s) {
    s.phase += 1;
    double angle = (6.283185307179586 / s.period) * s.phase;
    s.x = std::cos(angle) * s.amplitude + kSweepCentre;
}

void launchBall(const Shooter& s, Ball& ball, Random& rng) {
    ball.y = s.y;
    ball.active = 1;
    ball.x = s.x;
    int a = 0;
    int b = 0;
    // A plain comparison with no tolerance: a sweep that leaves x a hair below the centre
    // launches to the left.
    if (s.x < kSweepCentre) {
        a = rng.random(50);
        b = rng.random(100);
    } else {
        a = rng.random(100);
        b = rng.random(50);
    }
    ball.vx = a / 100.0 - b / 100.0;
    int c = rng.random(30);
    ball.vy = c / 10.0 + 4.0;
}

}  // namespace pel
