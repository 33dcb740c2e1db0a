// The density picture. Counts span many orders of magnitude (the launch point against a path
// taken once), so they are log-scaled: rare paths stay visible. The top of the scale is a high
// percentile rather than the largest count, so that a stuck ball's few pixels do not dim the rest.
// A difference of two pictures is log-scaled the same way on both sides of zero.
#include "tools/heatmap.h"

#include <algorithm>
#include <cmath>

#include "platform/headless_kit.h"
#include "render/board_draw.h"
#include "sim/walls.h"
#include "tools/picture.h"

namespace pel {

namespace {

constexpr double kTopShare = 0.998;  // of the visited pixels, the share below the top colour

// Runs of one colour along each row, one box each.
template <typename ColourAt>
void paintRows(HeadlessKit& kit, ColourAt colourAt) {
    for (int y = 0; y < kBoardHeight; ++y) {
        int x = 0;
        while (x < kBoardWidth) {
            uint32_t c = colourAt(static_cast<size_t>(y) * kBoardWidth + x);
            int end = x + 1;
            while (end < kBoardWidth && colourAt(static_cast<size_t>(y) * kBoardWidth + end) == c) ++end;
            if (c != 0) kit.drawBox(x, y, end, y + 1, c, true);
            x = end;
        }
    }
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
    return sequentialColour(std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(most)));
}

uint32_t diffColour(int64_t d, uint64_t most) {
    if (d == 0 || most == 0) return 0x000000;
    double t = std::log1p(static_cast<double>(d < 0 ? -d : d)) / std::log1p(static_cast<double>(most));
    return divergingColour(d < 0 ? -t : t);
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
    if (!counts.empty()) paintRows(kit, [&](size_t i) { return heatColour(counts[i], most); });
    NailTable board = layout;
    cullNails(board);
    drawNailsAndWalls(board, startWalls(), kit);
    if (!kit.savePng(path.c_str())) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

bool writeDiffHeatmap(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, const NailTable& layoutA,
                      const NailTable& layoutB, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    HeadlessKit& kit = pic.kit();
    std::vector<int64_t> diff(a.size());
    std::vector<uint64_t> size(a.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        diff[i] = static_cast<int64_t>(b[i]) - static_cast<int64_t>(a[i]);
        size[i] = static_cast<uint64_t>(diff[i] < 0 ? -diff[i] : diff[i]);
    }
    uint64_t most = scaleTop(size);
    if (!diff.empty()) paintRows(kit, [&](size_t i) { return diffColour(diff[i], most); });

    // The nails both layouts share in white as on the board; a nail only one of them has is
    // ringed in that layout's colour, so that a moved nail shows where it was and where it went.
    NailTable boardA = layoutA;
    NailTable boardB = layoutB;
    cullNails(boardA);
    cullNails(boardB);
    auto has = [](const NailTable& t, const Nail& n) {
        for (const Nail& m : t.slot) {
            if (m.active == 1 && m.x == n.x && m.y == n.y) return true;
        }
        return false;
    };
    NailTable common{};
    for (int i = 0; i < kNailSlots; ++i) {
        if (boardB.slot[i].active == 1 && has(boardA, boardB.slot[i])) common.slot[i] = boardB.slot[i];
    }
    drawNailsAndWalls(common, startWalls(), kit);
    for (const Nail& n : boardA.slot) {
        if (n.active == 1 && !has(boardB, n)) kit.drawCircle(n.x, n.y, 5, divergingColour(-1.0), false, 2);
    }
    for (const Nail& n : boardB.slot) {
        if (n.active == 1 && !has(boardA, n)) kit.drawCircle(n.x, n.y, 5, divergingColour(1.0), false, 2);
    }

    // The key, top left: what the two colours mean and how strong the strongest one is.
    int h = pic.textHeight();
    kit.drawBox(4, 4, 4 + 12, 4 + 12, divergingColour(-1.0), true);
    pic.text(20, 4 + (12 - h) / 2, "more under A (--layout)", 0xFFFFFF);
    kit.drawBox(4, 22, 4 + 12, 22 + 12, divergingColour(1.0), true);
    pic.text(20, 22 + (12 - h) / 2, "more under B (--compare)", 0xFFFFFF);
    for (int x = 0; x < 120; ++x) {
        kit.drawBox(4 + x, 40, 5 + x, 48, divergingColour((x - 59.5) / 59.5), true);
    }
    pic.text(4, 50, "-" + std::to_string(most), 0xFFFFFF);
    std::string top = "+" + std::to_string(most);
    pic.text(124 - pic.textWidth(top), 50, top, 0xFFFFFF);
    pic.text(4, 50 + h + 2, "ball centres per pixel, log scale", 0xBBBBBB);
    return pic.save(path, error);
}

}  // namespace pel
