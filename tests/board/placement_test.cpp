// Where a click puts a nail (guide snapping onto the four lines through the anchor) and which
// nail the pointer is over.
#include "board/placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace pel {
namespace {

// The third member of MouseState is left value-initialised, so the tests below vary only the
// pointer's position.
MouseState pointerAt(int x, int y) { return MouseState{x, y, {}}; }

// ax, ay is both the guide anchor and the nail already standing in slot 0, and mx, my is where the
// click lands.
struct SnapCase {
    const char* name;
    int ax, ay, guideMode;
    int mx, my;
    std::optional<Nail> placed;  // the new nail after the frame's culling, or none left
};

// Distances are perpendicular: pointer 340,215 is 40 right of and 15 below the anchor, so 15 from
// the horizontal and (40 - 15) / sqrt 2 = 17.68 from the falling diagonal. A diagonal snap moves x
// only: at 330,260 the row is 60 below the anchor, giving x = 300 + 60. In the culled case the
// rising diagonal is nearest, at 21 / sqrt 2 = 14.85, and row 140 gives x = 20 - 40 = -20, off the
// board.
const SnapCase kSnapCases[] = {
    {"horizontal 15 beats falling 17.68", 300, 200, 1, 340, 215, Nail{1, 340, 200}},
    {"horizontal at exactly 30 is collected", 300, 200, 1, 400, 230, Nail{1, 400, 200}},
    {"nothing within 30: under the pointer", 300, 200, 1, 400, 231, Nail{1, 400, 231}},
    {"vertical at exactly 30 is collected", 300, 200, 1, 330, 300, Nail{1, 300, 300}},
    {"vertical at 31 is not", 300, 200, 1, 331, 300, Nail{1, 331, 300}},
    {"falling diagonal keeps the pointer's row", 300, 200, 1, 352, 250, Nail{1, 350, 250}},
    {"rising diagonal keeps the pointer's row", 300, 200, 1, 349, 150, Nail{1, 350, 150}},
    {"falling 21.21 beats vertical 30", 300, 200, 1, 330, 260, Nail{1, 360, 260}},
    {"on the anchor all tie and horizontal wins", 300, 200, 1, 300, 200, Nail{1, 300, 200}},
    {"a snap off the board is culled", 20, 100, 1, 1, 140, std::nullopt},
    {"guide mode off: under the pointer", 300, 200, 0, 340, 215, Nail{1, 340, 215}},
    {"guide mode off: on top of a nail", 300, 200, 0, 300, 200, Nail{1, 300, 200}},
};

TEST(Placement, SnapsOntoTheNearestGuideLine) {
    for (const SnapCase& c : kSnapCases) {
        SCOPED_TRACE(c.name);
        NailTable nails{};
        nails.slot[0] = {1, c.ax, c.ay};  // the anchor nail itself
        GuideAnchor guide{static_cast<double>(c.ax), static_cast<double>(c.ay), c.guideMode};
        placeNail(nails, pointerAt(c.mx, c.my), guide);
        cullNails(nails);
        EXPECT_EQ(nails.slot[0].active, 1);
        // The table starts zeroed and the anchor holds slot 0, so the new nail can only land in
        // slot 1.
        const Nail& n = nails.slot[1];
        if (c.placed) {
            EXPECT_EQ(n.active, c.placed->active);
            EXPECT_EQ(n.x, c.placed->x);
            EXPECT_EQ(n.y, c.placed->y);
        } else {
            // Only the active value is checked here, because culling frees a slot without clearing
            // its coordinates.
            EXPECT_EQ(n.active, 0);
        }
        EXPECT_EQ(nails.slot[2].active, 0);
    }
}

struct HitCase {
    const char* name;
    std::vector<std::pair<int, Nail>> nails;
    int mx, my;
    int found;
};

// The reach lies between squared distances 16 (4,0) and 18 (3,3). In the first case both nails are
// 1 away, so the slot number decides, not the order of listing. In the last, -5 - INT32_MAX is
// already below the 32-bit minimum, so the subtraction needs a wider type.
const HitCase kHitCases[] = {
    {"the lower slot wins", {{7, {1, 100, 100}}, {3, {1, 102, 100}}}, 101, 100, 3},
    {"d squared 16 is under the pointer", {{0, {1, 100, 100}}}, 104, 100, 0},
    {"d squared 18 is not", {{0, {1, 100, 100}}}, 103, 103, -1},
    {"only active exactly 1 is a nail", {{0, {2, 100, 100}}, {1, {-1, 100, 100}}, {5, {1, 100, 100}}}, 100, 100, 5},
    {"no nail at all", {{0, {2, 100, 100}}}, 100, 100, -1},
    // Before the first culling a nail read from the file may lie anywhere in the 32-bit range.
    {"far-off nails do not overflow", {{0, {1, INT32_MIN, INT32_MAX}}, {1, {1, INT32_MAX, INT32_MIN}}}, -5, 5, -1},
};

TEST(Placement, FindsTheNailUnderThePointer) {
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.name);
        NailTable nails{};
        for (const auto& [slot, nail] : c.nails) nails.slot[slot] = nail;
        EXPECT_EQ(nailUnderMouse(nails, pointerAt(c.mx, c.my)), c.found);
    }
}

TEST(Placement, TakesTheLowestSlotThatIsReallyFree) {
    NailTable nails{};
    nails.slot[0] = {2, 100, 100};  // odd value from the file: occupied, never reused
    nails.slot[1] = {1, 200, 200};
    nails.slot[2] = {-1, 0, 0};
    nails.slot[3] = {0, 50, 60};  // freed earlier; the placement overwrites its coordinates
    // The expected 10,20 is the bare pointer position, so a value-initialised anchor must not
    // snap.
    placeNail(nails, pointerAt(10, 20), GuideAnchor{});
    EXPECT_EQ(nails.slot[0].active, 2);
    EXPECT_EQ(nails.slot[3].active, 1);
    EXPECT_EQ(nails.slot[3].x, 10);
    EXPECT_EQ(nails.slot[3].y, 20);
}

TEST(Placement, AFullTableTakesNoNail) {
    NailTable nails{};
    for (int i = 0; i < kNailSlots; ++i) nails.slot[i] = {1, i, i};
    // A full table may mix active values: any non-zero one keeps its slot from being taken.
    nails.slot[42].active = 2;
    const NailTable before = nails;
    for (int mode : {0, 1}) {
        placeNail(nails, pointerAt(300, 200), GuideAnchor{300.0, 200.0, mode});
        // Comparing the whole table's bytes also catches a click that changes coordinates but
        // leaves every active value alone.
        EXPECT_EQ(std::memcmp(&nails, &before, sizeof nails), 0) << "guide mode " << mode;
    }
}

}  // namespace
}  // namespace pel
