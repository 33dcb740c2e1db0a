// The picture of sensitivity --png: which nails matter, on the board.
#pragma once

#include <string>

#include "analysis/sensitivity.h"

namespace pel {

// The board with every nail coloured by its effect on a sequential scale, with a key. false
// (with why in error) when it cannot be drawn or written.
bool writeSensitivityPicture(const SensitivityRun& run, const std::string& path, std::string& error);

}  // namespace pel
