// Pocket detection and settling.
#include "sim/pockets.h"

#include <cstdint>

#include "sim/ball.h"

namespace pel {

void configurePockets(PocketTable& pockets) {
    for (int i = 0; i < kPocketCount; ++i) {
        Pocket& p = pockets.pocket[i];
        p.enabled = 1;
        p.x = 200.0 + 48.0 * i;
        p.y = 490.0;
    }
}

void detectPockets(PocketTable& pockets, Ball ball) {
    for (Pocket& p : pockets.pocket) {
        if (p.enabled != 1) continue;
        double dx = ball.x - p.x;
        double dy = ball.y - p.y;
        // A NaN distance fails the comparison, so it never counts.
        if (dy * dy + dx * dx <= kCaptureRadiusSquared && p.inside == 0) {
            p.hits += 1;
            p.inside = 1;
        }
    }
}

// Every frame of every flight ends here, and nearly every time no visit is open and the ball was
// in no pocket: then settling changes nothing, which one pass without a branch tells.
void settlePockets(PocketTable& pockets) {
    uint32_t open = 0;
#pragma GCC unroll 10
    for (const Pocket& p : pockets.pocket) open |= static_cast<uint32_t>(p.hits | p.inside);
    if (open == 0) return;
    for (Pocket& p : pockets.pocket) {
        if (p.enabled != 1) continue;
        if (p.inside == 1) {
            p.inside = 0;
        } else {
            if (p.hits >= 1) p.total += 1;
            p.hits = 0;
        }
    }
}

}  // namespace pel
