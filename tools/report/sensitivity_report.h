// The sensitivity report, as text for people and as the JSON object that --json prints.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/sensitivity.h"

namespace pel {

std::string sensitivityText(const std::string& layoutPath, uint64_t seed, const SensitivityRun& run);
nlohmann::ordered_json sensitivityJson(const std::string& layoutPath, uint64_t seed, const SensitivityRun& run);

}  // namespace pel
