// The sensitivity report, as text for people and as the JSON object that --json prints.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/sensitivity.h"

namespace pel {

std::string sensitivityText(const std::string& layoutPath, const LaunchSet& set, const SensitivityRun& run);
nlohmann::ordered_json sensitivityJson(const std::string& layoutPath, const LaunchSet& set, const SensitivityRun& run);

}  // namespace pel
