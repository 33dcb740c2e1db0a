// The editor driven frame by frame as the game drives it: keys and buttons held through the real
// held-frame counters, at most one typed character a frame.
#include "board/editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pel {
namespace {

// The editor's records plus what the player is holding down.
struct Desk {
    NailTable nails{};
    GuideAnchor guide{};
    EntryBuffer entry{};
    KeyCounters keys{};
    MouseState mouse{};
    uint8_t held[256]{};
    int buttonMask = 0;

    void point(int x, int y) {
        mouse.x = x;
        mouse.y = y;
    }
    void hold(int key, bool down) { held[key] = down ? 1 : 0; }
    void button(int index, bool down) { buttonMask = down ? buttonMask | (1 << index) : buttonMask & ~(1 << index); }

    void frame(int typed = 0) {
        countKeys(keys, held);
        countButtons(mouse, buttonMask);
        editorStep(Editor{nails, guide, entry, keys, mouse}, typed);
        expectEntryWellFormed();
    }

    // One frame per token: '#' Enter goes or stays down with nothing typed; '^c' c typed with
    // Enter down; '<' Backspace; '~' Delete; '.' nothing typed; any other character typed as is.
    // Enter is up in every other frame.
    void type(const std::string& script) {
        for (size_t i = 0; i < script.size(); ++i) {
            char c = script[i];
            bool enter = c == '#' || c == '^';
            if (c == '^') c = script[++i];
            hold(kKeyEnter, enter);
            int code = c == '#' || c == '.' ? 0 : c == '<' ? kCharBackspace : c == '~' ? kCharDelete : c;
            frame(code);
        }
        hold(kKeyEnter, false);
    }

    void expectEntryWellFormed() const {
        ASSERT_GE(entry.length, 0);
        ASSERT_LE(entry.length, kEntryMaxChars);
        EXPECT_EQ(entry.active, entry.length >= 1 ? 1 : 0);
        if (entry.length > 0) {
            EXPECT_TRUE(entry.text[0] >= '0' && entry.text[0] <= '9');
        }
        for (int i = 0; i < entry.length; ++i) {
            EXPECT_TRUE((entry.text[i] >= '0' && entry.text[i] <= '9') || entry.text[i] == ',');
        }
        for (int i = entry.length; i < 10; ++i) EXPECT_EQ(entry.text[i], '\0');
    }
};

struct EntryCase {
    const char* script;
    Nail slot0;        // slot 0 after the script (the table starts empty)
    const char* text;  // the entry left in progress, "" when idle
};

const EntryCase kEntryCases[] = {
    {"120,45#", {1, 120, 45}, ""},
    {"120,45^\r", {1, 120, 45}, ""},  // the Enter key also queues code 13, which changes nothing
    {"120#", {0, 0, 0}, ""},
    {"120,#", {1, 120, 0}, ""},
    {"1,2,3#", {1, 2, 3}, ""},
    {"1,,3#", {1, 0, 3}, ""},
    {"12345,6#", {0, 0, 0}, ""},
    {"1,23456#", {0, 0, 0}, ""},
    {"1a ,2#", {1, 1, 2}, ""},             // letters and blanks are ignored inside an entry
    {"9999,99991#", {1, 9999, 9999}, ""},  // the tenth character is ignored
    {"9999,9999#.", {0, 9999, 9999}, ""},  // and the next frame's culling frees the nail
    {"640,480#.", {1, 640, 480}, ""},
    {"641,480#.", {0, 641, 480}, ""},
    {",#<~.5", {0, 0, 0}, "5"},  // while idle only a digit starts an entry
    {"5<#", {0, 0, 0}, ""},
    {"5~#", {0, 0, 0}, ""},
    {"12<3,4#", {1, 13, 4}, ""},
    {"1,2^3##", {0, 0, 0}, "1,23"},  // the digit took the Enter frame; holding Enter commits nothing
    {"1,2^3.#", {1, 1, 23}, ""},     // Enter pressed again
    {"1,2^<", {1, 1, 2}, ""},        // a Backspace in the Enter frame is not applied
    {"#^5#", {0, 0, 0}, "5"},        // Enter already down when the entry starts
};

// The cull skips a table it has already culled and nobody has marked since; anything written
// through setNail, and any unmarked table, is culled again.
TEST(Editor, TheCullSeesEveryMarkedChange) {
    NailTable t{};
    t.slot[0] = {1, 700, 10};
    cullNails(t);  // unmarked: culled in full
    EXPECT_EQ(t.slot[0].active, 0);
    t.slot[1] = {1, 10, 900};
    cullNails(t);
    EXPECT_EQ(t.slot[1].active, 0);
    touchNails(t);
    cullNails(t);
    uint64_t culled = t.generation;
    cullNails(t);  // nothing changed: the same table
    EXPECT_EQ(t.generation, culled);
    setNail(t, 2, {1, -1, 5});
    EXPECT_NE(t.generation, culled);
    cullNails(t);
    EXPECT_EQ(t.slot[2].active, 0);
    // The editor's own changes through a frame: a nail placed off the board by typing is gone.
    Desk d;
    touchNails(d.nails);
    d.frame();
    d.type("700,20#");
    EXPECT_EQ(d.nails.slot[0].active, 1);  // placed after this frame's cull
    d.frame();
    EXPECT_EQ(d.nails.slot[0].active, 0);
}

TEST(Editor, NumericEntry) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.script);
        Desk d;
        d.type(c.script);
        const Nail& n = d.nails.slot[0];
        EXPECT_EQ(n.active, c.slot0.active);
        EXPECT_EQ(n.x, c.slot0.x);
        EXPECT_EQ(n.y, c.slot0.y);
        EXPECT_EQ(d.nails.slot[1].active, 0);
        EXPECT_STREQ(std::string(d.entry.text, 10).c_str(), c.text);
    }
}

