// Pocket counting: one count per visit, closed by a whole stepped frame outside the capture
// circle; the exact capture radius; records that take no part.
#include <cmath>
#include <limits>
#include <string>

#include "support/sim_support.h"

namespace pel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the ball is at the substeps of one stepped frame, for pocket 2 (296, 490).
void detectFrame(PocketTable& t, char kind) {
    const Ball in{1, 296.0, 490.0, 0, 0};
    const Ball out{1, 296.0, 400.0, 0, 0};
    const char* path = "";
    switch (kind) {
        case 'I': path = "iii"; break;   // inside at every substep
        case 'l': path = "iio"; break;   // leaves during the frame
        case 'e': path = "ooi"; break;   // enters at the last substep
        case 'b': path = "ioio"; break;  // in, out and in again within the frame
        default: path = "ooo"; break;    // outside at every substep
    }
    for (const char* p = path; *p != '\0'; ++p) detectPockets(t, *p == 'i' ? in : out);
    settlePockets(t);
}

TEST(Pockets, OneCountPerVisitClosedByAWholeFrameOutside) {
    struct Row {
        const char* frames;  // one letter per stepped frame, see detectFrame
        int32_t total;
        int32_t hits;  // frames of the visit still open
    } const rows[] = {
        {"oooo", 0, 0},     {"I", 0, 1},     {"IIIIIIIIII", 0, 10}, {"IIIIIIIIIIo", 1, 0}, {"b", 0, 1},
        {"bo", 1, 0},       {"eo", 1, 0},    {"leo", 1, 0},  // back inside in the very next frame: the same visit
        {"lelelelo", 1, 0}, {"loeo", 2, 0},                  // one whole frame outside in between: two visits
        {"IoIoIo", 3, 0},   {"IoIoI", 2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frames);
        PocketTable t{};
        configurePockets(t);
        for (const char* f = r.frames; *f != '\0'; ++f) detectFrame(t, *f);
        for (int i = 0; i < kPocketRecords; ++i) {
            const Pocket& p = t.pocket[i];
            EXPECT_EQ(p.total, i == 2 ? r.total : 0) << "record " << i;
            EXPECT_EQ(p.hits, i == 2 ? r.hits : 0) << "record " << i;
            EXPECT_EQ(p.inside, 0) << "record " << i;
        }
    }
}

TEST(Pockets, CaptureCircleAndTheRecordsThatTakePart) {
    // The ball is at (x, y) for one stepped frame, then far away for one: the totals that gives.
    // disable: a configured record whose enabled is set to 2 beforehand (-1: none).
    struct Row {
        const char* what;
        double x, y;
        int disable;
        int32_t totals[6];
    } const rows[] = {
        {"at the centre of pocket 2", 296, 490, -1, {0, 0, 1, 0, 0, 0}},
        {"exactly 25.65 away (d2 = 25.65 * 25.65)", 313.8179872022733, 508.4510658786864, -1, {0, 0, 1, 0, 0, 0}},
        {"one step farther", 313.8179872022733, 508.45106587868645, -1, {0, 0, 0, 0, 0, 0}},
        // Also inside pocket 3. For pocket 2 the first is exactly on the circle, the second at
        // d2 = 657.9225, the double of the decimal, which lies beyond it.
        {"on the circle of 2, inside 3", 321.64609338076144, 490.44765422511574, -1, {0, 0, 1, 1, 0, 0}},
        {"d2 = 657.9225 from 2, inside 3", 321.64609338076144, 490.44765422511585, -1, {0, 0, 0, 1, 0, 0}},
        {"in two overlapping circles", 224, 490, -1, {1, 1, 0, 0, 0, 0}},
        {"x not a number", kNaN, 490, -1, {0, 0, 0, 0, 0, 0}},
        {"y not a number", 296, kNaN, -1, {0, 0, 0, 0, 0, 0}},
        {"at the all-zero centre of records 6..9", 0, 0, -1, {0, 0, 0, 0, 0, 0}},
        {"enabled 2 is off", 296, 490, 2, {0, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PocketTable t{};
        configurePockets(t);
        if (r.disable >= 0) {
            t.pocket[r.disable].enabled = 2;
            t.pocket[r.disable].hits = 1;  // an open visit that settling must not close either
        }
        detectPockets(t, Ball{1, r.x, r.y, 0, 0});
        settlePockets(t);
        detectPockets(t, Ball{1, 0, 2000, 0, 0});
        settlePockets(t);
        for (int i = 0; i < kPocketCount; ++i) EXPECT_EQ(t.pocket[i].total, r.totals[i]) << "pocket " << i;
        if (r.disable >= 0) {
            EXPECT_EQ(t.pocket[r.disable].hits, 1);
            EXPECT_EQ(t.pocket[r.disable].inside, 0);
        }
        for (int i = kPocketCount; i < kPocketRecords; ++i) {
            const Pocket& p = t.pocket[i];
            EXPECT_EQ(p.enabled | p.hits | p.inside | p.total, 0) << "record " << i;
            EXPECT_EQ(p.x, 0.0);
            EXPECT_EQ(p.y, 0.0);
        }
    }
}

// A visit still open when D removes the ball is closed by the settling of the first stepped frame
// of the next flight, not while no ball is in flight.
TEST(Pockets, AVisitOpenAtARemovalCountsInTheNextFlight) {
    Game g = test::newGame();
    StepContext step{};
    test::ScriptedRandom rng({0, 0, 0});
    g.ball = Ball{1, 296.0, 490.0, 0.0, 0.0};  // inside pocket 2, clear of the walls
    g.shooter.moving = 0;
    g.input.keys.count[kKeyD] = 1;
    simulateFrame(g, step, rng);
    ASSERT_EQ(g.ball.active, 0);
    const Pocket& p = g.pockets.pocket[2];
    EXPECT_EQ(p.hits, 1);
    EXPECT_EQ(p.total, 0);

    g.input.keys.count[kKeyD] = 0;
    for (int i = 0; i < 30; ++i) simulateFrame(g, step, rng);  // sweeping: no settling
    g.input.keys.count[kKeySpace] = 1;
    simulateFrame(g, step, rng);  // the launch frame: no step, no settling
    ASSERT_EQ(g.ball.active, 1);
    EXPECT_EQ(p.total, 0);
    g.input.keys.count[kKeySpace] = 2;
    simulateFrame(g, step, rng);  // first stepped frame, far above the pockets
    EXPECT_EQ(p.total, 1);
    EXPECT_EQ(p.hits, 0);
}

TEST(Pockets, AVisitLeftBeforeTheRemovalFrameCountsInThatFrame) {
    Game g = test::newGame();
    StepContext step{};
    test::ScriptedRandom rng;
    g.ball = Ball{1, 296.0, 490.0, 0.0, 0.0};
    g.shooter.moving = 0;
    simulateFrame(g, step, rng);
    g.ball.y = 560.0;  // out of the circle for the whole of the next frame, which removes it
    g.input.keys.count[kKeyD] = 1;
    simulateFrame(g, step, rng);
    ASSERT_EQ(g.ball.active, 0);
    EXPECT_EQ(g.pockets.pocket[2].total, 1);
}

}  // namespace
}  // namespace pel
