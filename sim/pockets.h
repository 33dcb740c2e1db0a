// The pockets: capture circles below the walls, the detection of the ball in them during the
// substeps, and the per-frame settling that turns a finished visit into one count.
#pragma once

#include <cstdint>

namespace pel {

struct Ball;

struct Pocket {
    int32_t enabled;  // 1: takes part in detection and settling
    double x;         // centre
    double y;
    int32_t hits;    // stepped frames of the visit open now; 0: none open
    int32_t inside;  // 1: the ball centre was in the circle during this stepped frame
    int32_t total;   // finished visits, the count shown above the pocket
};

inline constexpr int kPocketRecords = 10;
inline constexpr int kPocketCount = 6;  // records 0..5 are configured; 6..9 stay all zero

struct PocketTable {
    Pocket pocket[kPocketRecords];
};

// The double product, 657.9224999999999, not the double nearest to 657.9225.
inline constexpr double kCaptureRadiusSquared = 25.65 * 25.65;

// Configures records 0..5 (x = 200, 248, ..., 440; y = 490) and leaves everything else alone.
void configurePockets(PocketTable& pockets);

// Notes an entry for every enabled pocket whose capture circle holds the ball's centre.
void detectPockets(PocketTable& pockets, Ball ball);

// End of a stepped frame: a visit goes on while the ball was inside at some substep, and ends
// with one count after a whole stepped frame outside.
void settlePockets(PocketTable& pockets);

}  // namespace pel
