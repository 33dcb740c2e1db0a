// The sensitivity experiment: which nails matter. For every nail, the layout without it over
// the same balls as the full layout, and how far each pocket's share moves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/flights.h"
#include "analysis/totals.h"

namespace pel {

struct SensitivityRequest {
    NailTable layout;  // as read; culled as the game's first frame would cull it
    uint64_t balls;
    uint64_t seed;
    int threads;
    // Fly every ball again for every nail, not only the balls that bounced off it. Slow, and
    // gives the same figures: it is there to show that the shortcut is exact.
    bool everyBall;
    const std::atomic<bool>* cancel = nullptr;  // set to true: stop after the blocks under way
    const LaunchSet* launches = nullptr;        // set: these launches instead of balls and seed
    Ranks* ranks = nullptr;                     // the ranks the flights are shared among: null, one alone
};

// Differences are without the nail - with it, per ball.
struct NailEffect {
    int slot;
    int32_t x, y;
    uint64_t touched;  // balls (draws, exact) that bounced off this nail in the full layout
    uint64_t changed;  // balls (draws, exact) whose pocket visits differ without it
    PocketDifferences diff;
    int pocket;  // the pocket whose share moves most (lowest on ties); -1 when none moves
};

struct SensitivityRun {
    StatsTotals base;               // the full layout
    std::vector<NailEffect> nails;  // every nail of the culled layout, by effect: largest first
    uint64_t flights;               // balls flown, the full layout's included
    bool exact;                     // over the complete launch set
    int threads;
    double seconds;  // wall-clock time of all the flights
    // Stopped early: the figures cover only the blocks done (and the nails are empty when the
    // full layout's flights were not all done).
    bool cancelled;
};

// stage 0 flies the full layout (total: the balls), stage 1 the layouts without one nail each
// (total: the flights they need).
using SensitivityProgress = std::function<void(int stage, uint64_t done, uint64_t total, double seconds)>;

// Flies the full layout once, noting for every ball the nails it bounced off; then for every
// nail flies again only those balls without it. A ball that never bounced off a nail flies the
// same without it (the collision resolves only the touching nail in the highest slot, so taking
// away any other changes nothing), so its outcome is known without flying it. Unless
// cancelled, everything but the time and the threads depends only on the layout, the ball
// count and the seed.
SensitivityRun runSensitivity(const SensitivityRequest& request, const SensitivityProgress& progress = {});

// A nail's effect: the change of its pocket's share, with its paired interval (exact: the
// change itself).
Difference nailEffect(const NailEffect& nail, uint64_t balls, bool exact = false);

}  // namespace pel
