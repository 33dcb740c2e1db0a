// The ball: its motion in 100 substeps a frame, the bounce off the nails and the walls, the scan
// of every slot that is the reference for the game's own step, and the removal at the end of a
// frame when the ball has left the play area or on D.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "board/nails.h"
#include "core/input.h"
#include "sim/walls.h"

namespace pel {

struct PocketTable;

inline constexpr int kSubsteps = 100;
inline constexpr double kGravity = 0.023058823529411767;          // per substep: 9.8 / 425 in double
inline constexpr double kBallRadius = 20.65;                      // reach of a wall face
inline constexpr double kNailContact = 22.65;                     // ball radius + nail radius
inline constexpr double kNailContactSquared = 513.0224999999999;  // 22.65 * 22.65 in double
inline constexpr double kLosslessSpeed = 3.0;
inline constexpr double kRemoveLeft = -213.0;
inline constexpr double kRemoveRight = 853.0;
inline constexpr double kRemoveTop = -160.0;
inline constexpr double kRemoveBottom = 640.0;

struct Ball {
    int32_t active;  // 1 while in flight
    double x;        // centre, board pixels
    double y;
    double vx;  // pixels per frame, vy positive downwards
    double vy;

    // Resolves the contact with at most one nail, the touching one in the highest slot; returns
    // that slot, or -1 when no nail touches.
    int collideNails(const NailTable& nails);
    // Pushes the ball out of every wall face in reach, left face first, reversing vx with a loss.
    void collideWalls(const WallTable& walls);
};

// The contact test of one nail at (nx, ny), its centre converted from the table's ints.
inline bool touchesNail(double x, double y, double nx, double ny) {
    return (ny - y) * (ny - y) + (nx - x) * (nx - x) <= kNailContactSquared;
}

// The bounce off one touching nail at (nx, ny): mirror, restitution, back onto the contact
// circle, one advance with the new velocity.
void bounceOffNail(Ball& ball, double nx, double ny);

// The nails a flight bounced off, by centre, each centre once, in the order first bounced off.
// A nail that a flight never bounced off can be taken away without changing that flight: the
// collision only ever resolves the touching nail in the highest slot.
struct BounceLog {
    int count;
    bool full;  // a bounce found no room (more distinct centres than the table has slots)
    double x[kNailSlots];
    double y[kNailSlots];
};

// Notes a bounce off the nail at (nx, ny) in log. It only reads the bounce, so a flight is the
// same with or without a log.
void noteBounce(BounceLog& log, double nx, double ny);

// Gravity and the move, the start of every substep: the additions whose order defines the
// trajectory. dx is vx / 100, which a substep never changes; callers that run many substeps
// without a contact keep it, and the position, in locals.
inline void substepMotion(double& x, double& y, double& vy, double dx) {
    vy = vy + kGravity;
    x = x + dx;
    y = y + vy / 100.0;
}
inline void substepMotion(Ball& b) { substepMotion(b.x, b.y, b.vy, b.vx / 100.0); }

// The visit of a run whose centres nobody looks at.
struct SkipVisit {
    void operator()(double, double) const {}
};

// n substeps of substepMotion, calling visit(x, y) after each: the same additions in the same
// order. A run is bounded by the divider, not by the additions, so the divisions of two
// substeps go to it as one two-lane division, which rounds each lane as the single one would.
template <class Visit>
inline void substepRun(double& x, double& y, double& vy, double dx, int n, Visit&& visit) {
    using Pair = double __attribute__((vector_size(16)));
    const Pair hundred = {100.0, 100.0};
    double px = x;
    double py = y;
    double pvy = vy;
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        double first = pvy + kGravity;
        double second = first + kGravity;
        pvy = second;
        Pair fall = Pair{first, second} / hundred;
        px = px + dx;
        py = py + fall[0];
        visit(px, py);
        px = px + dx;
        py = py + fall[1];
        visit(px, py);
    }
    if constexpr (std::is_same_v<std::decay_t<Visit>, SkipVisit>) {
        // Nothing to visit: the odd last substep is worked out either way and kept by a mask,
        // since a run's length is even or odd as it happens and no branch could foresee it.
        double qx = px;
        double qy = py;
        double qvy = pvy;
        substepMotion(qx, qy, qvy, dx);
        const uint64_t odd = uint64_t{0} - static_cast<uint64_t>(n & 1);
        auto pick = [odd](double one, double none) {
            return std::bit_cast<double>((std::bit_cast<uint64_t>(one) & odd) | (std::bit_cast<uint64_t>(none) & ~odd));
        };
        px = pick(qx, px);
        py = pick(qy, py);
        pvy = pick(qvy, pvy);
    } else if (k < n) {
        substepMotion(px, py, pvy, dx);
        visit(px, py);
    }
    x = px;
    y = py;
    vy = pvy;
}

// The first four phases of a substep: gravity, move, nails, walls (detection is the caller's).
// A bounce is noted in bounces when it is given.
void moveBall(Ball& ball, const NailTable& nails, const WallTable& walls, BounceLog* bounces);

// True when the ball's centre lies beyond a removal bound (strictly).
bool outOfArea(const Ball& ball);

// The same frame of flight as stepBall (fast_step.h) with every substep testing every slot: the
// reference that the game's step is checked and measured against.
void stepBallLinear(Ball& ball, const NailTable& nails, const WallTable& walls, PocketTable& pockets);

// The end of a stepped frame: the ball is removed (active 0) when it is out of the area or D was
// pressed in this frame. True when it was; the frame then sets the shooter sweeping again.
bool removeBall(Ball& ball, const KeyCounters& keys);

}  // namespace pel
