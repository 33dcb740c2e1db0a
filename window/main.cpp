// The window program: opens the board's window, runs the frame loop until Escape or a close;
// with --live, a worker measures the layout beside it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/game.h"
#include "app/options.h"
#include "app/user_folder.h"
#include "core/random.h"
#include "live/frame_times.h"
#include "live/view.h"
#include "live/worker.h"
#include "platform/window_kit.h"

namespace {

// The live figures on stdout as JSON lines, for scripts and tests, when the environment asks.
std::FILE* liveReport() {
    const char* v = std::getenv("PELMORA_LIVE_REPORT");
    return v != nullptr && *v != '\0' ? stdout : nullptr;
}

// The intervals between frames, summed up on stderr at the end, when the environment asks.
bool timingFrames() {
    const char* v = std::getenv("PELMORA_FRAME_TIMES");
    return v != nullptr && *v != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    const pel::Options options = pel::parseOptions(argc, argv);
    if (options.launch != pel::Launch::Play) return pel::reportLaunch(options);
    if (options.userFolder) {
        std::string why;
        if (!pel::enterUserFolder(why)) {
            std::fprintf(stderr, "pelmora: %s\n", why.c_str());
            return 1;
        }
    }
    // The game state lives for the whole run, like the fixed tables it is made of, and so does
    // the ball step's context beside it.
    static pel::Game game;
    static pel::StepContext step;
    pel::WindowKit kit;
    // Seeded from the clock: every run launches its own sequence of balls.
    pel::Rng rng(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::string error;
    if (!kit.open("PELMORA", error)) {
        std::fprintf(stderr, "pelmora: cannot open the window: %s\n", error.c_str());
        return 1;
    }
    if (!pel::startGame(game, kit)) return 0;
    // Without --live there is no worker and no addition: the frame is the game's alone.
    std::unique_ptr<pel::LiveWorker> worker;
    std::unique_ptr<pel::LiveView> view;
    if (options.live != pel::LiveMode::Off) {
        const bool heat = options.live == pel::LiveMode::Heat;
        worker = std::make_unique<pel::LiveWorker>(pel::LiveSettings{options.liveBalls, pel::kLiveThreads, heat});
        view = std::make_unique<pel::LiveView>(*worker, liveReport());
        view->start(kit.canvas(), heat);
    }
    static pel::FrameTimes times;
    const bool timing = timingFrames();
    pel::FrameDriver driver;
    driver.addition = view.get();
    for (;;) {
        pel::FrameResult r = pel::runFrame(game, step, kit, rng, driver);
        if (timing) noteFrame(times);
        if (r.end == pel::FrameEnd::Running) continue;
        // Whatever the worker is doing, it is cancelled and joined before the program ends.
        if (worker) worker->stop();
        if (timing)
            writeFrameTimes(times, options.live == pel::LiveMode::Off ? "without --live" : "with --live", stderr);
        if (r.end == pel::FrameEnd::Escape && !r.saved) {
            std::fprintf(stderr, "pelmora: %s\n", r.error.c_str());
            return 1;
        }
        return 0;
    }
}
