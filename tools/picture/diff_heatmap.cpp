// The difference of two density pictures over the same balls, log-scaled as the density
// picture is, the same way on both sides of zero.
#include "tools/picture/diff_heatmap.h"

#include <cmath>
#include <cstdio>

#include "render/board_draw.h"
#include "sim/walls.h"
#include "tools/picture/heatmap.h"
#include "tools/picture/picture.h"

namespace pel {

uint32_t diffColour(int64_t d, uint64_t most) {
    if (d == 0 || most == 0) return 0x000000;
    double t = std::log1p(static_cast<double>(d < 0 ? -d : d)) / std::log1p(static_cast<double>(most));
    return divergingColour(d < 0 ? -t : t);
}

bool writeDiffHeatmap(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, const NailTable& layoutA,
                      const NailTable& layoutB, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    Canvas& canvas = pic.kit().canvas();
    std::vector<int64_t> diff(a.size());
    std::vector<uint64_t> size(a.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        diff[i] = static_cast<int64_t>(b[i]) - static_cast<int64_t>(a[i]);
        size[i] = static_cast<uint64_t>(diff[i] < 0 ? -diff[i] : diff[i]);
    }
    uint64_t most = scaleTop(size);
    if (!diff.empty()) paintRows(canvas, [&](size_t i) { return diffColour(diff[i], most); });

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
    drawNailsAndWalls(common, startWalls(), canvas);
    const uint32_t onlyA = divergingColour(-0.7);
    const uint32_t onlyB = divergingColour(0.7);
    for (const Nail& n : boardA.slot) {
        if (n.active == 1 && !has(boardB, n)) canvas.drawCircle(n.x, n.y, 5, onlyA, false, 2);
    }
    for (const Nail& n : boardB.slot) {
        if (n.active == 1 && !has(boardA, n)) canvas.drawCircle(n.x, n.y, 5, onlyB, false, 2);
    }

    // The key, top left, above the usual first row of nails: what the two colours mean and how
    // many more ball centres the ends of the scale stand for.
    int h = pic.textHeight();
    int x = 4;
    canvas.drawBox(x, 4, x + 12, 16, onlyA, true);
    x += 16;
    std::string aText = "more under A (--layout)";
    pic.text(x, 10 - h / 2, aText, 0xFFFFFF);
    x += pic.textWidth(aText) + 14;
    canvas.drawBox(x, 4, x + 12, 16, onlyB, true);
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
        canvas.drawBox(x + i, 23, x + i + 1, 33, divergingColour((i - (kBar - 1) / 2.0) / ((kBar - 1) / 2.0)), true);
    }
    pic.text(x + kBar + 6, 28 - h / 2, high, 0xFFFFFF);
    pic.text(4, 38, "ball centres per pixel, B - A, log scale", 0xBBBBBB);
    return pic.save(path, error);
}

}  // namespace pel
