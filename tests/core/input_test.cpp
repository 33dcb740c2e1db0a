// Held-frame counters: n in the n-th frame a key or button is down, 0 in the first frame it is
// up, so a test for 1 fires exactly once per press.
#include "core/input.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace pel {
namespace {

struct HeldCase {
    const char* down;      // one character a frame: 'X' held, '.' up
    const char* counters;  // the counter after each frame, one digit each
};

const HeldCase kHeldCases[] = {
    {"XXXX", "1234"},
    {"XX.X", "1201"},
    {".X..XXX.X", "010012301"},
};

TEST(Input, KeysAndButtonsCountTheFramesTheyAreHeld) {
    for (const HeldCase& c : kHeldCases) {
        SCOPED_TRACE(c.down);
        KeyCounters keys{};
        MouseState mouse{};
        uint8_t state[256]{};
        std::string keySeen, buttonSeen;
        int fired = 0;
        int presses = 0;
        char before = '.';
        for (const char* p = c.down; *p != '\0'; ++p) {
            bool down = *p == 'X';
            state[kKeySpace] = down ? 0x80 : 0;  // any non-zero byte is down
            countKeys(keys, state);
            countButtons(mouse, down ? 2 : 0);
            keySeen += std::to_string(keys.count[kKeySpace]);
            buttonSeen += std::to_string(mouse.buttons[1]);
            fired += keys.count[kKeySpace] == 1;
            presses += down && before != 'X';
            before = *p;
        }
        EXPECT_EQ(keySeen, c.counters);
        EXPECT_EQ(buttonSeen, c.counters);
        EXPECT_EQ(fired, presses);
        for (int code = 0; code < 256; ++code) {
            if (code == kKeySpace) continue;
            EXPECT_EQ(keys.count[code], 0) << code;
        }
        EXPECT_EQ(mouse.buttons[0], 0);
        EXPECT_EQ(mouse.buttons[2], 0);
    }
}

TEST(Input, ButtonMaskBitsAreLeftRightMiddle) {
    struct Case {
        int mask;
        int left, right, middle;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 1, 0, 0},          {2, 0, 1, 0},    {4, 0, 0, 1},  {7, 1, 1, 1},
        {8, 0, 0, 0}, {0x7FFFFFF8, 0, 0, 0}, {~0x5, 0, 1, 0}, {-1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        MouseState mouse{};
        countButtons(mouse, c.mask);
        EXPECT_EQ(mouse.buttons[0], c.left) << c.mask;
        EXPECT_EQ(mouse.buttons[1], c.right) << c.mask;
        EXPECT_EQ(mouse.buttons[2], c.middle) << c.mask;
    }
}

TEST(Input, ACounterStopsAtTheLargestValue) {
    KeyCounters keys{};
    uint8_t state[256]{};
    state[kKeyEnter] = 1;
    keys.count[kKeyEnter] = INT32_MAX - 1;
    countKeys(keys, state);
    countKeys(keys, state);
    EXPECT_EQ(keys.count[kKeyEnter], INT32_MAX);
    state[kKeyEnter] = 0;
    countKeys(keys, state);
    EXPECT_EQ(keys.count[kKeyEnter], 0);
}

}  // namespace
}  // namespace pel
