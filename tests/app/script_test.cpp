// Replay scripts, the journal's format: the parser's refusals and readings, and the player that
// turns the directives into each frame's input: the starting layout and seed taken before
// start-up, the state that lasts until changed, and only the first character of a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/script.h"
#include "app/script_player.h"
#include "core/scripted_random.h"

namespace pel {
namespace {

// The parser stops a bad script by throwing ScriptError, whose line member is compared with the
// expected number, so a script that parses without throwing counts as a failure.
TEST(ScriptParser, RefusesBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        int line;
    };
    // Several cases sit just past a limit: 256 for a key or character code, 2^64 for a seed, 150
    // for a nail slot. Others are valid lines in the wrong place: seed, nail and edit are refused
    // after a frame, and slot 3 may not be given twice.
    const Case cases[] = {
        {"frame\nfly 3\n", 2},
        {"mouse 1\n", 1},
        {"mouse 1 2 3\n", 1},
        {"mouse x 2\n", 1},
        {"down shift\n", 1},
        {"down key:256\n", 1},
        {"up key:0x1G\n", 1},
        {"char 256\n", 1},
        {"char -1\n", 1},
        {"frame -2\n", 1},
        {"frame 1 2\n", 1},
        {"rand\n", 1},
        {"rand 1 x\n", 1},
        {"type\n", 1},
        {"type a b\n", 1},
        {"\n\n# note\nseed\n", 4},
        {"frame\nseed 3\n", 2},
        {"close now\n", 1},
        {"mouse 99999999999 0\n", 1},
        {"seed 18446744073709551616\n", 1},
        {"seed -1\n", 1},
        {"nail 150 1 0 0\n", 1},
        {"nail 1 1 2\n", 1},
        {"frame\nnail 0 1 2 3\n", 2},
        {"nail 3 1 0 0\nnail 4 1 0 0\nnail 3 0 0 0\n", 3},
        {"frame\nedit\n", 2},
        {"edit now\n", 1},
    };
    for (const Case& c : cases) {
        try {
            parseScript(c.text);
            // Non-fatal, so the cases after this one still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
        }
    }
}

TEST(ScriptParser, ReadsEveryDirective) {
    auto d = parseScript(
        "seed 9 # first\nrand 1 2\nmouse -5 700\ndown key:0x39\nup rmb\ntype 12,3\nchar 0x10\nframe\nframe 4\nclose\n");
    // Fatal on a mismatch, because the checks below index up to d[9].
    ASSERT_EQ(d.size(), 10u);
    EXPECT_EQ(d[0].seed, 9u);
    EXPECT_EQ(d[1].values, (std::vector<int>{1, 2}));
    EXPECT_EQ(d[2].values, (std::vector<int>{-5, 700}));
    EXPECT_FALSE(d[3].control.isButton);
    EXPECT_EQ(d[3].control.index, 0x39);
    EXPECT_TRUE(d[4].control.isButton);
    EXPECT_EQ(d[4].control.index, 1);
    EXPECT_EQ(d[5].text, "12,3");
    EXPECT_EQ(d[6].values[0], 16);
    // A frame line without a count stands for one frame.
    EXPECT_EQ(d[7].values[0], 1);
    EXPECT_EQ(d[8].values[0], 4);
    EXPECT_EQ(d[9].op, Op::Close);
    // The values are slot, active, x and y. Slot 149 is the highest taken, while the other three
    // are kept as written, even an active of -3.
    auto start = parseScript("seed 18446744073709551615\nnail 149 -3 700 -1\n");
    ASSERT_EQ(start.size(), 2u);
    EXPECT_EQ(start[0].seed, UINT64_MAX) << "the window seeds from the clock: any 64 bits";
    EXPECT_EQ(start[1].op, Op::Nail);
    EXPECT_EQ(start[1].values, (std::vector<int>{149, -3, 700, -1}));
    EXPECT_EQ(parseScript("edit\nframe\n")[0].op, Op::Edit);
}

TEST(ScriptPlayer, GivesEachFrameTheStateTheScriptSetAndItsFirstCharacter) {
    // "type 12" queues two characters ahead of "frame 2": the first frame gets '1' and the '2' is
    // dropped, so the second gets 0.
    const std::vector<Directive> script = parseScript(
        "nail 2 1 30 40\nseed 3\nmouse 5 6\ndown space\ndown rmb\ntype 12\nframe 2\n"
        "up space\nchar 0\ntype 7\nframe\nclose\nframe\n");
    ScriptedRandom rng;
    ScriptPlayer player(script, rng);
    ASSERT_NE(player.layout(), nullptr);
    EXPECT_EQ(player.layout()->slot[2].x, 30);
    EXPECT_EQ(player.layout()->slot[1].active, 0);
    // The seed is in force before the first advance(), so this draw matches the first one of a
    // fresh Rng(3).
    EXPECT_EQ(rng.random(1000), Rng(3).random(1000));

    struct Frame {
        int space;
        int typed;
    };
    const Frame frames[] = {{1, '1'}, {1, 0}, {0, 0}};  // a queued 0 hides the 7 behind it, as the kit's queue does
    for (const Frame& f : frames) {
        ASSERT_EQ(player.advance(), ScriptPlayer::Next::Frame);
        // Zeroed for each frame, so the pointer and button checks pass only if read() fills in the
        // held state every time.
        DeviceState now{};
        player.read(now);
        EXPECT_EQ(now.keys[kKeySpace], f.space);
        EXPECT_EQ(now.typed, f.typed);
        EXPECT_EQ(now.x, 5);
        // Button index 1 as a mask: 1 << 1.
        EXPECT_EQ(now.buttons, 2);
    }
    EXPECT_EQ(player.advance(), ScriptPlayer::Next::Close);
    EXPECT_EQ(player.advance(), ScriptPlayer::Next::End) << "nothing after the close";

    ScriptedRandom other;
    EXPECT_EQ(ScriptPlayer(parseScript("frame\n"), other).layout(), nullptr) << "no nail line: the layout file";
}

}  // namespace
}  // namespace pel
