// The ball step as the game runs it, and the step context: the record that a caller keeps for it
// from frame to frame (the nail grid of the tables last stepped over, the span that may run on
// into the next frame) and through which a caller may watch the flight (the nails it bounces off,
// where its centre is after every substep). One context per thread that steps balls; nothing of
// the step lives anywhere else.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/nails.h"
#include "sim/ball.h"
#include "sim/clear_runs.h"
#include "sim/nail_grid.h"
#include "sim/pockets.h"
#include "sim/walls.h"
#include "sim/watch_list.h"

namespace pel {

// Something the ball could touch within a span: a nail, a wall or a pocket's circle.
struct Obstacle {
    double x, y;  // a nail's or pocket's centre
    int index;    // the wall's or pocket's record
    int clear;    // substeps of the span up to which it surely is not touched
};

// The box round the centres at which the substeps tested the nails (after each substep's move,
// before a bounce puts the ball back): a nail standing farther than contact from every one of
// them was never touched, so a flight that kept its box far from a place flies the same with a
// nail put there or taken away. Kept only for a caller that asks (StepContext::centres): the
// plain step does not pay for it.
struct CentreBox {
    double left, top, right, bottom;  // empty while left > right
};
inline constexpr CentreBox kEmptyBox{1.0, 1.0, 0.0, 0.0};
inline void addCentre(CentreBox& box, double x, double y) {
    if (box.left > box.right) {
        box = CentreBox{x, y, x, y};
        return;
    }
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
}

// A planned run of substeps along one undisturbed path. Its obstacles are the nails (highest
// slot first), then the walls, then the pockets, that the ball could reach within it; each is
// tested only from the substep after its clear run, and then its run is worked out again.
struct Span {
    int length;                 // substeps planned; 0: the next substep is tested in full
    int pos;                    // substeps of it run so far
    int due;                    // the next substep at which some obstacle must be tested
    Motion start;               // where and how the ball moved when it was planned
    double reach;               // how far from start the ball can get within length substeps
    int nails, walls, pockets;  // obstacles of each kind, stored in that order
    bool reopen;                // a pocket in reach was left out as entered in this frame
    Obstacle ob[kNailSlots + kWallCount + kPocketRecords];
    int watches;  // watched places in reach and not yet near, in wob
    Obstacle wob[kMaxWatch];
};

// Where the pockets are: the part of their table that a span relies on across frames, and the
// box around the enabled ones (a pocket whose centre is not a number never notes an entry).
// A pocket's centre as the bits of x and y side by side, compared as one.
using CentreBits = uint64_t __attribute__((vector_size(16)));

struct PocketPlaces {
    int32_t enabled[kPocketRecords];
    CentreBits centre[kPocketRecords];
    bool any;  // some enabled pocket is in the box
    double left, right, top, bottom;
};

// The span the last frame left unfinished, valid for the next frame only if that starts from
// the same ball over the same tables.
struct SpanCarry {
    bool valid;
    uint64_t generation;  // of the tables it was planned over
    Ball end;             // the ball as the last frame left it
    PocketPlaces places;
    Span span;
};

// What a caller watches of the flights a context steps: a struct of sinks, each one set turns its
// watching on. The step looks at them once per frame and per span, never through a call per
// substep, and watching changes nothing of the flight.
struct StepObserver {
    // When set, every nail bounce is noted here.
    BounceLog* bounces;
    // When set, heatWeight (1 when it is 0) is added to heat[y * 640 + x] for the pixel under the
    // ball's centre after every substep on the board (pictures of many flights; an exact
    // experiment's flight weighs as many as the draws that give it).
    uint64_t* heat;
    uint64_t heatWeight;
    // When set, the places it lists are watched (WatchList); a caller clears its near bits and
    // the carry (carry.valid = false) before each flight it asks about.
    WatchList* watch;
    // When set, every centre tested against the nails is added to it (CentreBox).
    CentreBox* centres;
};

// Zero-initialise it (StepContext{}) before the first step; it needs nothing else. Large (about
// 64 KB): keep it in static storage or on the heap, beside the game it steps. It begins and ends on
// a cache line of its own: each thread steps with one, and a line shared with the next thread's
// game, written every frame, cost up to a fifth of the CPU time of a many-thread run.
struct alignas(64) StepContext {
    TableCache tables;
    SpanCarry carry;
    StepObserver observer;
};

// One frame of flight: 100 substeps. It finds the nails in reach through a grid of the table and
// runs the substeps in which provably nothing is touched as bare motion; the result is bit for
// bit that of stepBallLinear, and watching through the context changes nothing of it.
void stepBall(Ball& ball, const NailTable& nails, const WallTable& walls, PocketTable& pockets, StepContext& ctx);

}  // namespace pel
