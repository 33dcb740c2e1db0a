// The density picture. Counts span many orders of magnitude (the launch point against a path
// taken once), so they are log-scaled: rare paths stay visible. The top of the scale is a high
// percentile rather than the largest count, so that a stuck ball's few pixels do not dim the rest.
// A difference of two pictures is log-scaled the same way on both sides of zero.
#include "tools/heatmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    return kit.savePng(path.c_str(), &error);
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
    const uint32_t onlyA = divergingColour(-0.7);
    const uint32_t onlyB = divergingColour(0.7);
    for (const Nail& n : boardA.slot) {
        if (n.active == 1 && !has(boardB, n)) kit.drawCircle(n.x, n.y, 5, onlyA, false, 2);
    }
    for (const Nail& n : boardB.slot) {
        if (n.active == 1 && !has(boardA, n)) kit.drawCircle(n.x, n.y, 5, onlyB, false, 2);
    }

    // The key, top left, above the usual first row of nails: what the two colours mean and how
    // many more ball centres the ends of the scale stand for.
    int h = pic.textHeight();
    int x = 4;
    kit.drawBox(x, 4, x + 12, 16, onlyA, true);
    x += 16;
    std::string aText = "more under A (--layout)";
    pic.text(x, 10 - h / 2, aText, 0xFFFFFF);
    x += pic.textWidth(aText) + 14;
    kit.drawBox(x, 4, x + 12, 16, onlyB, true);
    pic.text(x + 16, 10 - h / 2, "more under B (--compare)", 0xFFFFFF);
    char mostText[32];
    if (most < 1000000) {
        std::snprintf(mostText, sizeof mostText, "%llu", static_cast<unsigned long long>(most));
    } else {
        std::snprintf(mostText, sizeof mostText, "%.3g", static_cast<double>(most));
    }
    std::string low = std::string("-") + mostText;
    std::string high = std::string("+") + mostText;
    x = 4;
    pic.text(x, 28 - h / 2, low, 0xFFFFFF);
    x += pic.textWidth(low) + 6;
    constexpr int kBar = 160;
    for (int i = 0; i < kBar; ++i) {
        kit.drawBox(x + i, 23, x + i + 1, 33, divergingColour((i - (kBar - 1) / 2.0) / ((kBar - 1) / 2.0)), true);
    }
    pic.text(x + kBar + 6, 28 - h / 2, high, 0xFFFFFF);
    pic.text(4, 38, "ball centres per pixel, B - A, log scale", 0xBBBBBB);
    return pic.save(path, error);
}

}  // namespace pel
