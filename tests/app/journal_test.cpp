// The session journal: a session recorded through the frame's own record replays to the same
// end, the same table, the same saved bytes and the same last picture; the frames counted are
// written by the clock, so what a kill leaves replays up to where it was cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/game.h"
#include "app/journal.h"
#include "app/script.h"
#include "app/script_player.h"
#include "core/scripted_random.h"
#include "platform/headless_kit.h"
#include "support/session_folder.h"
#include "tools/replay.h"
#include "tools/report/replay_json.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// A session as a person would play it: clicks, a snap to the guide lines, a typed entry with a
// slip mended by Backspace, a right-button stroke, a key the game never reads and the middle
// button, characters typed within one frame, a launch from the seeded generator, and its end.
constexpr const char* kSession = R"(seed 77
mouse 200 150
down lmb
frame 3
up lmb
mouse 203 151
down lctrl
frame 2
mouse 330 166
down lmb
frame
up lmb
up lctrl
frame 4
type 1
frame
type 27
frame 2
char 8
frame
type 7
frame
type ,9
frame
type 4
frame
down enter
char 13
frame
up enter
down key:0x2a
down mmb
mouse 200 150
down rmb
frame 3
up rmb
up key:0x2a
up mmb
frame
down space
frame
up space
frame 40
)";

struct Ended {
    nlohmann::ordered_json state;  // the replay report of the game as it ended
    std::string saved;             // the layout file saved, empty when none was
    std::string png;               // the last frame drawn
};

class Journal : public test::SessionFolder {
protected:
    Journal() : SessionFolder("pelmora-journal") {}
    void SetUp() override {
        SessionFolder::SetUp();
        fs::create_directories(dir_ / "session");
        fs::create_directories(dir_ / "replay");
    }

    // The script played in the session folder as the window plays, with the recorder attached
    // as the window attaches it.
    Ended record(const std::string& script, const std::string& ending, const fs::path& recording) {
        // A layout of the session's own, which its replay never reads: the script carries it.
        std::ofstream(dir_ / "session" / "nailData.dat", std::ios::binary) << "1,560,330\r\n7,10,20\r\n0,44,55\r\n";
        std::ofstream(dir_ / "replay" / "nailData.dat", std::ios::binary) << "1,100,100\r\n";
        fs::current_path(dir_ / "session");
        const std::vector<Directive> directives = parseScript(script + ending);
        ScriptedRandom rng;
        ScriptPlayer player(directives, rng);
        SessionRecorder recorder;
        std::string why;
        EXPECT_TRUE(recorder.open(recording.string(), "pelmora test", why)) << why;
        recorder.seed(77);
        static Game game;
        HeadlessKit kit(false);
        GameArt art;
        startGame(game, art, kit);
        recorder.layout(game.nails);
        FrameDriver driver;
        driver.input = &player;
        driver.journal = &recorder;
        auto step = std::make_unique<StepContext>();
        FrameResult r{FrameEnd::Running, false, {}};
        ReplayOutcome out{0, "script", false, {}};
        for (;;) {
            const ScriptPlayer::Next next = player.advance();
            if (next == ScriptPlayer::Next::End) break;
            if (next == ScriptPlayer::Next::Close) kit.closeWindow();
            r = runFrame(game, art, *step, kit, rng, driver);
            if (r.end != FrameEnd::Closed) ++out.frames;
            if (r.end != FrameEnd::Running) break;
        }
        out.end = r.end == FrameEnd::Escape ? "escape" : r.end == FrameEnd::Running ? "script" : "close";
        out.saved = r.saved;
        recorder.finish(r.end == FrameEnd::Closed);
        EXPECT_TRUE(recorder.ok()) << recorder.error();
        kit.savePng((dir_ / "session.png").c_str());
        return {replayJson(game, out), out.saved ? readFile("nailData.dat") : "", readFile(dir_ / "session.png")};
    }

    Ended replay(const fs::path& recording) {
        fs::current_path(dir_ / "replay");
        static Game game;
        HeadlessKit kit(false);
        ReplayOutcome out = runReplay(parseScript(readFile(recording)), game, kit);
        kit.savePng((dir_ / "replay.png").c_str());
        return {replayJson(game, out), out.saved ? readFile("nailData.dat") : "", readFile(dir_ / "replay.png")};
    }
};

TEST_F(Journal, ARecordedSessionReplaysToTheSameEnd) {
    struct Case {
        const char* ending;
        const char* end;
    };
    for (const Case& c : {Case{"down esc\nframe\n", "escape"}, Case{"frame 5\nclose\n", "close"}}) {
        SCOPED_TRACE(c.end);
        const fs::path recording = dir_ / "session.txt";
        const Ended session = record(kSession, c.ending, recording);
        ASSERT_EQ(session.state["end"], c.end);
        EXPECT_EQ(session.state["nails"][4], nlohmann::ordered_json::parse("[1,17,4]")) << "the typed entry";
        EXPECT_EQ(session.state["nails"][2][0], 0) << "the right button's stroke";
        const Ended replayed = replay(recording);
        EXPECT_EQ(replayed.state, session.state);
        EXPECT_EQ(replayed.saved, session.saved);
        EXPECT_EQ(replayed.png, session.png) << "the last frames differ";
    }
    const std::string text = readFile(dir_ / "session.txt");
    EXPECT_EQ(text.rfind("# pelmora test recorded this session on ", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("\nseed 77\n"), std::string::npos);
    EXPECT_NE(text.find("\nnail 1 7 10 20\n"), std::string::npos) << "odd slots travel as they were read";
    EXPECT_NE(text.find("\ndown key:42\n"), std::string::npos);
}

// A clock that the test moves by hand.
SessionRecorder::Clock::time_point testNow;
SessionRecorder::Clock::time_point testClock() { return testNow; }

TEST_F(Journal, CountedFramesAreWrittenWithinASecondAndWhatIsWrittenReplays) {
    const fs::path recording = dir_ / "cut.txt";
    SessionRecorder recorder(&testClock);
    std::string why;
    ASSERT_TRUE(recorder.open(recording.string(), "pelmora test", why)) << why;
    recorder.seed(5);
    recorder.layout(NailTable{});
    FrameInput input{};
    input.mouse.x = 40;
    for (int i = 0; i < 30; ++i) {
        testNow += std::chrono::milliseconds(16);
        recorder.note(input);
    }
    EXPECT_EQ(readFile(recording).find("frame"), std::string::npos) << "written before a second was up";
    testNow += SessionRecorder::kMaxPending;
    recorder.note(input);
    // What a kill would leave: the file as it stands, every line whole.
    const std::string cut = readFile(recording);
    EXPECT_NE(cut.find("\nmouse 40 0\nframe 31\n"), std::string::npos) << cut.substr(cut.size() - 40);
    fs::current_path(dir_ / "replay");
    static Game game;
    HeadlessKit kit(false);
    const ReplayOutcome out = runReplay(parseScript(cut), game, kit);
    EXPECT_EQ(out.frames, 31);
    EXPECT_EQ(out.end, "script");
    EXPECT_EQ(game.nails.slot[0].active, 0) << "the recorded layout, not the folder's";
    recorder.finish(false);
}

TEST(JournalFile, AnUnwritableFileIsRefusedNamingIt) {
    SessionRecorder recorder;
    std::string why;
    EXPECT_FALSE(recorder.open("/nonexistent/dir/session.txt", "pelmora", why));
    EXPECT_EQ(why, "cannot write '/nonexistent/dir/session.txt': No such file or directory");
}

}  // namespace
}  // namespace pel
