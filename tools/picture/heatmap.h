// The picture of where the balls went: how often a ball's centre was on each pixel, log-scaled
// onto a perceptual colour scale, with the board's nails and walls drawn over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/nails.h"
#include "platform/headless_kit.h"

namespace pel {

// The count that gets the top colour: a high percentile of the visited pixels' counts.
uint64_t scaleTop(const std::vector<uint64_t>& counts);

// The colour of a pixel whose count is count, most and above taking the top colour; 0 is black.
uint32_t heatColour(uint64_t count, uint64_t most);

// Draws the 640 x 480 picture through the headless kit and writes it as a PNG. false (with why
// in error) when the picture cannot be made or written.
bool writeHeatmap(const std::vector<uint64_t>& counts, const NailTable& layout, const std::string& path,
                  std::string& error);

// Paints a 640 x 480 picture whose pixel i (row by row) has colour colourAt(i), black left
// unpainted: runs of one colour along each row, one box each.
template <typename ColourAt>
void paintRows(Canvas& canvas, ColourAt colourAt) {
    for (int y = 0; y < kBoardHeight; ++y) {
        int x = 0;
        while (x < kBoardWidth) {
            uint32_t c = colourAt(static_cast<size_t>(y) * kBoardWidth + x);
            int end = x + 1;
            while (end < kBoardWidth && colourAt(static_cast<size_t>(y) * kBoardWidth + end) == c) ++end;
            if (c != 0) canvas.drawBox(x, y, end, y + 1, c, true);
            x = end;
        }
    }
}

}  // namespace pel
