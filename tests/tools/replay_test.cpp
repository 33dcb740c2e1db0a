// Replays through the game's own frame function: a whole session compared with values worked
// out by hand (the ball's one free frame by a separate evaluation of the motion formulas), and
// the replay's forced random draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/script.h"
#include "core/random.h"
#include "core/scripted_random.h"
#include "platform/headless_kit.h"
#include "support/session_folder.h"
#include "tools/replay.h"
#include "tools/report/replay_json.h"

namespace pel {
namespace {

using test::readFile;

// Test folder made the working directory, so the bare name nailData.dat in the tests means the
// file in dir_ and not one where the test program was started. The base SetUp comes before the
// first use of dir_.
class InTempDir : public test::SessionFolder {
protected:
    InTempDir() : SessionFolder("pelmora-replay") {}
    void SetUp() override {
        SessionFolder::SetUp();
        std::filesystem::current_path(dir_);
    }
};

using ReplaySession = InTempDir;

TEST_F(ReplaySession, EditsLaunchesRemovesAndSaves) {
    auto script = parseScript(readFile(std::filesystem::path(PELMORA_TEST_DATA) / "session.txt"));
    // Static storage, one object per test body, so the table that one test edits is not the table
    // another starts from.
    static Game game;
    HeadlessKit kit(false);
    ASSERT_TRUE(kit.ok()) << kit.error();
    ReplayOutcome out = runReplay(script, game, kit);

    auto json = replayJson(game, out);
    EXPECT_EQ(json["frames"], 17);
    EXPECT_EQ(json["end"], "escape");
    EXPECT_EQ(json["saved"], true);
    // Launched at phase 73 from x = 294.9644855574672, then one frame of free flight.
    EXPECT_EQ(json["ball"],
              nlohmann::ordered_json::parse(
                  R"({"active":0,"x":295.46448555746673,"y":48.164470588235304,"vx":0.5,"vy":9.305882352941207})"));
    EXPECT_EQ(json["shooter"], nlohmann::ordered_json::parse(R"({"x":291.29874257261827,"phase":75,"moving":1})"));
    EXPECT_EQ(json["guide"], nlohmann::ordered_json::parse(R"({"mode":0,"x":300.0,"y":200.0})"));
    EXPECT_EQ(json["entry"], nlohmann::ordered_json::parse(R"({"active":0,"text":""})"));
    EXPECT_EQ(json["pockets"].size(), 6u);
    for (const auto& p : json["pockets"])
        EXPECT_EQ(p, nlohmann::ordered_json::parse(R"({"total":0,"hits":0,"inside":0})"));

    // The save writes 150 rows with CRLF ends, whatever the number of nails in use. A removed nail
    // keeps its row and coordinates with the first field 0, as in 0,340,200, so later nails do not
    // move up; rows 3 to 149 are blank.
    std::string expected = "1,300,200\r\n0,340,200\r\n1,120,45\r\n";
    for (int i = 3; i < 150; ++i) expected += "0,0,0\r\n";
    EXPECT_EQ(readFile("nailData.dat"), expected);
    // 17 frames ran, and the one that ended the session was not presented: 1 + 16 = 17 presents.
    EXPECT_EQ(kit.presents(), 1 + 16) << "start-up's present and every frame but the last";
}

TEST_F(ReplaySession, CloseEndsAtOnceWithoutSaving) {
    // The temporary stream closes at the end of this statement, so the row is on disk before the
    // replay starts. It fills slot 0, which is why the click's nail is looked for in slot 1.
    std::ofstream("nailData.dat", std::ios::binary) << "1,10,10\r\n";
    static Game game;
    HeadlessKit kit(false);
    // The five frames after close must not run, so the count stays at 2.
    auto out = runReplay(parseScript("mouse 100 100\ndown lmb\nframe 2\nclose\nframe 5\n"), game, kit);
    EXPECT_EQ(out.frames, 2);
    EXPECT_EQ(out.end, "close");
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(readFile("nailData.dat"), "1,10,10\r\n");
    EXPECT_EQ(game.nails.slot[1].active, 1) << "the edit happened but was never saved";
}

TEST_F(ReplaySession, ScriptRunningOutLeavesTheGameRunning) {
    static Game game;
    HeadlessKit kit(false);
    auto out = runReplay(parseScript("frame 3\n"), game, kit);
    EXPECT_EQ(out.frames, 3);
    EXPECT_EQ(out.end, "script");
    EXPECT_EQ(game.shooter.phase, 63);
}

TEST_F(ReplaySession, ForcedDrawOutOfRangeNamesItsLine) {
    static Game game;
    HeadlessKit kit(false);
    // At x = 320 the launch draws random(100), random(50), random(30): 51 is too big for the second.
    auto script = parseScript("frame 0\nrand 100 51 0\ndown space\nframe\n");
    try {
        runReplay(script, game, kit);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line, 2);
    }
}

TEST(ScriptedRandom, ForcedDrawsComeFirstThenTheSeededGenerator) {
    ScriptedRandom rng;
    rng.reseed(7);
    rng.force(3, 11);
    rng.force(50, 12);
    EXPECT_EQ(rng.random(50), 3);
    // The bound itself is a legal draw: random(n) covers 0..n.
    EXPECT_EQ(rng.random(50), 50);
    Rng same(7);
    // Forced draws must not advance the generator: after two of them, the next five equal the
    // first five of a new Rng with seed 7.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rng.random(30), same.random(30));

    // A forced value is checked when drawn, not when queued, since only the draw knows its bound.
    rng.force(51, 42);
    try {
        rng.random(50);
        FAIL() << "no error for 51 in 0..50";
    } catch (const ForcedDrawError& e) {
        EXPECT_EQ(e.tag, 42);
        EXPECT_STREQ(e.what(), "rand value 51 is outside 0..50 for the draw that took it");
    }
    // This also shows that the refused 51 left the queue: were it still first, random(100) would
    // accept it and nothing would be thrown.
    rng.force(-1, 43);
    EXPECT_THROW(rng.random(100), ForcedDrawError);
    ScriptedRandom fresh;
    Rng seedOne(1);
    EXPECT_EQ(fresh.random(100), seedOne.random(100));  // the default seed is 1
}

}  // namespace
}  // namespace pel
