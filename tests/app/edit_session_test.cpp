// pelmora --edit through the game's own frame function, driven by replay scripts with the edit
// line: every kind of edit undone and redone to the exact slots, moves and nudges that keep
// their slot, mirror editing, Ctrl+S, the unsaved edits a close leaves, and a recorded session
// with its editing keys replayed to the same table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/edit_session.h"
#include "app/game.h"
#include "app/journal.h"
#include "app/script.h"
#include "app/script_player.h"
#include "core/scripted_random.h"
#include "platform/headless_kit.h"
#include "support/session_folder.h"
#include "tools/replay.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// Keys as a script presses them: held over one frame, then let go for one.
std::string press(const std::string& keys) {
    std::string down, up;
    std::stringstream in(keys);
    std::string k;
    while (in >> k) {
        down += "down " + k + "\n";
        up = "up " + k + "\n" + up;
    }
    return down + "frame\n" + up + "frame\n";
}

const std::string kUndo = press("key:0x9d key:0x2c");  // Right Ctrl + Z: no guide anchor
const std::string kRedo = press("key:0x9d key:0x15");
const std::string kShiftRedo = press("lctrl key:0x2a key:0x2c");
const std::string kSave = press("key:0x9d key:0x1f");
const std::string kMirror = press("key:0x32");

