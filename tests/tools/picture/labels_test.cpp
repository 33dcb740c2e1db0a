// Where a picture's labels go: the first free place round the point they name, never over a
// disc, a stroke, a box or an earlier label, and on the picture.
#include <gtest/gtest.h>

#include <utility>

#include "tools/picture/labels.h"

namespace pel {
namespace {

bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

TEST(LabelSpace, ALabelGoesToTheFirstFreePlaceRoundItsPoint) {
    LabelSpace free(640, 480);
    // Above and right of the point, 6 px off.
    Box b = free.place(100, 100, 20, 10);
    EXPECT_EQ(b.x0, 106);
    EXPECT_EQ(b.y1, 94);
    // A second label for the same point does not cover the first.
    EXPECT_FALSE(overlap(free.place(100, 100, 20, 10), b));

    // An arrow up and to the right and a nail to the right: the label goes below right.
    LabelSpace busy(640, 480);
    busy.avoidStroke(100, 100, 140, 60, 2.0);
    busy.avoidDisc(112, 100, 5.0);
    b = busy.place(100, 100, 20, 10);
    EXPECT_GT(b.y0, 100);
    EXPECT_GE(b.x0, 100);

    // Straight above first when asked, and off an avoided box.
    LabelSpace bars(640, 480);
    bars.avoidBox(Box{90, 100, 110, 200});
    b = bars.place(100, 100, 20, 10, true);
    EXPECT_EQ(b.x0, 90);
    EXPECT_EQ(b.y1, 94);
}

TEST(LabelSpace, ALabelStaysOnThePicture) {
    LabelSpace space(640, 480);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{0, 479}, std::pair{639, 479}}) {
        Box b = space.place(x, y, 30, 12);
        EXPECT_GE(b.x0, 0);
        EXPECT_GE(b.y0, 0);
        EXPECT_LE(b.x1, 640);
        EXPECT_LE(b.y1, 480);
    }
    // Wider than the picture: kept at its left edge.
    Box wide = space.place(300, 200, 700, 12);
    EXPECT_EQ(wide.x0, 0);
}

}  // namespace
}  // namespace pel
