// The picture of how the balls' paths changed from one layout to another over the same balls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/nails.h"

namespace pel {

// The colour of a pixel whose count went up by d from one layout to the other (d may be
// negative), on the diverging scale, log-scaled symmetrically; |d| of most and above takes the
// ends of the scale, 0 is black.
uint32_t diffColour(int64_t d, uint64_t most);

// The difference of two layouts' pictures over the same balls, b - a, with the nails of both:
// those they share in white, those only one of them has ringed in its colour, and a key.
bool writeDiffHeatmap(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, const NailTable& layoutA,
                      const NailTable& layoutB, const std::string& path, std::string& error);

}  // namespace pel
