// The check report, as text for people and as the JSON object that --json prints.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "analysis/check.h"

namespace pel {

std::string checkText(const std::string& layoutPath, const CheckReport& report);
nlohmann::ordered_json checkJson(const std::string& layoutPath, const CheckReport& report);

}  // namespace pel
