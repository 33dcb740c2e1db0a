// The stats report, as text for people and as the JSON object that --json prints.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/stats.h"

namespace pel {

std::string statsText(const std::string& layoutPath, const LaunchSet& set, const StatsRun& run);
nlohmann::ordered_json statsJson(const std::string& layoutPath, const LaunchSet& set, const StatsRun& run);

}  // namespace pel
