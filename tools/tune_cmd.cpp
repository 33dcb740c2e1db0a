// The tune sub-command: options and the target, the check that --out can be written before any
// flight, Ctrl+C that ends the search with the best layout so far, the proof, the layout written
// the way the game saves, the picture and the report.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "analysis/tune.h"
#include "board/layout_file.h"
#include "core/system.h"
#include "tools/commands.h"
#include "tools/picture/tune_picture.h"
#include "tools/report/layout_read.h"
#include "tools/report/tune_report.h"

namespace pel {

namespace {

struct Options {
    std::string layout;
    std::string target;
    std::string out;
    int radius = kTuneRadius;
    int moves = -1;
    uint64_t balls = kTuneSearchBalls;
    uint64_t checkBalls = 0;  // 0: the exact proof
    uint64_t budget = kTuneBudget;
    double seconds = 0.0;
    std::string seed = "1";
    int threads = defaultThreads();
    bool json = false;
    std::string png;
    std::string phases;  // "A..B": the exact set of the confirmations and the proof, a part of it
};

std::atomic<bool> interrupted{false};

int tune(const Options& o) {
    TuneRequest req{};
    std::string why;
    if (!readTuneTarget(o.target, req.target, why)) return usageError("--target: " + why);
    if (o.radius < 1) return usageError("--radius: must be at least 1, got " + std::to_string(o.radius));
    if (!readSeedOption(o.seed, req.seed)) return 2;
    NailTable raw{};
    LayoutRead read;
    if (!loadSharedNails(o.layout, raw, why, &read))
        return usageError("--layout: cannot read '" + o.layout + "': " + why);
    req.layout = raw;
    cullNails(req.layout);
    if (!outWritable(o.out, why)) return unwritable("--out", o.out, why);
    req.radius = o.radius;
    req.maxMoves = o.moves;
    req.balls = o.balls;
    req.threads = o.threads;
    req.cancel = &interrupted;
    req.budget = o.budget;
    req.seconds = o.seconds;
    LaunchOptions exactOptions{true, o.phases, nullptr, nullptr};
    LaunchSet exactSet{};
    req.exact = readLaunchOptions(exactOptions, 0, "", exactSet);
    if (req.exact == nullptr) return 2;

    interrupted.store(false);
    // A second Ctrl+C ends the program at once.
    catchInterrupt(interrupted);
    bool terminal = ownsOutputs() && stderrIsTerminal();
    TuneProgress progress;
    if (terminal) {
        progress = [](const TuneStatus& st) {
            std::fprintf(stderr, "\rtune: distance %.2f, %zu nails moved, %llu flights\033[K", st.searchDistance,
                         st.confirmed.size(), static_cast<unsigned long long>(st.flights));
            std::fflush(stderr);
        };
    }
    TuneResult r{o.layout, o.out,   req.target, o.radius,  o.moves,
                 req.seed, o.balls, o.budget,   o.seconds, searchTune(req, progress),
                 {}};
    defaultInterrupt();
    if (terminal) std::fprintf(stderr, "\r\033[K");

    // B is A as read with the moved nails' places changed: every slot, free or odd, as it was.
    NailTable b = raw;
    for (const NailMove& m : r.search.moves) setNail(b, m.slot, Nail{b.slot[m.slot].active, m.toX, m.toY});
    const LaunchSet check = o.checkBalls > 0 ? sampledLaunches(o.checkBalls, checkSeed(req.seed)) : LaunchSet{};
    r.proof = proveTune(req.layout, r.search.layout, req.target, o.checkBalls > 0 ? check : *req.exact, o.threads);
    // Written once the proof is done: a second Ctrl+C, which ends the program at once during
    // the proof, then leaves --out as it was, and the save's rename puts the whole file there or
    // nothing.
    SaveResult saved = ownsOutputs() ? saveNails(b, o.out.c_str()) : SaveResult{true, {}};
    if (!saved.ok) {
        std::fprintf(stderr, "pelmora-sim: --out: %s\n", saved.error.c_str());
        return 1;
    }

    int status = 0;
    if (!o.png.empty() && ownsOutputs()) {
        std::string error;
        status = pictureStatus(writeTunePicture(req.layout, r, o.png, error), "--png", error);
    }
    std::string report;
    if (o.json) {
        nlohmann::ordered_json j = tuneJson(r);
        j["layout_read"] = layoutReadJson(read);
        report = jsonReport(std::move(j));
    } else {
        report = withReadLines(tuneText(r), layoutReadText(read), 1);
    }
    return printReport(report) ? status : 1;
}

}  // namespace

void addTuneCommand(CLI::App& app, Command& run) {
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "tune",
        "Search for nail moves that bring the pocket shares towards a target; write the new layout and prove it.");
    cmd->add_option("--layout", o->layout, "Starting layout file (the game's format)")->required();
    cmd->add_option("--target", o->target, "Six shares in percent (10,15,25,25,15,10), or max:K / min:K")->required();
    cmd->add_option("--out", o->out, "The tuned layout file to write")->required();
    cmd->add_option("--radius", o->radius, "Pixels a nail may move in each of x and y (default 6)");
    cmd->add_option("--moves", o->moves, "Nails that may move (default: no limit)")->check(wholeNumber(0, kNailSlots));
    cmd->add_option("--balls", o->balls, "Balls the search measures with (default 10000)")
        ->check(wholeNumber(uint64_t{1}, uint64_t{10000000}));
    cmd->add_option("--check-balls", o->checkBalls,
                    "Prove on this many held-out sampled balls instead of every draw (default: exact)")
        ->check(wholeNumber(uint64_t{1}, uint64_t{10000000}));
    cmd->add_option("--budget", o->budget, "Flights the search may fly (default " + std::to_string(kTuneBudget) + ")")
        ->check(wholeNumber(uint64_t{1}, uint64_t{1} << 40));
    cmd->add_option("--time", o->seconds,
                    "Stop the search after about this many seconds (the result then depends on the machine)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--seed", o->seed, "Seed of the search's balls; the proof's differ (default 1)");
    cmd->add_option("--threads", o->threads, "Threads (default: allowed cores)")->check(wholeNumber(1, kMaxThreads));
    cmd->add_option("--phases", o->phases,
                    "Confirm and prove on the exact set of the sweep phases A..B only (within " +
                        std::to_string(firstLaunchPhase()) + ".." + std::to_string(lastLaunchPhase()) +
                        "), a part of every draw");
    cmd->add_flag("--json", o->json, "Print the report as one JSON object");
    cmd->add_option("--png", o->png, "Write a PNG: the moves as arrows, the shares of A, B and the target as bars");
    cmd->callback([o, &run] { run = [o] { return tune(*o); }; });
}

}  // namespace pel
