// The report of stats --compare: each layout's shares side by side with the paired difference
// B - A and its interval, as text and as the JSON object that --json prints.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/compare.h"

namespace pel {

std::string compareText(const std::string& pathA, const std::string& pathB, const LaunchSet& set,
                        const CompareRun& run);
nlohmann::ordered_json compareJson(const std::string& pathA, const std::string& pathB, const LaunchSet& set,
                                   const CompareRun& run);

}  // namespace pel
