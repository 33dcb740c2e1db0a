// The shooter: sweeps along a cosine path while no ball is in flight and launches the ball with
// a random velocity that leans toward the side of the board it stands on.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "sim/ball.h"

namespace pel {

struct Shooter {
    double x;          // centre x; written by the sweep
    double y;          // centre y; the sprite is drawn 20 pixels higher
    double amplitude;  // half the sweep's width
    int32_t period;    // frames per full sweep
    int32_t phase;     // sweep counter, incremented before each use, never reset
    int32_t moving;    // 1: sweeps while no ball flies; 0 from a launch until the ball is removed
};

inline constexpr double kSweepCentre = 320.0;
inline constexpr int32_t kShooterStartPhase = 60;

// The start values: centre of the board at phase 60, sweeping.
Shooter startShooter();

void sweepShooter(Shooter& s);

// Puts the ball in flight at the shooter's centre. Draws a then b for vx (the ranges by side, the
// centre itself counting as the right), then c for vy, from rng in that order.
void launchBall(const Shooter& s, Ball& ball, Random& rng);

}  // namespace pel
