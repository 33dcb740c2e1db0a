// A picture has a few dozen things on it and a few labels: every place tried is tested against
// all of them.
#include "tools/picture/labels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pel {

namespace {

// Whether the segment from (x0, y0) to (x1, y1) meets the box [bx0, bx1] x [by0, by1]: the
// segment clipped to the box's slabs (Liang and Barsky) leaves something.
bool segmentMeetsBox(double x0, double y0, double x1, double y1, double bx0, double by0, double bx1, double by1) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double d[2] = {x1 - x0, y1 - y0};
    const double from[2] = {x0, y0};
    const double lo[2] = {bx0, by0};
    const double hi[2] = {bx1, by1};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0.0) {
            if (from[k] < lo[k] || from[k] > hi[k]) return false;
            continue;
        }
        double a = (lo[k] - from[k]) / d[k];
        double b = (hi[k] - from[k]) / d[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

void LabelSpace::avoidDisc(double x, double y, double radius) { discs_.push_back(Disc{x, y, radius}); }

void LabelSpace::avoidStroke(double x0, double y0, double x1, double y1, double halfWidth) {
    strokes_.push_back(Stroke{x0, y0, x1, y1, halfWidth});
}

void LabelSpace::avoidBox(const Box& box) { boxes_.push_back(box); }

int LabelSpace::covered(const Box& b) const {
    int n = 0;
    for (const Disc& d : discs_) {
        const double nx = std::clamp(d.x, static_cast<double>(b.x0), static_cast<double>(b.x1));
        const double ny = std::clamp(d.y, static_cast<double>(b.y0), static_cast<double>(b.y1));
        n += (nx - d.x) * (nx - d.x) + (ny - d.y) * (ny - d.y) < d.r * d.r ? 1 : 0;
    }
    for (const Stroke& s : strokes_) {
        n +=
            segmentMeetsBox(s.x0, s.y0, s.x1, s.y1, b.x0 - s.half, b.y0 - s.half, b.x1 + s.half, b.y1 + s.half) ? 1 : 0;
    }
    for (const Box& o : boxes_) n += b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1 ? 1 : 0;
    return n;
}

Box LabelSpace::place(double x, double y, int w, int h, bool above) {
    const int px = static_cast<int>(std::lround(x));
    const int py = static_cast<int>(std::lround(y));
    Box best{};
    int fewest = -1;
    for (int gap : {6, 10, 16, 24, 34}) {
        // Corners of the label beside the point, in the order they are tried.
        std::array<std::array<int, 2>, 8> at{{{px + gap, py - gap - h},
                                              {px + gap, py - h / 2},
                                              {px + gap, py + gap},
                                              {px - w / 2, py - gap - h},
                                              {px - w / 2, py + gap},
                                              {px - gap - w, py - gap - h},
                                              {px - gap - w, py - h / 2},
                                              {px - gap - w, py + gap}}};
        if (above) std::rotate(at.begin(), at.begin() + 3, at.begin() + 4);  // straight above first
        for (const auto& a : at) {
            const Box b{a[0], a[1], a[0] + w, a[1] + h};
            if (b.x0 < 0 || b.y0 < 0 || b.x1 > width_ || b.y1 > height_) continue;
            const int n = covered(b);
            if (fewest < 0 || n < fewest) {
                best = b;
                fewest = n;
            }
            if (n == 0) break;
        }
        if (fewest == 0) break;
    }
    if (fewest < 0) {  // no place round the point lies on the picture: the nearest one that does
        const int x0 = std::clamp(px, 0, std::max(0, width_ - w));
        const int y0 = std::clamp(py, 0, std::max(0, height_ - h));
        best = Box{x0, y0, x0 + w, y0 + h};
    }
    boxes_.push_back(best);
    return best;
}

}  // namespace pel
