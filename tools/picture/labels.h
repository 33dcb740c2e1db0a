// Where a picture's labels go: clear of what is drawn on it (nails, arrows, bars, other labels),
// at the first of a few places round the point a label names that is free, so that no label
// hides what it names or a neighbour.
#pragma once

#include <vector>

namespace pel {

// A rectangle of pixels, x0 <= x < x1, y0 <= y < y1.
struct Box {
    int x0, y0, x1, y1;
};

class LabelSpace {
public:
    LabelSpace(int width, int height) : width_(width), height_(height) {}

    // What a label must not cover: a disc, a stroke of a line (half as wide as width), a box.
    void avoidDisc(double x, double y, double radius);
    void avoidStroke(double x0, double y0, double x1, double y1, double halfWidth);
    void avoidBox(const Box& box);

    // The box of a w x h label for the point (x, y): the first place round it (above right
    // first, then right, below right, above, below, left; or with above, straight above first)
    // that covers nothing avoided and lies on the picture, nearer places before farther ones;
    // the place that covers fewest when none is free. The label's box is avoided from then on.
    Box place(double x, double y, int w, int h, bool above = false);

private:
    struct Disc {
        double x, y, r;
    };
    struct Stroke {
        double x0, y0, x1, y1, half;
    };
    int covered(const Box& b) const;

    int width_, height_;
    std::vector<Disc> discs_;
    std::vector<Stroke> strokes_;
    std::vector<Box> boxes_;
};

}  // namespace pel
