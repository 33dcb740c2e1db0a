// The window program: opens the board's window, runs the frame loop until Escape or a close;
// with --edit, the editing extras join the frame; with --live, a worker measures the layout
// beside it; with --record, the session is journalled as it goes; with --play, a journal is
// shown in place of a session.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/launch_set.h"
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

}  // namespace

// NOLINTNEXTLINE(readability-function-size): split once its calls to the system are in core/.
int main(int argc, char** argv) {
    const pel::Options options = pel::parseOptions(argc, argv);
    if (options.launch != pel::Launch::Play) return pel::reportLaunch(options);
    // Seeded from the clock: every session launches its own sequence of balls; a recording keeps
    // the seed, and a playback takes the recording's.
    const auto seed = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Every file the user names is taken from where the program was started, before --user-dir
    // moves the working directory.
    std::string why;
    const bool playing = !options.play.empty();
    std::vector<pel::Directive> recording;
    if (playing && !readRecording(options.play, recording, why)) {
        std::fprintf(stderr, "pelmora: %s\n", why.c_str());
        return 2;
    }
    const std::string lastFrame = lastFramePath();
    const std::string layoutFile = layoutPath(options.layout);
    const std::string shown = options.layout.empty() ? std::string(pel::kLayoutFile) : options.layout;
    const std::string recordFile = pel::absolutePath(options.record);
    if (options.userFolder && !pel::enterUserFolder(why)) {
        std::fprintf(stderr, "pelmora: %s\n", why.c_str());
        return 1;
    }
    // A playback saves nothing; a session that would lose its edits does not start.
    if (!playing && !layoutWritable(layoutFile, options.layout, options.edit)) return 1;
    pel::SessionRecorder recorder;
    if (!options.record.empty()) {
        if (!recorder.open(recordFile, pel::versionName(), why)) {
            std::fprintf(stderr, "pelmora: --record: %s\n", why.c_str());
            return 1;
        }
        recorder.seed(seed);
    }
    // The game state lives for the whole run, like the fixed tables it is made of, and so does
    // the ball step's context beside it.
    static pel::Game game;
    pel::GameArt art;
    static pel::StepContext step;
    pel::WindowKit kit;
    pel::Rng rng(seed);
    pel::ScriptedRandom playedRng;
    pel::ScriptPlayer player(recording, playedRng);
    if (!kit.open("PELMORA", why, options.scale)) {
        std::fprintf(stderr, "pelmora: cannot open the window: %s\n", why.c_str());
        return 1;
    }
    if (options.scale > kit.scale()) {
        std::fprintf(stderr, "pelmora: --scale %d: the window does not fit the screen; it is %d times the board\n",
                     options.scale, kit.scale());
    }
    if (!lastFrame.empty()) kit.keepFrames();
    pel::LayoutRead read;
    const bool started = pel::startGame(game, art, kit, playing ? player.layout() : nullptr, layoutFile.c_str(),
                                        playing ? nullptr : &read);
    std::vector<std::string> notes;
    if (!playing) notes = pel::startNotes(layoutFile, shown, read);
    for (const std::string& note : notes) std::fprintf(stderr, "pelmora: %s\n", note.c_str());
    if (!options.record.empty()) {
        if (options.edit) recorder.editing();
        recorder.layout(game.nails);
    }
    if (!started) {
        recorder.finish(true);
        return 0;
    }
    pel::FrameDriver driver;
    driver.layoutFile = layoutFile.c_str();
    pel::SaveGuard guard = pel::guardFor(layoutFile, read, rescueFolder());
    if (playing) {
        driver.input = &player;
        driver.saves = false;
    } else {
        driver.guard = &guard;
    }
    if (!options.record.empty()) driver.journal = &recorder;
    // With --edit (or a recording made with it) the editing step joins the frame; a recording
    // says so, so that it replays the same.
    static pel::EditSession editing;
    if (playing ? player.edits() : options.edit) {
        pel::startEditing(editing, game.nails);
        editing.notice = pel::screenLines(notes, kNoticeWidth);
        driver.edit = &editing;
    }
    // Without --live there is no worker and no addition: the frame is the game's alone.
    std::unique_ptr<pel::LiveWorker> worker;
    std::unique_ptr<pel::LiveView> view;
    if (options.live != pel::LiveMode::Off) {
        const bool heat = options.live == pel::LiveMode::Heat;
        pel::LiveSettings settings{options.liveBalls, pel::kLiveThreads, heat};
        settings.exact = true;
        livePhases(settings);
        worker = std::make_unique<pel::LiveWorker>(settings);
        view = std::make_unique<pel::LiveView>(*worker, liveReport());
        view->start(kit.canvas(), heat);
        driver.addition = view.get();
    }
    pel::Random& draws = playing ? static_cast<pel::Random&>(playedRng) : rng;
    static pel::FrameTimes times;
    const bool timing = timingFrames();
    pel::FrameResult r{pel::FrameEnd::Running, false, {}};
    int status = 0;
    for (;;) {
        if (playing) {
            // The recording's own end: its close ends the playback as the pump would report it.
            const pel::ScriptPlayer::Next next = player.advance();
            if (next != pel::ScriptPlayer::Next::Frame) break;
        }
        try {
            r = pel::runFrame(game, art, step, kit, draws, driver);
        } catch (const pel::ForcedDrawError& e) {
            std::fprintf(stderr, "pelmora: --play: %s: line %d: %s\n", options.play.c_str(), e.tag, e.what());
            status = 2;
            break;
        }
        if (timing) noteFrame(times);
        for (const std::string& said : guard.said) std::fprintf(stderr, "pelmora: %s\n", said.c_str());
        guard.said.clear();
        if (r.end == pel::FrameEnd::Running && !r.error.empty()) std::fprintf(stderr, "pelmora: %s\n", r.error.c_str());
        if (r.end != pel::FrameEnd::Running || (playing && userEscapes(kit))) break;
    }
    // Whatever the worker is doing, it is cancelled and joined before the program ends.
    if (worker) worker->stop();
    recorder.finish(r.end == pel::FrameEnd::Closed || r.end == pel::FrameEnd::Failed);
    if (timing) writeFrameTimes(times, options.live == pel::LiveMode::Off ? "without --live" : "with --live", stderr);
    if ((r.end == pel::FrameEnd::Escape && driver.saves && !r.saved) ||
        (r.end != pel::FrameEnd::Running && r.end != pel::FrameEnd::Escape && !r.error.empty())) {
        std::fprintf(stderr, "pelmora: %s\n", r.error.c_str());
        status = 1;
    }
    if (!recorder.ok()) {
        std::fprintf(stderr, "pelmora: --record: %s\n", recorder.error().c_str());
        status = 1;
    }
    if (!lastFrame.empty() && !kit.saveLastFrame(lastFrame.c_str(), r.end == pel::FrameEnd::Escape, why)) {
        std::fprintf(stderr, "pelmora: PELMORA_LAST_FRAME: %s\n", why.c_str());
        status = 1;
    }
    return status;
}
