// The picture of where the balls went: how often a ball's centre was on each pixel, log-scaled
// onto a perceptual colour scale, with the board's nails and walls drawn over it; and the
// picture of how that changed from one layout to another.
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

// The colour of a pixel whose count went up by d from one layout to the other (d may be
// negative), on the diverging scale, log-scaled symmetrically; |d| of most and above takes the
// ends of the scale, 0 is black.
uint32_t diffColour(int64_t d, uint64_t most);

// The difference of two layouts' pictures over the same balls, b - a, with the nails of both:
// those they share in white, those only one of them has ringed in its colour, and a key.
bool writeDiffHeatmap(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, const NailTable& layoutA,
                      const NailTable& layoutB, const std::string& path, std::string& error);

}  // namespace pel
