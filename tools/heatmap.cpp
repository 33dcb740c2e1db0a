// The density picture. Counts span many orders of magnitude (the launch point against a path
// taken once), so they are log-scaled: rare paths stay visible. The top of the scale is a high
// percentile rather than the largest count, so that a stuck ball's few pixels do not dim the rest.
#include "tools/heatmap.h"

#include <algorithm>
#include <cmath>

#include "platform/headless_kit.h"
#include "render/board_draw.h"
#include "sim/walls.h"

namespace pel {

namespace {

// Stops of a perceptually uniform ramp from dark violet through blue and green to yellow.
constexpr uint32_t kRamp[] = {0x440154, 0x472D7B, 0x3B528B, 0x2C728E, 0x21918C, 0x28AE80, 0x5EC962, 0xADDC30, 0xFDE725};
constexpr int kStops = static_cast<int>(sizeof kRamp / sizeof kRamp[0]);
constexpr double kTopShare = 0.998;  // of the visited pixels, the share below the top colour

uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double ca = (a >> shift) & 0xFF;
        double cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

}  // namespace

uint64_t scaleTop(const std::vector<uint64_t>& counts) {
    std::vector<uint64_t> seen;
    for (uint64_t c : counts) {
        if (c != 0) seen.push_back(c);
    }
    if (seen.empty()) return 0;
    auto at = seen.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(seen.size() - 1) * kTopShare);
    std::nth_element(seen.begin(), at, seen.end());
    return *at;
}

uint32_t heatColour(uint64_t count, uint64_t most) {
    if (count == 0 || most == 0) return 0x000000;
    double t = std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(most));
    double at = std::clamp(t, 0.0, 1.0) * (kStops - 1);
    int i = std::min(static_cast<int>(at), kStops - 2);
    return mix(kRamp[i], kRamp[i + 1], at - i);
}

bool writeHeatmap(const std::vector<uint64_t>& counts, const NailTable& layout, const std::string& path,
                  std::string& error) {
    HeadlessKit kit(false);
    if (!kit.ok()) {
        error = "cannot start the headless kit: " + kit.error();
        return false;
    }
    kit.clearScreen();
    kit.setBlendMode(0, 0);
    uint64_t most = scaleTop(counts);
    for (int y = 0; y < kBoardHeight && !counts.empty(); ++y) {
        // Runs of one colour along the row, one box each.
        int x = 0;
        while (x < kBoardWidth) {
            uint32_t c = heatColour(counts[static_cast<size_t>(y) * kBoardWidth + x], most);
            int end = x + 1;
            while (end < kBoardWidth && heatColour(counts[static_cast<size_t>(y) * kBoardWidth + end], most) == c)
                ++end;
            if (c != 0) kit.drawBox(x, y, end, y + 1, c, true);
            x = end;
        }
    }
    NailTable board = layout;
    cullNails(board);
    drawNailsAndWalls(board, startWalls(), kit);
    if (!kit.savePng(path.c_str())) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace pel
