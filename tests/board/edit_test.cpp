// The editing pieces of pelmora --edit on their own: the history puts back exactly the slots an
// edit changed, mirror images are found by exact coordinates, moves keep their slot and refuse
// the board's outside, and the gap rule is the one the layout check uses.
#include <gtest/gtest.h>

#include <cstring>

#include "board/edit_history.h"
#include "board/mirror.h"
#include "board/nail_moves.h"
#include "board/placement.h"
#include "sim/nail_gap.h"

namespace pel {
namespace {

bool same(const NailTable& a, const NailTable& b) { return std::memcmp(a.slot, b.slot, sizeof a.slot) == 0; }

// An edit made on the table and recorded slot by slot, as the game's edit step records them.
void edited(EditHistory& h, NailTable& nails, EditKind kind, int subject, int slot, Nail after) {
    const Nail before = nails.slot[slot];
    setNail(nails, slot, after);
    recordChange(h, kind, subject, slot, before, after);
}

TEST(EditHistory, UndoAndRedoPutBackTheExactSlotsStepByStep) {
    NailTable nails{};
    nails.slot[0] = Nail{1, 100, 100};
    nails.slot[1] = Nail{0, 77, 88};  // a freed slot keeps its old coordinates, and so does undo
    const NailTable start = nails;
    EditHistory h;
    edited(h, nails, EditKind::Place, -1, 1, Nail{1, 200, 200});
    closeEdit(h);
    const NailTable placed = nails;
    // A stroke: two removals gather into one edit while it is open.
    edited(h, nails, EditKind::Remove, -1, 0, Nail{0, 100, 100});
    edited(h, nails, EditKind::Remove, -1, 1, Nail{0, 200, 200});
    closeEdit(h);
    const NailTable stroked = nails;
    ASSERT_EQ(h.done.size(), 2u);
    EXPECT_EQ(h.done[1].changes.size(), 2u);

    ASSERT_TRUE(undoEdit(h, nails));
    EXPECT_TRUE(same(nails, placed));
    ASSERT_TRUE(undoEdit(h, nails));
    EXPECT_TRUE(same(nails, start)) << "slot 1 is free at 77,88 again";
    EXPECT_FALSE(undoEdit(h, nails));
    ASSERT_TRUE(redoEdit(h, nails));
    ASSERT_TRUE(redoEdit(h, nails));
    EXPECT_TRUE(same(nails, stroked));
    EXPECT_FALSE(redoEdit(h, nails));

    // A new edit after an undo drops what was undone.
    ASSERT_TRUE(undoEdit(h, nails));
    edited(h, nails, EditKind::Move, -1, 0, Nail{1, 5, 5});
    EXPECT_FALSE(redoEdit(h, nails));
}

TEST(EditHistory, ARunOfNudgesOfOneNailIsOneEditWithTheFirstBeforeAndTheLastAfter) {
    NailTable nails{};
    nails.slot[3] = Nail{1, 50, 50};
    nails.slot[4] = Nail{1, 90, 50};
    const NailTable start = nails;
    EditHistory h;
    for (int i = 1; i <= 5; ++i) edited(h, nails, EditKind::Nudge, 3, 3, Nail{1, 50 + i, 50});
    edited(h, nails, EditKind::Nudge, 4, 4, Nail{1, 91, 50});  // another nail: another edit
    ASSERT_EQ(h.done.size(), 2u);
    ASSERT_EQ(h.done[0].changes.size(), 1u);
    EXPECT_EQ(h.done[0].changes[0].before.x, 50);
    EXPECT_EQ(h.done[0].changes[0].after.x, 55);
    undoEdit(h, nails);
    undoEdit(h, nails);
    EXPECT_TRUE(same(nails, start));
    // A change to what a slot already holds is no edit.
    recordChange(h, EditKind::Place, -1, 3, nails.slot[3], nails.slot[3]);
    EXPECT_TRUE(h.done.empty());
}

TEST(Mirror, ImagesAreExactAndTheAxisHasNone) {
    NailTable nails{};
    nails.slot[0] = Nail{1, 100, 40};
    nails.slot[5] = Nail{1, 540, 40};
    nails.slot[6] = Nail{1, 541, 41};
    nails.slot[7] = Nail{1, 320, 90};
    EXPECT_EQ(mirrorImageOf(nails, 100, 40, 0), 5);
    EXPECT_EQ(mirrorImageOf(nails, 540, 40, 5), 0);
    EXPECT_EQ(mirrorImageOf(nails, 99, 41, -1), 6);
    EXPECT_EQ(mirrorImageOf(nails, 100, 41, -1), -1) << "one pixel off is another nail";
    EXPECT_EQ(mirrorImageOf(nails, 320, 90, -1), -1) << "a nail on the axis is its own image";

    // The image goes into the lowest free slot, unless a nail stands there already.
    nails.slot[1] = Nail{1, 200, 300};
    EXPECT_EQ(placeMirrorImage(nails, 200, 300, 1), 2);
    EXPECT_EQ(nails.slot[2].x, 440);
    EXPECT_EQ(placeMirrorImage(nails, 200, 300, 1), -1);
    EXPECT_EQ(placeMirrorImage(nails, 320, 90, 7), -1);
    EXPECT_EQ(removeMirrorImage(nails, 200, 300), 2);
    EXPECT_EQ(nails.slot[2].active, 0);
    EXPECT_EQ(nails.slot[2].x, 440) << "a removal frees the slot and keeps its coordinates";

    NailTable full{};
    for (Nail& n : full.slot) n = Nail{1, 10, 10};
    full.slot[0] = Nail{1, 30, 30};
    EXPECT_EQ(placeMirrorImage(full, 30, 30, 0), -1) << "no free slot: only the first is placed";
}

TEST(NailMoves, AMoveKeepsTheSlotTakesTheImageAlongAndRefusesTheOutside) {
    NailTable nails{};
    nails.slot[9] = Nail{1, 100, 100};
    nails.slot[2] = Nail{1, 540, 100};
    ASSERT_TRUE(moveNail(nails, 9, 2, 110, 120));
    EXPECT_EQ(nails.slot[9].x, 110);
    EXPECT_EQ(nails.slot[9].y, 120);
    EXPECT_EQ(nails.slot[2].x, 530);
    EXPECT_EQ(nails.slot[2].y, 120);
    const NailTable before = nails;
    struct Case {
        int32_t x, y;
        bool moves;
    };
    for (const Case& c : {Case{-1, 100, false}, Case{641, 100, false}, Case{100, 481, false}, Case{100, -1, false},
                          Case{0, 0, true}, Case{640, 480, true}}) {
        NailTable t = before;
        EXPECT_EQ(moveNail(t, 9, -1, c.x, c.y), c.moves) << c.x << "," << c.y;
        if (!c.moves) {
            EXPECT_TRUE(same(t, before));
        }
    }
    NailTable t = before;
    t.slot[9].active = 0;
    EXPECT_FALSE(moveNail(t, 9, -1, 5, 5)) << "a freed slot is no nail to move";
}

TEST(NailMoves, AHeldArrowFiresOnThePressThenRepeatsAfterTheDelay) {
    int fired = 0;
    int firstRepeat = 0;
    for (int32_t c = 1; c <= kRepeatDelay + 3 * kRepeatEvery; ++c) {
        if (!repeatFires(c)) continue;
        ++fired;
        if (c > 1 && firstRepeat == 0) firstRepeat = c;
    }
    EXPECT_EQ(firstRepeat, kRepeatDelay);
    EXPECT_EQ(fired, 1 + 4);
    EXPECT_FALSE(repeatFires(0));
}

TEST(NailGap, TheCheckRuleAndTheNearestNeighbour) {
    // 45.3 apart is the limit: 45 across and 5 down is 45.28 (no pass), 46 across passes.
    EXPECT_FALSE(ballPassesBetween(Nail{1, 0, 0}, Nail{1, 45, 5}));
    EXPECT_TRUE(ballPassesBetween(Nail{1, 0, 0}, Nail{1, 46, 0}));
    EXPECT_FALSE(ballPassesBetween(Nail{1, 7, 7}, Nail{1, 7, 7}));
    NailTable nails{};
    nails.slot[0] = Nail{1, 100, 100};
    nails.slot[1] = Nail{1, 160, 100};
    nails.slot[2] = Nail{1, 100, 40};   // as near as slot 1: the lower slot wins
    nails.slot[3] = Nail{0, 101, 100};  // free: not a neighbour
    nails.slot[4] = Nail{2, 101, 100};  // odd active: not a neighbour
    const Neighbour n = nearestNail(nails, 0);
    EXPECT_EQ(n.slot, 1);
    EXPECT_DOUBLE_EQ(n.distance, 60.0);
    NailTable alone{};
    alone.slot[8] = Nail{1, 1, 1};
    EXPECT_EQ(nearestNail(alone, 8).slot, -1);
}

}  // namespace
}  // namespace pel
