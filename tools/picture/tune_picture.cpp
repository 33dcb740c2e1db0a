// The tune picture. Moves are a few pixels long, so each arrow is drawn from the old place to
// the new one stretched fivefold, with the old place ringed and the new one filled; the bars
// stand over the pockets they belong to, below the board's nails.
#include "tools/picture/tune_picture.h"

#include <algorithm>
#include <cmath>

#include "render/board_draw.h"
#include "sim/pockets.h"
#include "sim/walls.h"
#include "tools/picture/picture.h"

namespace pel {

namespace {

constexpr double kArrowScale = 5.0;
constexpr uint32_t kColourA = 0x4F81BD;
constexpr uint32_t kColourB = 0xF2C14E;
constexpr uint32_t kColourTarget = 0xE0E0E0;

void arrow(Canvas& c, double x0, double y0, double x1, double y1, uint32_t colour) {
    c.drawLine(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), colour, 2);
    double a = std::atan2(y1 - y0, x1 - x0);
    for (double side : {2.6, -2.6}) {
        double hx = x1 + 7.0 * std::cos(a + side);
        double hy = y1 + 7.0 * std::sin(a + side);
        c.drawLine(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(hx), static_cast<int>(hy), colour, 2);
    }
}

}  // namespace

bool writeTunePicture(const NailTable& start, const TuneResult& r, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    Canvas& canvas = pic.kit().canvas();
    const int h = pic.textHeight();
    const TuneProof& pf = r.proof;

    NailTable none{};
    drawNailsAndWalls(none, startWalls(), canvas);
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& n = start.slot[s];
        if (n.active == 1) canvas.drawCircle(n.x, n.y, 3, 0x808080, true, 1);
    }
    for (const NailMove& m : r.search.moves) {
        double ex = m.fromX + kArrowScale * (m.toX - m.fromX);
        double ey = m.fromY + kArrowScale * (m.toY - m.fromY);
        canvas.drawCircle(m.fromX, m.fromY, 6, 0xFF5050, false, 1);
        arrow(canvas, m.fromX, m.fromY, ex, ey, 0xFF5050);
        canvas.drawCircle(m.toX, m.toY, 3, 0xFFFFFF, true, 1);
        pic.text(m.fromX + 8, m.fromY - h - 4, std::to_string(m.slot), 0xFFFFFF);
    }

    // Bars: per pocket A, B and the target, 0 .. the largest share, in the band above the
    // pockets.
    double top = 0.0;
    for (int p = 0; p < kPocketCount; ++p) {
        top = std::max({top, share(pf.a.visits[p], pf.balls), share(pf.b.visits[p], pf.balls)});
        if (r.target.shares) top = std::max(top, r.target.share[p] / 100.0);
    }
    if (top <= 0.0) top = 1.0;
    const int base = kBoardHeight - 8;
    const int tall = 110;
    const int slotWidth = kBoardWidth / kPocketCount;
    for (int p = 0; p < kPocketCount; ++p) {
        int x0 = p * slotWidth + slotWidth / 2 - 24;
        double values[3] = {share(pf.a.visits[p], pf.balls), share(pf.b.visits[p], pf.balls),
                            r.target.shares ? r.target.share[p] / 100.0 : -1.0};
        uint32_t colours[3] = {kColourA, kColourB, kColourTarget};
        for (int k = 0; k < 3; ++k) {
            if (values[k] < 0.0) continue;
            int height = static_cast<int>(std::lround(values[k] / top * tall));
            int x = x0 + k * 16;
            canvas.drawBox(x, base - height, x + 14, base, colours[k], true);
        }
        char label[16];
        std::snprintf(label, sizeof label, "%.1f", 100.0 * values[1]);
        pic.text(x0 + 8, base - tall - h - 4, label, kColourB);
    }

    // The key, top left.
    int y = 4;
    pic.text(6, y, "tune: arrows from old to new place, drawn 5x long", 0xFFFFFF);
    y += h + 4;
    const char* names[3] = {"A (start)", "B (result)", "target"};
    uint32_t colours[3] = {kColourA, kColourB, kColourTarget};
    int x = 6;
    for (int k = 0; k < 3; ++k) {
        if (k == 2 && !r.target.shares) break;
        canvas.drawBox(x, y + 2, x + 10, y + h - 2, colours[k], true);
        pic.text(x + 14, y, names[k], 0xFFFFFF);
        x += 20 + pic.textWidth(names[k]);
    }
    pic.text(x + 6, y, "shares on the check balls", 0xFFFFFF);
    return pic.save(path, error);
}

}  // namespace pel
