// The tune picture. Moves are a few pixels long, so each arrow is drawn from the old place to
// the new one stretched fivefold, with the old place ringed and the new one filled; the bars
// stand over the pockets they belong to, drawn first so that the nails and arrows stay in
// sight over them. The labels are placed last, clear of every nail, arrow, bar and each other.
#include "tools/picture/tune_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "render/board_draw.h"
#include "sim/pockets.h"
#include "sim/walls.h"
#include "tools/picture/labels.h"
#include "tools/picture/picture.h"

namespace pel {

namespace {

constexpr double kArrowScale = 5.0;
constexpr uint32_t kColourA = 0x4F81BD;
constexpr uint32_t kColourB = 0xF2C14E;
constexpr uint32_t kColourTarget = 0xE0E0E0;

// An arrow's shaft and head, drawn and kept clear of the labels.
void arrow(Canvas& c, LabelSpace& space, double x0, double y0, double x1, double y1, uint32_t colour) {
    c.drawLine(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), colour, 2);
    space.avoidStroke(x0, y0, x1, y1, 2.0);
    double a = std::atan2(y1 - y0, x1 - x0);
    for (double side : {2.6, -2.6}) {
        double hx = x1 + 7.0 * std::cos(a + side);
        double hy = y1 + 7.0 * std::sin(a + side);
        c.drawLine(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(hx), static_cast<int>(hy), colour, 2);
        space.avoidStroke(x1, y1, hx, hy, 2.0);
    }
}

}  // namespace

bool writeTunePicture(const NailTable& start, const TuneResult& r, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    Canvas& canvas = pic.kit().canvas();
    const int h = pic.textHeight();
    const TuneProof& pf = r.proof;

    LabelSpace space(kBoardWidth, kBoardHeight);
    NailTable none{};
    const WallTable walls = startWalls();
    drawNailsAndWalls(none, walls, canvas);
    for (const Wall& w : walls.wall) {
        space.avoidBox(Box{static_cast<int>(w.x - w.halfWidth) - 1, static_cast<int>(w.top),
                           static_cast<int>(w.x + w.halfWidth) + 2, kBoardHeight});
    }

    // The key, top left.
    int y = 4;
    const std::string title = "tune: arrows from old to new place, drawn 5x long";
    pic.text(6, y, title, 0xFFFFFF);
    space.avoidBox(Box{6, y, 6 + pic.textWidth(title), y + h});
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
    const std::string balls = "shares on the check balls";
    pic.text(x + 6, y, balls, 0xFFFFFF);
    space.avoidBox(Box{6, y, x + 6 + pic.textWidth(balls), y + h});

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
    double values[kPocketCount][3];
    for (int p = 0; p < kPocketCount; ++p) {
        int x0 = p * slotWidth + slotWidth / 2 - 24;
        values[p][0] = share(pf.a.visits[p], pf.balls);
        values[p][1] = share(pf.b.visits[p], pf.balls);
        values[p][2] = r.target.shares ? r.target.share[p] / 100.0 : -1.0;
        for (int k = 0; k < 3; ++k) {
            if (values[p][k] < 0.0) continue;
            int height = static_cast<int>(std::lround(values[p][k] / top * tall));
            int bx = x0 + k * 16;
            canvas.drawBox(bx, base - height, bx + 14, base, colours[k], true);
            space.avoidBox(Box{bx, base - height, bx + 14, base});
        }
    }

    // The nails, then the moves over them.
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& n = start.slot[s];
        if (n.active != 1) continue;
        canvas.drawCircle(n.x, n.y, 3, 0x808080, true, 1);
        space.avoidDisc(n.x, n.y, 5.0);
    }
    for (const NailMove& m : r.search.moves) {
        double ex = m.fromX + kArrowScale * (m.toX - m.fromX);
        double ey = m.fromY + kArrowScale * (m.toY - m.fromY);
        canvas.drawCircle(m.fromX, m.fromY, 6, 0xFF5050, false, 1);
        space.avoidDisc(m.fromX, m.fromY, 8.0);
        arrow(canvas, space, m.fromX, m.fromY, ex, ey, 0xFF5050);
        canvas.drawCircle(m.toX, m.toY, 3, 0xFFFFFF, true, 1);
        space.avoidDisc(m.toX, m.toY, 5.0);
    }

    // The labels: each move's slot by its old place, each pocket's share under B above its bars.
    for (const NailMove& m : r.search.moves) {
        const std::string label = std::to_string(m.slot);
        Box b = space.place(m.fromX, m.fromY, pic.textWidth(label), h);
        pic.text(b.x0, b.y0, label, 0xFFFFFF);
    }
    for (int p = 0; p < kPocketCount; ++p) {
        char label[16];
        std::snprintf(label, sizeof label, "%.1f", 100.0 * values[p][1]);
        double highest = 0.0;
        for (double v : values[p]) highest = std::max(highest, v);
        const int barTop = base - static_cast<int>(std::lround(highest / top * tall));
        const int centre = p * slotWidth + slotWidth / 2;
        Box b = space.place(centre, barTop, pic.textWidth(label), h, true);
        pic.text(b.x0, b.y0, label, kColourB);
    }
    return pic.save(path, error);
}

}  // namespace pel