TEST(Editor, LeftClickPlacesOneNailPerPress) {
    Desk d;
    d.point(100, 100);
    d.button(0, true);
    for (int i = 0; i < 3; ++i) d.frame();
    d.button(0, false);
    d.frame();
    d.point(200, 50);
    d.button(0, true);
    d.frame();
    EXPECT_EQ(d.nails.slot[0].active, 1);
    EXPECT_EQ(d.nails.slot[1].active, 1);
    EXPECT_EQ(d.nails.slot[1].x, 200);
    EXPECT_EQ(d.nails.slot[2].active, 0);
}

TEST(Editor, RightButtonRemovesOneNailAFrameWhileHeld) {
    Desk d;
    d.nails.slot[2] = {1, 100, 100};
    d.nails.slot[5] = {1, 102, 100};
    d.nails.slot[8] = {1, 200, 200};
    d.point(101, 100);
    d.button(1, true);
    d.frame();
    EXPECT_EQ(d.nails.slot[2].active, 0);
    EXPECT_EQ(d.nails.slot[2].x, 100);  // a freed slot keeps its coordinates
    EXPECT_EQ(d.nails.slot[5].active, 1);
    d.frame();
    EXPECT_EQ(d.nails.slot[5].active, 0);
    d.point(201, 199);  // still held: the pointer sweeps over another nail
    d.frame();
    EXPECT_EQ(d.nails.slot[8].active, 0);
}

TEST(Editor, LeftCtrlPicksAndHoldsTheAnchor) {
    Desk d;
    d.nails.slot[0] = {1, 300, 200};
    d.nails.slot[1] = {1, 400, 400};
    d.hold(kKeyLeftCtrl, true);
    d.point(10, 10);
    d.frame();
    EXPECT_EQ(d.guide.guideMode, 0);  // over no nail
    d.point(302, 201);
    d.frame();
    EXPECT_EQ(d.guide.guideMode, 1);
    EXPECT_EQ(d.guide.x, 300.0);
    EXPECT_EQ(d.guide.y, 200.0);
    d.point(400, 400);
    d.frame();
    EXPECT_EQ(d.guide.x, 300.0);  // fixed while Left Ctrl stays down
    EXPECT_EQ(d.guide.y, 200.0);
    d.hold(kKeyLeftCtrl, false);
    d.frame();
    EXPECT_EQ(d.guide.guideMode, 0);
}

TEST(Editor, AClickInTheFrameLeftCtrlIsReleasedStillSnaps) {
    Desk d;
    d.nails.slot[0] = {1, 300, 200};
    d.hold(kKeyLeftCtrl, true);
    d.point(300, 200);
    d.frame();
    d.hold(kKeyLeftCtrl, false);
    d.button(0, true);
    d.point(340, 215);
    d.frame();
    EXPECT_EQ(d.nails.slot[1].active, 1);
    EXPECT_EQ(d.nails.slot[1].x, 340);
    EXPECT_EQ(d.nails.slot[1].y, 200);
    EXPECT_EQ(d.guide.guideMode, 0);
}

TEST(Editor, AnEntrySuspendsMouseAndLeftCtrlButNotCulling) {
    Desk d;
    d.nails.slot[0] = {1, 300, 200};
    d.nails.slot[1] = {1, 100, 100};
    d.hold(kKeyLeftCtrl, true);
    d.point(300, 200);
    d.frame('1');  // Left Ctrl still counts in the frame that starts the entry
    ASSERT_EQ(d.entry.active, 1);
    ASSERT_EQ(d.guide.guideMode, 1);

    d.hold(kKeyLeftCtrl, false);  // released during the entry: guide mode stays on
    d.nails.slot[2] = {1, 700, 100};
    d.point(100, 100);
    d.button(0, true);
    d.button(1, true);
    d.frame();
    EXPECT_EQ(d.guide.guideMode, 1);
    EXPECT_EQ(d.nails.slot[1].active, 1);  // not removed
    EXPECT_EQ(d.nails.slot[2].active, 0);  // culled all the same
    EXPECT_EQ(d.nails.slot[3].active, 0);  // nothing placed
    d.button(0, false);
    d.button(1, false);

    d.type(",5#");  // the entry ends with a nail at (1, 5) in the lowest free slot
    EXPECT_EQ(d.nails.slot[2].active, 1);
    EXPECT_EQ(d.nails.slot[2].y, 5);
    EXPECT_EQ(d.guide.guideMode, 1);  // the Enter frame was still an entry frame
    d.frame();
    EXPECT_EQ(d.guide.guideMode, 0);
}

TEST(Editor, AFullTableTakesNoNail) {
    Desk d;
    for (int i = 0; i < kNailSlots; ++i) d.nails.slot[i] = {1, i, i};
    d.nails.slot[9].active = 2;
    const NailTable before = d.nails;
    d.type("12,34#");
    d.point(300, 300);
    d.button(0, true);
    d.frame();
    EXPECT_EQ(std::memcmp(&d.nails, &before, sizeof before), 0);
}

}  // namespace
}  // namespace pel
