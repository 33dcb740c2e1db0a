// The picture of where the balls went: how often a ball's centre was on each pixel, log-scaled
// onto a perceptual colour scale, with the board's nails and walls drawn over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/nails.h"

namespace pel {

// The count that gets the top colour: a high percentile of the visited pixels' counts.
uint64_t scaleTop(const std::vector<uint64_t>& counts);

// The colour of a pixel whose count is count, most and above taking the top colour; 0 is black.
uint32_t heatColour(uint64_t count, uint64_t most);

// Draws the 640 x 480 picture through the headless kit and writes it as a PNG. false (with why
// in error) when the picture cannot be made or written.
bool writeHeatmap(const std::vector<uint64_t>& counts, const NailTable& layout, const std::string& path,
                  std::string& error);

}  // namespace pel
