// The chart of stats --by-phase --plot: the pocket shares of each stretch of the sweep as
// stacked bars.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/stats.h"

namespace pel {

// One bar per bin, stacked from pocket 0 at the bottom to the balls that reached no pocket at
// the top, with axes, labels and a legend; 640 x 480. false (with why in error) when it cannot
// be drawn or written.
bool writePhasePlot(const StatsRun& run, uint64_t seed, const std::string& path, std::string& error);

}  // namespace pel
