// stats --by-phase: the pocket shares of the balls launched from each stretch of the shooter's
// sweep, as a table, as JSON and as a chart of stacked bars.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/stats.h"

namespace pel {

// The x range of a bin of the sweep.
double binLeft(int bin, int bins);
double binRight(int bin, int bins);

std::string phaseText(const StatsRun& run);
nlohmann::ordered_json phaseJson(const StatsRun& run);

// The chart: one bar per bin, stacked from pocket 0 at the bottom to the balls that reached no
// pocket at the top, with axes, labels and a legend; 640 x 480. false (with why in error) when
// it cannot be drawn or written.
bool writePhasePlot(const StatsRun& run, uint64_t seed, const std::string& path, std::string& error);

}  // namespace pel