std::string at(int x, int y) { return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
std::string click(int x, int y) { return at(x, y) + press("lmb"); }

// The start layout: slot 0 and 2 hold nails, slot 1 is free with old coordinates.
constexpr const char* kLayout = "1,100,100\r\n0,77,88\r\n1,200,200\r\n";

class Editing : public test::SessionFolder {
protected:
    Editing() : SessionFolder("pelmora-edit") {}
    void SetUp() override {
        SessionFolder::SetUp();
        fs::current_path(dir_);
        std::ofstream("nailData.dat", std::ios::binary) << kLayout;
    }

    // Plays the script (after an edit line unless plain) and gives the table it leaves.
    NailTable run(const std::string& script, bool edit = true) {
        static Game game;
        HeadlessKit kit(false);
        outcome_ = runReplay(parseScript((edit ? "edit\n" : "") + script), game, kit);
        return game.nails;
    }

    static bool same(const NailTable& a, const NailTable& b) { return std::memcmp(a.slot, b.slot, sizeof a.slot) == 0; }

    ReplayOutcome outcome_{};
};

TEST_F(Editing, EveryKindOfEditUndoesToTheExactSlotsAndRedoes) {
    struct Case {
        const char* name;
        std::string edit;
    };
    const Case cases[] = {
        {"click", click(300, 300)},
        {"typed entry",
         "type 4\nframe\ntype 5\nframe\ntype ,\nframe\ntype 6\nframe\ndown enter\nframe\nup enter\nframe\n"},
        {"right-button stroke over two nails",
         at(100, 100) + "down rmb\nframe 2\n" + at(200, 200) + "frame 2\nup rmb\nframe\n"},
        {"move", at(200, 200) + "down mmb\nframe\n" + at(250, 260) + "frame\nup mmb\nframe\n"},
        {"run of nudges", at(100, 100) + press("key:0xcd") + press("key:0xcd") + press("key:0x2a key:0xd0")},
    };
    const NailTable start = run("frame\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NailTable after = run(c.edit);
        ASSERT_FALSE(same(after, start)) << "the edit changed nothing";
        EXPECT_TRUE(same(run(c.edit + kUndo), start)) << "one undo takes the whole edit back";
        EXPECT_TRUE(same(run(c.edit + kUndo + kRedo), after));
        EXPECT_TRUE(same(run(c.edit + kUndo + kShiftRedo), after));
        EXPECT_TRUE(same(run(c.edit + kUndo + kUndo), start)) << "nothing more to undo";
    }
    // Two edits, two undos, in order.
    const std::string two = click(300, 300) + click(310, 310);
    EXPECT_TRUE(same(run(two + kUndo), run(click(300, 300))));
    EXPECT_TRUE(same(run(two + kUndo + kUndo), start));
    // Undo saves back the very file there was: slot 1 free at its old 77,88.
    run(click(300, 300) + kUndo + press("esc"));
    const std::string saved = readFile("nailData.dat");
    EXPECT_EQ(saved.rfind(kLayout, 0), 0u) << saved.substr(0, 40);
    EXPECT_EQ(saved.find("300,300"), std::string::npos);
}

TEST_F(Editing, MoveAndNudgeKeepTheSlotAndRefuseTheOutside) {
    // The move lands where the pointer is let go; the next click takes slot 1, the lowest free.
    NailTable t = run(at(200, 200) + "down mmb\nframe\n" + at(250, 260) + "frame 3\nup mmb\nframe\n" + click(10, 10));
    EXPECT_EQ(t.slot[2].active, 1);
    EXPECT_EQ(t.slot[2].x, 250);
    EXPECT_EQ(t.slot[2].y, 260);
    EXPECT_EQ(t.slot[1].x, 10);
    // Let go off the board: the nail stays.
    t = run(at(200, 200) + "down mmb\nframe\n" + at(-5, 260) + "frame\nup mmb\nframe\n");
    EXPECT_EQ(t.slot[2].x, 200);
    // Nudges go on moving the same nail after it left the pointer's 4 px, until the pointer moves.
    std::string nudges = at(200, 200);
    for (int i = 0; i < 6; ++i) nudges += press("key:0xcd");
    t = run(nudges + press("key:0x36 key:0xc8"));
    EXPECT_EQ(t.slot[2].x, 206);
    EXPECT_EQ(t.slot[2].y, 190);
    t = run(nudges + at(201, 200) + press("key:0xcd"));
    EXPECT_EQ(t.slot[2].x, 206) << "the pointer moved: no nail within 4 px of it";
    // A held arrow repeats after its delay; the nudge stops at the board's edge.
    t = run(at(100, 100) + "down key:0xcb\nframe 40\nup key:0xcb\nframe\n");
    EXPECT_EQ(t.slot[0].x, 95);
    std::string tens = at(100, 100) + "down key:0x2a\n";
    for (int i = 0; i < 11; ++i) tens += press("key:0xcb");
    t = run(tens);
    EXPECT_EQ(t.slot[0].x, 0) << "a nudge past x = 0 is refused";
}

TEST_F(Editing, MirrorPlacesRemovesAndMovesTheImage) {
    NailTable t = run(kMirror + click(150, 50) + click(320, 60) + click(540, 50));
    EXPECT_EQ(t.slot[1].x, 150);
    EXPECT_EQ(t.slot[3].x, 490) << "the image takes the next free slot";
    EXPECT_EQ(t.slot[4].x, 320) << "a nail on the axis has no image";
    EXPECT_EQ(t.slot[5].x, 540) << "the image of 540,50 is 100,50: none stood there, so it is placed";
    EXPECT_EQ(t.slot[6].x, 100);
    EXPECT_EQ(t.slot[6].y, 50);
    t = run(kMirror + click(150, 50) + click(490, 50));
    EXPECT_EQ(t.slot[4].active, 1);
    EXPECT_EQ(t.slot[5].active, 0) << "the image stood there already: only the click's nail";
    // A removal takes the image with it; a move moves it mirrored; undo takes both back at once.
    const std::string placed = kMirror + click(150, 50);
    t = run(placed + at(150, 50) + "down rmb\nframe\nup rmb\nframe\n");
    EXPECT_EQ(t.slot[1].active, 0);
    EXPECT_EQ(t.slot[3].active, 0);
    t = run(placed + at(150, 50) + "down mmb\nframe\n" + at(170, 70) + "frame\nup mmb\nframe\n");
    EXPECT_EQ(t.slot[3].x, 470);
    EXPECT_EQ(t.slot[3].y, 70);
    EXPECT_TRUE(same(run(placed + kUndo), run("frame\n")));
    // M again turns it off.
    t = run(kMirror + kMirror + click(150, 50));
    EXPECT_EQ(t.slot[3].active, 0);
}

TEST_F(Editing, CtrlSSavesAndACloseLeavesUnsavedEditsBeside) {
    run(click(300, 300) + kSave + click(310, 310) + "close\n");
    EXPECT_EQ(outcome_.end, "close");
    const std::string saved = readFile("nailData.dat");
    EXPECT_NE(saved.find("\r\n1,300,300\r\n"), std::string::npos) << "Ctrl+S saved";
    EXPECT_EQ(saved.find("310,310"), std::string::npos);
    const std::string unsaved = readFile("nailData.dat.unsaved");
    EXPECT_NE(unsaved.find("1,310,310\r\n"), std::string::npos);
    EXPECT_EQ(unsaved.size(), saved.size() + std::string("1,310,310").size() - std::string("0,0,0").size());

    fs::remove("nailData.dat.unsaved");
    run(click(300, 300) + kUndo + "close\n");
    EXPECT_FALSE(fs::exists("nailData.dat.unsaved")) << "undone back to the saved board: nothing unsaved";
    run(click(320, 320) + kSave + "close\n");
    EXPECT_FALSE(fs::exists("nailData.dat.unsaved"));
    // A board that cannot be kept is said, naming the file.
    fs::create_directory("nailData.dat.unsaved");
    run(click(330, 330) + "close\n");
    EXPECT_NE(outcome_.saveError.find("nailData.dat.unsaved"), std::string::npos) << outcome_.saveError;
    fs::remove("nailData.dat.unsaved");
    // Without the edit line the game is the plain one: the keys do nothing and a close leaves nothing.
    std::ofstream("nailData.dat", std::ios::binary) << kLayout;
    const NailTable plain = run(click(300, 300) + kUndo + kSave + "close\n", false);
    EXPECT_EQ(plain.slot[1].x, 300);
    EXPECT_EQ(readFile("nailData.dat"), kLayout);
    EXPECT_FALSE(fs::exists("nailData.dat.unsaved"));
}

TEST_F(Editing, NoCommandActsWhileCoordinatesAreTyped) {
    const NailTable placed = run(click(300, 300));
    const std::string typing = click(300, 300) + "type 1\nframe\n";
    EXPECT_TRUE(same(run(typing + kUndo), placed)) << "undo waited";
    NailTable t = run(typing + kMirror + "char 8\nframe\n" + click(150, 50));
    EXPECT_EQ(t.slot[3].x, 150);
    EXPECT_EQ(t.slot[4].active, 0) << "M waited: no mirror image";
    t = run(typing + at(200, 200) + press("key:0xcd"));
    EXPECT_EQ(t.slot[2].x, 200) << "the nudge waited";
}

TEST_F(Editing, TheTargetLineTakesTheCharactersAndTheKeysItTypesWith) {
    const std::string kT = press("key:0x14");
    const NailTable start = run("frame\n");
    // Digits on the open line start no nail entry, Enter with no search behind it places
    // nothing, and M does nothing until the line is closed.
    NailTable t =
        run(kT + "type 1\nframe\ntype ,\nframe\ntype 2\nframe\n" + press("enter") + kMirror + kT + click(150, 50));
    EXPECT_EQ(t.slot[1].active, 1) << "the click placed its nail";
    EXPECT_EQ(t.slot[3].active, 0) << "M on the open line turned no mirror editing on";
    EXPECT_TRUE(same(run(kT + "type 1\nframe\ntype ,\nframe\ntype 2\nframe\n" + press("enter")), start));
    // Closed (T again, or Backspace on an empty line), digits start an entry again.
    t = run(kT + "char 8\nframe\ntype 3\nframe\ntype ,\nframe\ntype 4\nframe\n" + press("enter"));
    EXPECT_EQ(t.slot[1].x, 3);
    EXPECT_EQ(t.slot[1].y, 4);
}

TEST_F(Editing, ATakeOfTheJournalIsOneEditThatUndoes) {
    const NailTable start = run("frame\n");
    const NailTable taken = run("take 0 104 101 2 199 205 1 5 5\nframe\n");
    EXPECT_EQ(taken.slot[0].x, 104);
    EXPECT_EQ(taken.slot[0].y, 101);
    EXPECT_EQ(taken.slot[2].x, 199);
    EXPECT_EQ(taken.slot[1].active, 0) << "a free slot is not moved into a nail";
    EXPECT_TRUE(same(run("take 0 104 101 2 199 205\nframe\n" + kUndo), start));
    EXPECT_THROW(parseScript("take 0 1\n"), ScriptError);
    EXPECT_THROW(parseScript("take 150 1 1\n"), ScriptError);
    EXPECT_EQ(parseScript("tune max:2\n").at(0).text, "max:2");
}

TEST_F(Editing, ARecordedEditingSessionReplaysToTheSameTable) {
    const std::string script = kMirror + click(150, 50) + at(150, 50) + press("key:0xcd") + kUndo + click(30, 40) +
                               at(200, 200) + "down mmb\nframe\n" + at(260, 210) + "frame\nup mmb\nframe\n";
    const fs::path recording = dir_ / "session.txt";
    static Game game;
    {
        const std::vector<Directive> directives = parseScript(script);
        ScriptedRandom rng;
        ScriptPlayer player(directives, rng);
        SessionRecorder recorder;
        std::string why;
        ASSERT_TRUE(recorder.open(recording.string(), "pelmora test", why)) << why;
        HeadlessKit kit(false);
        GameArt art;
        startGame(game, art, kit);
        recorder.editing();
        recorder.layout(game.nails);
        EditSession editing;
        startEditing(editing, game.nails);
        FrameDriver driver;
        driver.input = &player;
        driver.journal = &recorder;
        driver.edit = &editing;
        auto step = std::make_unique<StepContext>();
        while (player.advance() == ScriptPlayer::Next::Frame) runFrame(game, art, *step, kit, rng, driver);
        recorder.finish(false);
    }
    const NailTable session = game.nails;
    EXPECT_EQ(session.slot[3].x, 490) << "the mirror image";
    EXPECT_EQ(session.slot[2].x, 260) << "the move";
    EXPECT_NE(readFile(recording).find("\nedit\n"), std::string::npos);
    std::ofstream("nailData.dat", std::ios::binary) << "";  // the replay reads the recording's layout
    HeadlessKit kit(false);
    runReplay(parseScript(readFile(recording)), game, kit);
    EXPECT_TRUE(same(game.nails, session));
}

}  // namespace
}  // namespace pel
