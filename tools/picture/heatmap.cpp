// The density picture. Counts span many orders of magnitude (the launch point against a path
// taken once), so they are log-scaled: rare paths stay visible. The top of the scale is a high
// percentile rather than the largest count, so that a stuck ball's few pixels do not dim the rest.
#include "tools/picture/heatmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/board_draw.h"
#include "sim/walls.h"
#include "tools/picture/picture.h"

namespace pel {

namespace {

constexpr double kTopShare = 0.998;  // of the visited pixels, the share below the top colour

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
    return sequentialColour(std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(most)));
}

bool writeHeatmap(const std::vector<uint64_t>& counts, const NailTable& layout, const std::string& path,
                  std::string& error) {
    HeadlessKit kit(false);
    if (!kit.ok()) {
        error = "cannot start the headless kit: " + kit.error();
        return false;
    }
    kit.clearScreen();
    kit.canvas().setBlendMode(0, 0);
    uint64_t most = scaleTop(counts);
    if (!counts.empty()) paintRows(kit.canvas(), [&](size_t i) { return heatColour(counts[i], most); });
    NailTable board = layout;
    cullNails(board);
    drawNailsAndWalls(board, startWalls(), kit.canvas());
    return kit.savePng(path.c_str(), &error);
}

}  // namespace pel
