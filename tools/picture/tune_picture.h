// The tune picture: the board with each moved nail as an arrow from its old place to its new
// one, and bars of the shares of the start, the result and the target side by side.
#pragma once

#include <string>

#include "tools/report/tune_report.h"

namespace pel {

// start: the starting layout, culled. false (with why in error) when the PNG cannot be written.
bool writeTunePicture(const NailTable& start, const TuneResult& result, const std::string& path, std::string& error);

}  // namespace pel
