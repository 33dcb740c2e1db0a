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
constexpr uint32_t kColours[3] = {kColourA, kColourB, kColourTarget};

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

// The key, top left, kept clear of the labels.
void drawKey(Picture& pic, LabelSpace& space, bool target) {
    Canvas& canvas = pic.kit().canvas();
    const int h = pic.textHeight();
    int y = 4;
    const std::string title = "tune: arrows from old to new place, drawn 5x long";
    pic.text(6, y, title, 0xFFFFFF);
    space.avoidBox(Box{6, y, 6 + pic.textWidth(title), y + h});
    y += h + 4;
    const char* names[3] = {"A (start)", "B (result)", "target"};
    int x = 6;
    for (int k = 0; k < 3; ++k) {
        if (k == 2 && !target) break;
        canvas.drawBox(x, y + 2, x + 10, y + h - 2, kColours[k], true);
        pic.text(x + 14, y, names[k], 0xFFFFFF);
        x += 20 + pic.textWidth(names[k]);
    }
    const std::string balls = "shares on the check balls";
    pic.text(x + 6, y, balls, 0xFFFFFF);
    space.avoidBox(Box{6, y, x + 6 + pic.textWidth(balls), y + h});
}

// The bars: per pocket A, B and the target (as fractions; -1 for no target), 0 .. the largest
// share, in the band above the pockets; each pocket's B share is labelled above its bars.
struct Bars {
    double values[kPocketCount][3];
    double top;
    static constexpr int kBase = kBoardHeight - 8;
    static constexpr int kTall = 110;
    static constexpr int kSlot = kBoardWidth / kPocketCount;
    int heightOf(double v) const { return static_cast<int>(std::lround(v / top * kTall)); }
};

Bars barsOf(const TuneResult& r) {
    const TuneProof& pf = r.proof;
    Bars bars{};
    for (int p = 0; p < kPocketCount; ++p) {
        bars.values[p][0] = share(pf.a.visits[p], pf.balls);
        bars.values[p][1] = share(pf.b.visits[p], pf.balls);
        bars.values[p][2] = r.target.shares ? r.target.share[p] / 100.0 : -1.0;
        for (double v : bars.values[p]) bars.top = std::max(bars.top, v);
    }
    if (bars.top <= 0.0) bars.top = 1.0;
    return bars;
}

void drawBars(Canvas& canvas, LabelSpace& space, const Bars& bars) {
    for (int p = 0; p < kPocketCount; ++p) {
        const int x0 = p * Bars::kSlot + Bars::kSlot / 2 - 24;
        for (int k = 0; k < 3; ++k) {
            if (bars.values[p][k] < 0.0) continue;
            const int top = Bars::kBase - bars.heightOf(bars.values[p][k]);
            const int bx = x0 + k * 16;
            canvas.drawBox(bx, top, bx + 14, Bars::kBase, kColours[k], true);
            space.avoidBox(Box{bx, top, bx + 14, Bars::kBase});
        }
    }
}

void labelBars(Picture& pic, LabelSpace& space, const Bars& bars) {
    for (int p = 0; p < kPocketCount; ++p) {
        char label[16];
        std::snprintf(label, sizeof label, "%.1f", 100.0 * bars.values[p][1]);
        double highest = 0.0;
        for (double v : bars.values[p]) highest = std::max(highest, v);
        const int centre = p * Bars::kSlot + Bars::kSlot / 2;
        Box b = space.place(centre, Bars::kBase - bars.heightOf(highest), pic.textWidth(label), pic.textHeight(), true);
        pic.text(b.x0, b.y0, label, kColourB);
    }
}

// The start's nails, then the moves over them, each labelled with its slot by its old place.
void drawMoves(Picture& pic, LabelSpace& space, const NailTable& start, const TuneResult& r) {
    Canvas& canvas = pic.kit().canvas();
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
    // Labelled once every arrow is drawn, so that no label covers another move's arrow.
    for (const NailMove& m : r.search.moves) {
        const std::string label = std::to_string(m.slot);
        Box b = space.place(m.fromX, m.fromY, pic.textWidth(label), pic.textHeight());
        pic.text(b.x0, b.y0, label, 0xFFFFFF);
    }
}

}  // namespace

bool writeTunePicture(const NailTable& start, const TuneResult& r, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    Canvas& canvas = pic.kit().canvas();
    LabelSpace space(kBoardWidth, kBoardHeight);
    NailTable none{};
    const WallTable walls = startWalls();
    drawNailsAndWalls(none, walls, canvas);
    for (const Wall& w : walls.wall) {
        space.avoidBox(Box{static_cast<int>(w.x - w.halfWidth) - 1, static_cast<int>(w.top),
                           static_cast<int>(w.x + w.halfWidth) + 2, kBoardHeight});
    }
    drawKey(pic, space, r.target.shares);
    const Bars bars = barsOf(r);
    drawBars(canvas, space, bars);
    drawMoves(pic, space, start, r);
    labelBars(pic, space, bars);
    return pic.save(path, error);
}

}  // namespace pel
