// The window program: opens the board's window, runs the frame loop until Escape or a close;
// with --edit, the editing extras join the frame; with --live, a worker measures the layout
// beside it (and, with both, searches for the shares the designer types); with --record, the
// session is journalled as it goes; with --play, a journal is shown in place of a session.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/launch_set.h"
#include "analysis/tune.h"
#include "app/game.h"
#include "app/journal.h"
#include "app/layout_guard.h"
#include "app/options.h"
#include "app/script.h"
#include "app/script_player.h"
#include "app/user_folder.h"
#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/random.h"
#include "core/scripted_random.h"
#include "core/system.h"
#include "live/frame_times.h"
#include "live/search_desk.h"
#include "live/view.h"
#include "live/worker.h"
#include "platform/window_kit.h"

namespace {

// The live figures on stdout as JSON lines, for scripts and tests, when the environment asks.
std::FILE* liveReport() { return pel::environment("PELMORA_LIVE_REPORT").empty() ? nullptr : stdout; }

// The part of the sweep that the exact live figures cover, when the environment narrows it
// (PELMORA_LIVE_PHASES=A..B, as pelmora-sim's --phases: quick exact figures for tests); all of
// it otherwise, or when the value is no such range.
void livePhases(pel::LiveSettings& settings) {
    const std::string v = pel::environment("PELMORA_LIVE_PHASES");
    int first = 0;
    int last = 0;
    char end = 0;
    if (std::sscanf(v.c_str(), "%d..%d%c", &first, &last, &end) != 2) return;
    if (first < pel::firstLaunchPhase() || last > pel::lastLaunchPhase() || first > last) return;
    settings.firstPhase = first;
    settings.lastPhase = last;
}

// The flights of a search in the window: pelmora-sim tune's default budget, or fewer when the
// environment asks (PELMORA_TUNE_BUDGET=N, as tune's --budget: quick searches for tests).
uint64_t tuneBudget() {
    const std::string v = pel::environment("PELMORA_TUNE_BUDGET");
    unsigned long long n = 0;
    char end = 0;
    if (std::sscanf(v.c_str(), "%llu%c", &n, &end) != 1 || n == 0) return pel::kTuneBudget;
    return n;
}

// The intervals between frames, summed up on stderr at the end, when the environment asks.
bool timingFrames() { return !pel::environment("PELMORA_FRAME_TIMES").empty(); }

// Where the last frame drawn goes as a PNG at the end, when the environment asks (the tests
// compare it with pelmora-sim's picture of the recording): absolute, like every path the user
// gives, from where the program was started.
std::string lastFramePath() { return pel::absolutePath(pel::environment("PELMORA_LAST_FRAME")); }

// The layout file the game reads and saves: nailData.dat where it plays, or the --layout FILE,
// taken from where the program was started.
std::string layoutPath(const std::string& given) {
    return given.empty() ? std::string(pel::kLayoutFile) : pel::absolutePath(given);
}

// Where a failed save's board goes when it cannot go beside the layout file.
std::string rescueFolder() {
    std::filesystem::path folder;
    std::string why;
    return pel::userFolderPath(folder, why) ? folder.string() : std::string();
}

// A layout file that a save could not write: with --edit the session is refused before any
// window opens, as work that would be lost at the first save; without it the program says so
// and plays (a board installed read-only can still be played). false when refused.
bool layoutWritable(const std::string& path, const std::string& given, bool editing) {
    std::string why;
    if (pel::canReplace(path, why)) return true;
    const std::string what = (given.empty() ? "'" + std::string(pel::kLayoutFile) : "--layout: '" + given) + "' " + why;
    if (editing) {
        std::fprintf(stderr, "pelmora: %s: no edit could be saved, so --edit does not start\n", what.c_str());
        return false;
    }
    std::fprintf(stderr, "pelmora: %s: the board is played, but a save will fail\n", what.c_str());
    return true;
}

// Characters of a line of the start-up notice on the board: the width of the board in the
// default font, about.
constexpr size_t kNoticeWidth = 78;

// The same limit as pelmora-sim's replay: over an hour of play.
constexpr size_t kMaxRecordingBytes = size_t{4} << 20;

// The recording that --play shows, read and parsed whole before any window opens. false, with
// the message, when it cannot be used.
bool readRecording(const std::string& path, std::vector<pel::Directive>& script, std::string& why) {
    std::string text;
    if (!pel::readWholeInput(path.c_str(), kMaxRecordingBytes, text, why)) {
        why = "--play: cannot read '" + path + "': " + why;
        return false;
    }
    try {
        script = pel::parseScript(text);
    } catch (const pel::ScriptError& e) {
        why = "--play: " + path + ": " + e.what();
        return false;
    }
    return true;
}

// Escape on the user's own keyboard, which alone stops a playback; the other keys and the typed
// characters are dropped.
bool userEscapes(pel::Kit& kit) {
    uint8_t keys[256];
    kit.keyboardState(keys);
    kit.clearChars();
    return keys[pel::kKeyEscape] != 0;
}

// A sprite that did not load is not drawn; start-up says so, since a folder without the
// sprites otherwise shows a board with no shooter and no ball.
void sayMissingSprite(pel::ImageHandle image, const char* path, const char* what) {
    if (image >= 0) return;
    std::error_code ec;
    const char* why = std::filesystem::exists(path, ec) ? "not an image that can be read" : "no such file";
    std::fprintf(stderr, "pelmora: cannot load the sprite '%s' (%s): %s is not drawn\n", path, why, what);
}

// The window's caption with --edit: the layout file's name, and a mark while edits are unsaved.
std::string editTitle(const std::string& shown, bool unsaved) {
    return "PELMORA - " + std::filesystem::path(shown).filename().string() + (unsaved ? " *" : "");
}

// What the run was started with, once the command line and the files are read.
struct Start {
    pel::Options options;
    uint64_t seed = 0;
    bool playing = false;
    std::vector<pel::Directive> recording;
    std::string lastFrame, layoutFile, shown, recordFile;
};

// Everything a session holds for the whole run, as the fixed tables the game is made of.
struct Session {
    pel::Game game;
    pel::GameArt art;
    pel::StepContext step;
    pel::WindowKit kit;
    pel::Rng rng{1};
    pel::ScriptedRandom playedRng;
    std::optional<pel::ScriptPlayer> player;
    pel::SessionRecorder recorder;
    pel::FrameDriver driver;
    pel::SaveGuard guard;
    pel::EditSession editing;
    std::unique_ptr<pel::LiveWorker> worker;
    std::unique_ptr<pel::LiveView> view;
    std::unique_ptr<pel::TuneDesk> desk;
    pel::FrameTimes times;
    std::vector<std::string> notes;
    pel::LayoutRead read;
};

// The command line and the files before any window: the recording to play, where the layout
// lies, the per-user folder, whether a save can be made. false with the exit status when the
// run cannot start.
bool readStart(int argc, char** argv, Start& s, int& status) {
    s.options = pel::parseOptions(argc, argv);
    if (s.options.launch != pel::Launch::Play) {
        status = pel::reportLaunch(s.options);
        return false;
    }
    // Seeded from the clock: every session launches its own sequence of balls; a recording keeps
    // the seed, and a playback takes the recording's.
    s.seed = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Every file the user names is taken from where the program was started, before --user-dir
    // moves the working directory.
    std::string why;
    s.playing = !s.options.play.empty();
    if (s.playing && !readRecording(s.options.play, s.recording, why)) {
        std::fprintf(stderr, "pelmora: %s\n", why.c_str());
        status = 2;
        return false;
    }
    s.lastFrame = lastFramePath();
    s.layoutFile = layoutPath(s.options.layout);
    s.shown = s.options.layout.empty() ? std::string(pel::kLayoutFile) : s.options.layout;
    s.recordFile = pel::absolutePath(s.options.record);
    status = 1;
    if (s.options.userFolder && !pel::enterUserFolder(why)) {
        std::fprintf(stderr, "pelmora: %s\n", why.c_str());
        return false;
    }
    // A playback saves nothing; a session that would lose its edits does not start.
    return s.playing || layoutWritable(s.layoutFile, s.options.layout, s.options.edit);
}

bool openRecorder(const Start& s, Session& run) {
    if (s.options.record.empty()) return true;
    std::string why;
    if (!run.recorder.open(s.recordFile, pel::versionName(), why)) {
        std::fprintf(stderr, "pelmora: --record: %s\n", why.c_str());
        return false;
    }
    run.recorder.seed(s.seed);
    return true;
}

bool editsTitle(const Start& s) { return s.options.edit && !s.playing; }

bool openWindow(const Start& s, Session& run) {
    std::string why;
    const std::string title = editsTitle(s) ? editTitle(s.shown, false) : std::string("PELMORA");
    if (!run.kit.open(title.c_str(), why, s.options.scale)) {
        std::fprintf(stderr, "pelmora: cannot open the window: %s\n", why.c_str());
        return false;
    }
    if (s.options.scale > run.kit.scale()) {
        std::fprintf(stderr, "pelmora: --scale %d: the window does not fit the screen; it is %d times the board\n",
                     s.options.scale, run.kit.scale());
    }
    if (!s.lastFrame.empty()) run.kit.keepFrames();
    // With --edit a tap between two frames still counts as a press.
    if (editsTitle(s)) run.kit.latchPresses();
    return true;
}

// Start-up of the game and what it found, said on stderr; false when its present failed.
bool startSession(const Start& s, Session& run) {
    const pel::NailTable* given = s.playing ? run.player->layout() : nullptr;
    const bool started =
        pel::startGame(run.game, run.art, run.kit, given, s.layoutFile.c_str(), s.playing ? nullptr : &run.read);
    if (!s.playing) run.notes = pel::startNotes(s.layoutFile, s.shown, run.read);
    for (const std::string& note : run.notes) std::fprintf(stderr, "pelmora: %s\n", note.c_str());
    sayMissingSprite(run.art.ball, "Graph/function/ball.png", "the ball");
    sayMissingSprite(run.art.shooter, "Graph/function/shooter.png", "the shooter");
    if (!s.options.record.empty()) {
        if (s.options.edit) run.recorder.editing();
        run.recorder.layout(run.game.nails);
    }
    return started;
}

// The frame's driver: its input, its saves, its journal, and the editing step when asked for.
void setUpDriver(const Start& s, Session& run) {
    pel::FrameDriver& driver = run.driver;
    driver.layoutFile = s.layoutFile.c_str();
    run.guard = pel::guardFor(s.layoutFile, run.read, rescueFolder());
    if (s.playing) {
        driver.input = &*run.player;
        driver.saves = false;
    } else {
        driver.guard = &run.guard;
    }
    if (!s.options.record.empty()) driver.journal = &run.recorder;
    // With --edit (or a recording made with it) the editing step joins the frame; a recording
    // says so, so that it replays the same.
    if (!(s.playing ? run.player->edits() : s.options.edit)) return;
    pel::startEditing(run.editing, run.game.nails);
    run.editing.notice = pel::screenLines(run.notes, kNoticeWidth);
    if (!s.options.record.empty()) run.editing.journal = &run.recorder;
    if (s.playing) {
        run.desk = std::make_unique<pel::PlayedDesk>(*run.player);
        run.editing.desk = run.desk.get();
    }
    driver.edit = &run.editing;
}

// Without --live there is no worker and no addition: the frame is the game's alone. With
// --edit too, the worker also runs the searches the target line asks for.
void setUpLive(const Start& s, Session& run) {
    if (s.options.live == pel::LiveMode::Off) return;
    const bool heat = s.options.live == pel::LiveMode::Heat;
    pel::LiveSettings settings{s.options.liveBalls, pel::kLiveThreads, heat};
    settings.exact = true;
    livePhases(settings);
    run.worker = std::make_unique<pel::LiveWorker>(settings);
    run.view = std::make_unique<pel::LiveView>(*run.worker, liveReport());
    run.view->start(run.kit.canvas(), heat);
    run.driver.addition = run.view.get();
    if (!editsTitle(s)) return;
    auto desk = std::make_unique<pel::SearchDesk>(*run.worker, tuneBudget());
    run.view->editing(desk.get());
    run.editing.desk = desk.get();
    run.desk = std::move(desk);
}

// The frame loop until the game ends, the recording runs out or the user stops a playback;
// status gets 2 when a recording's forced draw does not fit.
pel::FrameResult runFrames(const Start& s, Session& run, int& status) {
    pel::Random& draws = s.playing ? static_cast<pel::Random&>(run.playedRng) : run.rng;
    const bool timing = timingFrames();
    std::string title = editsTitle(s) ? editTitle(s.shown, false) : std::string();
    pel::FrameResult r{pel::FrameEnd::Running, false, {}};
    for (;;) {
        // The recording's own end: its close ends the playback as the pump would report it.
        if (s.playing && run.player->advance() != pel::ScriptPlayer::Next::Frame) break;
        try {
            r = pel::runFrame(run.game, run.art, run.step, run.kit, draws, run.driver);
        } catch (const pel::ForcedDrawError& e) {
            std::fprintf(stderr, "pelmora: --play: %s: line %d: %s\n", s.options.play.c_str(), e.tag, e.what());
            status = 2;
            break;
        }
        if (timing) noteFrame(run.times);
        for (const std::string& said : run.guard.said) std::fprintf(stderr, "pelmora: %s\n", said.c_str());
        run.guard.said.clear();
        if (r.end == pel::FrameEnd::Running && !r.error.empty()) std::fprintf(stderr, "pelmora: %s\n", r.error.c_str());
        if (r.end != pel::FrameEnd::Running || (s.playing && userEscapes(run.kit))) break;
        if (!title.empty()) {
            const std::string now = editTitle(s.shown, pel::unsavedEdits(run.editing, run.game.nails));
            if (now != title) run.kit.setTitle(now.c_str());
            title = now;
        }
    }
    return r;
}

// After the loop: the worker joined, the recording closed, what went wrong said; the status.
int finishRun(const Start& s, Session& run, const pel::FrameResult& r, int status) {
    // Whatever the worker is doing, it is cancelled and joined before the program ends.
    if (run.worker) run.worker->stop();
    run.recorder.finish(r.end == pel::FrameEnd::Closed || r.end == pel::FrameEnd::Failed);
    if (timingFrames()) {
        writeFrameTimes(run.times, s.options.live == pel::LiveMode::Off ? "without --live" : "with --live", stderr);
    }
    if ((r.end == pel::FrameEnd::Escape && run.driver.saves && !r.saved) ||
        (r.end != pel::FrameEnd::Running && r.end != pel::FrameEnd::Escape && !r.error.empty())) {
        std::fprintf(stderr, "pelmora: %s\n", r.error.c_str());
        status = 1;
    }
    if (!run.recorder.ok()) {
        std::fprintf(stderr, "pelmora: --record: %s\n", run.recorder.error().c_str());
        status = 1;
    }
    std::string why;
    if (!s.lastFrame.empty() && !run.kit.saveLastFrame(s.lastFrame.c_str(), r.end == pel::FrameEnd::Escape, why)) {
        std::fprintf(stderr, "pelmora: PELMORA_LAST_FRAME: %s\n", why.c_str());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    static Start s;
    int status = 0;
    if (!readStart(argc, argv, s, status)) return status;
    // The session lives for the whole run, like the fixed tables it is made of; made once,
    // before the window opens, and let go when the program ends.
    const auto session = std::make_unique<Session>();
    Session& run = *session;
    run.rng.reseed(s.seed);
    run.player.emplace(s.recording, run.playedRng);
    if (!openRecorder(s, run) || !openWindow(s, run)) return 1;
    if (!startSession(s, run)) {
        run.recorder.finish(true);
        return 0;
    }
    setUpDriver(s, run);
    setUpLive(s, run);
    status = 0;
    const pel::FrameResult r = runFrames(s, run, status);
    return finishRun(s, run, r, status);
}
