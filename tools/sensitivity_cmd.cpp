// The sensitivity sub-command: options, progress, the picture and the report.
#include <cstdio>
#include <memory>

#include "analysis/sensitivity.h"
#include "tools/commands.h"
#include "tools/picture/sensitivity_map.h"
#include "tools/report/layout_read.h"
#include "tools/report/sensitivity_report.h"

namespace pel {

namespace {

// The values here are what the command runs with when an option is not given.
struct Options {
    std::string layout;
    uint64_t balls = 10000;
    std::string seed = "1";
    int threads = defaultThreads();
    bool json = false;
    std::string png;
    bool everyBall = false;
    LaunchOptions set;
};

// Returns 2 if the options or the layout cannot be read, 1 if the report cannot be printed, and
// otherwise the picture's status, or 0 without one.
int sensitivity(const Options& o) {
    SensitivityRequest req{};
    LaunchSet storage{};
    // The result may point at storage, and req.launches keeps a pointer to it, so storage has to
    // live until the run is over.
    const LaunchSet* chosen = readLaunchOptions(o.set, o.balls, o.seed, storage);
    if (chosen == nullptr) return 2;
    const LaunchSet& set = *chosen;
    LayoutRead read;
    if (!readLayoutOption(o.layout, req.layout, "--layout", &read)) return 2;
    req.balls = set.balls;
    req.seed = set.seed;
    req.launches = &set;
    req.threads = o.threads;
    req.everyBall = o.everyBall;
    req.ranks = &programRanks();

    const char* unit = set.complete ? "launches" : "balls";
    Progress line = terminalProgress(set.size(), unit);
    SensitivityProgress progress;
    // Away from a terminal the callback stays empty, and runSensitivity then reports no progress.
    if (line.terminal) {
        progress = [unit](int stage, uint64_t done, uint64_t total, double seconds) {
            if (stage == 0) {
                showProgressLine(done, total, unit, seconds, "full layout");
            } else {
                // The second stage counts flights, as one ball may fly again for several nails.
                showProgressLine(done, total, "flights", seconds, "without each nail");
            }
        };
    }
    SensitivityRun run = runSensitivity(req, progress);
    endProgress(line);

    int status = 0;
    std::string error;
    // Only the process that owns the outputs writes the picture. A failure is kept in status and
    // the report is still printed.
    if (!o.png.empty() && ownsOutputs())
        status = pictureStatus(writeSensitivityPicture(run, o.png, error), "--png", error);
    std::string report;
    if (o.json) {
        nlohmann::ordered_json j = sensitivityJson(o.layout, set, run);
        j["layout_read"] = layoutReadJson(read);
        report = jsonReport(std::move(j));
    } else {
        report = withReadLines(sensitivityText(o.layout, set, run), layoutReadText(read), 1);
    }
    return printReport(report) ? status : 1;
}

}  // namespace

void addSensitivityCommand(CLI::App& app, Command& run) {
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "sensitivity", "For every nail, the layout without it over the same balls: how far the pocket shares move.");
    cmd->add_option("--layout", o->layout, "Layout file (the game's format)")->required();
    // At least one ball, since the shares are divided by the number of balls.
    o->set.balls = cmd->add_option("--balls", o->balls, "Balls per layout (default 10000)")
                       ->check(wholeNumber(uint64_t{1}, UINT64_MAX / 2));
    o->set.seed = cmd->add_option("--seed", o->seed, "Seed of the balls' generators (default 1)");
    addLaunchOptions(cmd, o->set);
    cmd->add_option("--threads", o->threads, "Threads (default: allowed cores)")->check(wholeNumber(1, kMaxThreads));
    cmd->add_flag("--json", o->json, "Print the report as one JSON object");
    cmd->add_option("--png", o->png, "Write a 640 x 480 PNG of the board, each nail coloured by its effect");
    cmd->add_flag("--every-ball", o->everyBall,
                  "Fly every ball again for every nail, not only those that bounced off it (slow; the same figures)");
    // Parsing only stores the work; simMain runs it once the whole command line has been accepted.
    // The lambdas hold their own shared pointer to the options, which therefore outlive this
    // function.
    cmd->callback([o, &run] { run = [o] { return sensitivity(*o); }; });
}

}  // namespace pel
