// Board drawing and the editor overlay. Texts are formatted into fixed buffers so that a frame's
// drawing allocates nothing.
#include "render/board_draw.h"

#include <cmath>
#include <cstdio>

namespace pel {

namespace {
constexpr int kCounterLift = 90;
constexpr int kNailRadius = 2;
constexpr int kWallDrawnBelowTop = 10;
constexpr int kGuideHalfLength = 800;

int32_t trunc32(double v) { return static_cast<int32_t>(v); }

void drawDiagonal(double ax, double ay, double theta, Canvas& canvas) {
    double dx = std::cos(theta) * kGuideHalfLength;
    double dy = std::sin(theta) * kGuideHalfLength;
    canvas.drawLine(trunc32(ax - dx), trunc32(ay - dy), trunc32(ax + dx), trunc32(ay + dy), kRed, 1);
}
}  // namespace

FontHandle createCounterFont(Canvas& canvas) {
    // "MS Gothic" in the Japanese code page; the canvas finds the nearest Japanese gothic face.
    return canvas.createFont("MS Gothic:lang=ja", 25, 5, 2);
}

void drawPocketCounters(const PocketTable& pockets, FontHandle font, Canvas& canvas) {
    for (int i = 0; i < kPocketCount; ++i) {
        const Pocket& p = pockets.pocket[i];
        char text[16];
        int len = std::snprintf(text, sizeof text, "%d", p.total);
        int w = canvas.stringWidth(text, len, font);
        int s = canvas.fontSize(font);
        if (w < 0 || s < 0) continue;  // no counter font: no counts
        int left = trunc32(p.x) - w / 2;
        int top = trunc32(p.y) - kCounterLift - s / 2;
        canvas.drawTextWithFont(left, top, text, kWhite, font);
    }
}

void drawEditorOverlay(const BoardView& view, Canvas& canvas) {
    const GuideAnchor& g = view.guide;
    if (g.guideMode == 1) {
        int iax = trunc32(g.x);
        int iay = trunc32(g.y);
        canvas.drawLine(iax - kGuideHalfLength, iay, iax + kGuideHalfLength, iay, kRed, 1);
        canvas.drawLine(iax, iay - kGuideHalfLength, iax, iay + kGuideHalfLength, kRed, 1);
        drawDiagonal(g.x, g.y, 0.7853981633974483, canvas);
        drawDiagonal(g.x, g.y, -0.7853981633974483, canvas);
    }
    if (view.edit != nullptr) {
        drawEditMarks(*view.edit, canvas);
        drawGapLabel(view.nails, view.mouse, canvas, view.edit);
    } else if (int hit = nailUnderMouse(view.nails, view.mouse); hit >= 0) {
        char label[32];
        std::snprintf(label, sizeof label, "[%d,%d]", view.nails.slot[hit].x, view.nails.slot[hit].y);
        canvas.drawText(0, 0, label, kWhite);
    }
    // The byte after the last typed character is always NUL, so the text is a C string.
    if (view.entry.active == 1) canvas.drawText(0, 15, view.entry.text, kWhite);
}

void drawNailsAndWalls(const NailTable& nails, const WallTable& walls, Canvas& canvas) {
    canvas.setBlendMode(1, kBoardAlpha);
    for (const Nail& n : nails.slot) {
        if (n.active == 1) canvas.drawCircle(n.x, n.y, kNailRadius, kWhite, true, 1);
    }
    for (const Wall& w : walls.wall) {
        canvas.drawBox(trunc32(w.x - w.halfWidth), trunc32(w.top) + kWallDrawnBelowTop, trunc32(w.x + w.halfWidth),
                       trunc32(w.bottom), kWhite, true);
    }
    canvas.setBlendMode(0, 0);
}

void drawBoard(const BoardView& view, Canvas& canvas) {
    drawEditorOverlay(view, canvas);
    drawNailsAndWalls(view.nails, view.walls, canvas);
}

}  // namespace pel
