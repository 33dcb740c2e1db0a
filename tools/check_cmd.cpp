// The check sub-command: exit 0 when nothing is found, 1 when something is reported (or the
// report cannot be written), 2 for unusable input.
#include <cstdio>
#include <memory>

#include "analysis/check.h"
#include "board/layout_file.h"
#include "tools/commands.h"
#include "tools/report/check_report.h"
#include "tools/report/layout_read.h"

namespace pel {

namespace {

// Registers the check sub-command and carries it out. Parsing writes the arguments into a shared
// Options and stores a closure in run; calling that closure validates the launches, loads the
// layout, runs the check and prints the report as text or JSON. The value check returns is the
// exit status.
struct Options {
    std::string layout;
    uint64_t balls = kCheckBalls;
    std::string seed = "1";
    int threads = defaultThreads();
    int64_t frames = kCheckFrames;
    bool json = false;
    LaunchOptions set;
};

int check(const Options& o) {
    CheckRequest req{};
    // storage lives here because the chosen set may point into it, and req.launches holds that
    // pointer until runCheck is done.
    LaunchSet storage{};
    const LaunchSet* chosen = readLaunchOptions(o.set, o.balls, o.seed, storage);
    if (chosen == nullptr) return 2;
    const LaunchSet& set = *chosen;
    req.seed = set.seed;
    if (set.complete) req.launches = &set;
    // As read: the culling would hide the slots that check is meant to find.
    std::string why;
    // The layout is read only after the launch options pass, so with both bad, the launch options
    // are what ends the command.
    if (!loadSharedNails(o.layout, req.raw, why, &req.read))
        return usageError("--layout: cannot read '" + o.layout + "': " + why);
    req.balls = o.balls;
    req.threads = o.threads;
    req.frameCap = o.frames;
    req.ranks = &programRanks();

    Progress progress = terminalProgress(set.size(), set.complete ? "launches" : "balls");
    CheckReport report = runCheck(req, progress.show);
    // The progress display is ended before the report is printed, so the two do not mix on a
    // terminal.
    endProgress(progress);
    std::string text;
    if (o.json) {
        nlohmann::ordered_json j = checkJson(o.layout, report);
        j["layout_read"] = layoutReadJson(req.read);
        text = jsonReport(std::move(j));
    } else {
        text = withReadLines(checkText(o.layout, report), layoutReadText(req.read), 1);
    }
    // Status 1 covers both a failed write and a report with findings; the status alone does not
    // tell them apart.
    if (!printReport(text)) return 1;
    return report.findings.empty() ? 0 : 1;
}

}  // namespace

void addCheckCommand(CLI::App& app, Command& run) {
    // Shared because the options outlive this function: the parser writes into them later, and the
    // callback's closure holds its own reference.
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand(
        "check",
        "Report what a designer should know about a layout: odd slots, nails off the board, duplicates, "
        "nails too close to pass between, balls that get stuck. Exit 0: nothing found; 1: something "
        "reported; 2: bad input.");
    cmd->add_option("--layout", o->layout, "Layout file (the game's format), looked at as read")->required();
    o->set.balls = cmd->add_option("--balls", o->balls, "Balls launched to look for stuck ones (default 2000; 0: none)")
                       ->check(wholeNumber(uint64_t{0}, UINT64_MAX / 2));
    o->set.seed = cmd->add_option("--seed", o->seed, "Seed of the balls' generators (default 1)");
    addLaunchOptions(cmd, o->set);
    cmd->add_option("--threads", o->threads, "Threads (default: allowed cores)")->check(wholeNumber(1, kMaxThreads));
    cmd->add_option("--frames", o->frames, "A ball still in flight after this many frames is stuck (default 10000)")
        ->check(wholeNumber(int64_t{1}, kStuckFrames));
    cmd->add_flag("--json", o->json, "Print the report as one JSON object");
    // Parsing only stores the work. run is captured by reference, so the caller's Command must
    // still exist when the arguments are parsed.
    cmd->callback([o, &run] { run = [o] { return check(*o); }; });
}

}  // namespace pel
