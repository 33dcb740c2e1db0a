// The report of stats --by-phase: the pocket shares of the balls launched from each stretch of
// the shooter's sweep, as a table and as the JSON array that --json adds as "by_phase".
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "analysis/stats.h"

namespace pel {

std::string phaseText(const StatsRun& run);
nlohmann::ordered_json phaseJson(const StatsRun& run);

}  // namespace pel
