// The ball: its motion in 100 substeps a frame, the bounce off the nails and the walls, and its
// removal when it leaves the play area or on D.
#pragma once

#include <cstdint>

#include "app/input.h"
#include "board/nails.h"
#include "platform/kit.h"
#include "sim/walls.h"

namespace pel {

struct PocketTable;
struct Shooter;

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
    int32_t active;     // 1 while in flight
    ImageHandle image;  // the sprite
    double x;           // centre, board pixels
    double y;
    double vx;  // pixels per frame, vy positive downwards
    double vy;

    // Resolves the contact with at most one nail, the touching one in the highest slot.
    void collideNails(const NailTable& nails);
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

// The first four phases of a substep: gravity, move, nails, walls (detection is the caller's).
void moveBall(Ball& ball, const NailTable& nails, const WallTable& walls);

// True when the ball's centre lies beyond a removal bound (strictly).
bool outOfArea(const Ball& ball);

// One frame of flight: 100 substeps, then removal (out of the area, or D pressed this frame),
// which also sets the shooter sweeping again. It finds the nails in reach through a grid of the
// table and runs the substeps in which provably nothing is touched as bare motion; the result
// is bit for bit that of stepBallLinear.
void stepBall(Ball& ball, const NailTable& nails, const WallTable& walls, PocketTable& pockets, const KeyCounters& keys,
              Shooter& shooter);

// The same frame with every substep testing every slot: the reference that the fast step is
// checked and measured against.
void stepBallLinear(Ball& ball, const NailTable& nails, const WallTable& walls, PocketTable& pockets,
                    const KeyCounters& keys, Shooter& shooter);

// Removal after the 100th substep: out of the area, or D pressed in this frame.
void endFlightFrame(Ball& ball, const KeyCounters& keys, Shooter& shooter);

// The nails a flight bounced off, by centre, each centre once, in the order first bounced off.
// A nail that a flight never bounced off can be taken away without changing that flight: the
// collision only ever resolves the touching nail in the highest slot.
struct BounceLog {
    int count;
    bool full;  // a bounce found no room (more distinct centres than the table has slots)
    double x[kNailSlots];
    double y[kNailSlots];
};

// While set, every nail bounce on the calling thread is noted in log. Per thread; nullptr stops
// it. It only reads the bounce, so the flight is the same with or without it.
void recordNailBounces(BounceLog* log);

// Pictures of many flights: while set, stepBall adds 1 to counts[y * 640 + x] for the pixel under
// the ball's centre after every substep on the board. Per thread; nullptr stops it. It only reads
// the ball, so the flight is the same with or without it.
void recordSubstepPositions(uint64_t* counts);

}  // namespace pel
