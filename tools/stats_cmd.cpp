// The stats sub-command's options, the progress line, the pictures and the report: one layout,
// one layout by launch position (--by-phase), or two layouts over the same balls (--compare),
// sampled or exact, and the launches file.
#include <cstdio>
#include <memory>

#include "analysis/compare.h"
#include "analysis/launch.h"
#include "analysis/stats.h"
#include "core/atomic_file.h"
#include "tools/commands.h"
#include "tools/picture/diff_heatmap.h"
#include "tools/picture/heatmap.h"
#include "tools/picture/phase_chart.h"
#include "tools/report/compare_report.h"
#include "tools/report/launches_csv.h"
#include "tools/report/layout_read.h"
#include "tools/report/numfmt.h"
#include "tools/report/phase_report.h"
#include "tools/report/stats_report.h"

namespace pel {

namespace {

constexpr int kMaxPhaseBins = 150;  // one pixel of the sweep each

// Filled while the command line is parsed and read only when the command runs. An empty string or
// a byPhase of 0 leaves that output or mode off.
struct Options {
    std::string layout;
    uint64_t balls = 10000;
    std::string seed = "1";
    int threads = defaultThreads();
    bool json = false;
    std::string heatmap;
    std::string compare;
    int byPhase = 0;
    std::string plot;
    std::string launches;
    LaunchOptions set;
};

const char* unitOf(const LaunchSet& set) { return set.complete ? "launches" : "balls"; }

// Returns 0 or 1 so that callers can or it into their status; a failure here does not stop the
// report.
int writeLaunches(const std::string& path, const std::string& csv) {
    WriteResult w = replaceFile(path.c_str(), csv, "the launches");
    if (w.ok) return 0;
    std::fprintf(stderr, "pelmora-sim: --launches: %s\n", w.error.c_str());
    return 1;
}

// Runs after stats has checked the options and read layout A. Layout B is read before any ball
// flies, and a failure there returns 2, as it does for A.
int compareStats(const Options& o, const LaunchSet& set, const NailTable& a, const LayoutRead& readA) {
    CompareRequest req{};
    req.a = a;
    LayoutRead readB;
    if (!readLayoutOption(o.compare, req.b, "--compare", &readB)) return 2;
    req.threads = o.threads;
    req.heatmap = !o.heatmap.empty();
    // Only a pointer is passed, so the set has to stay in place until runCompare has returned.
    req.launches = &set;
    // Per-launch outcomes are asked for only when the launches file needs them.
    req.keepOutcomes = !o.launches.empty();
    req.ranks = &programRanks();

    Progress line = terminalProgress(set.size(), unitOf(set));
    StageProgress progress;
    // Without a terminal, progress stays an empty function. unit is captured by value, which is
    // enough since it points at a string literal.
    if (line.terminal) {
        const char* unit = unitOf(set);
        progress = [unit](int stage, uint64_t done, uint64_t total, double seconds) {
            showProgressLine(done, total, unit, seconds, stage == 0 ? "layout A" : "layout B");
        };
    }
    CompareRun run = runCompare(req, progress);
    endProgress(line);

    // Written by rank 0 alone, once every rank's flights are in.
    int status = 0;
    if (req.heatmap && ownsOutputs()) {
        std::string error;
        status =
            pictureStatus(writeDiffHeatmap(run.a.heat, run.b.heat, req.a, req.b, o.heatmap, error), "--heatmap", error);
    }
    if (!o.launches.empty()) {
        // The indices are built on every rank that gets here; ownsOutputs gates only the writing.
        // B's outcomes go to launchesCsv by pointer, where stats, with one layout, passes nullptr.
        const std::vector<uint64_t> index = launchIndices(set);
        if (ownsOutputs())
            status |= writeLaunches(o.launches, launchesCsv(set, run.launched, run.outcomesA, &run.outcomesB, &index));
    }
    std::string report;
    if (o.json) {
        nlohmann::ordered_json j = compareJson(o.layout, o.compare, set, run);
        j["layout_read"] = layoutReadJson(readA);
        j["layout_b_read"] = layoutReadJson(readB);
        report = jsonReport(std::move(j));
    } else {
        report = withReadLines(compareText(o.layout, o.compare, set, run),
                               layoutReadText(readA, "read A") + layoutReadText(readB, "read B"), 2);
    }
    // A report that cannot be printed gives 1 whatever the files did; otherwise a failed picture
    // or launches file shows in the status.
    return printReport(report) ? status : 1;
}

// Returns 2 when the launch options or a layout cannot be read and 1 when an output fails. The
// option checks come first, so a mistake is reported before a long run and not after it.
int stats(const Options& o) {
    // Declared here because the pointer returned may refer to it, and the set is used through that
    // pointer until this function ends.
    LaunchSet storage{};
    const LaunchSet* chosen = readLaunchOptions(o.set, o.balls, o.seed, storage);
    if (chosen == nullptr) return 2;
    const LaunchSet& set = *chosen;
    if (!o.plot.empty() && o.byPhase == 0) return usageError("--plot: needs --by-phase K (the bins it draws)");
    if (!o.compare.empty() && o.byPhase > 0) {
        return usageError("--by-phase: cannot be combined with --compare (compare first, then look at each layout)");
    }
    std::string why;
    // Tested before the flights, so that a bad path does not cost the whole run.
    if (!o.launches.empty() && !outWritable(o.launches, why)) return unwritable("--launches", o.launches, why);
    StatsRequest req{};
    LayoutRead read;
    if (!readLayoutOption(o.layout, req.layout, "--layout", &read)) return 2;
    // Branches only after layout A is read, so that both ways share the option checks and that
    // reading.
    if (!o.compare.empty()) return compareStats(o, set, req.layout, read);
    req.threads = o.threads;
    req.heatmap = !o.heatmap.empty();
    // 0 leaves the bins off; --by-phase itself accepts only 1 to 150.
    req.phaseBins = o.byPhase;
    req.launches = &set;
    req.keepOutcomes = !o.launches.empty();
    req.ranks = &programRanks();

    Progress progress = terminalProgress(set.size(), unitOf(set));
    StatsRun run = runStats(req, progress.show);
    endProgress(progress);

    // Written by rank 0 alone, once every rank's flights are in.
    int status = 0;
    std::string error;
    const bool writes = ownsOutputs();
    // Or-ed in, so a later success cannot hide an earlier failure, and each output is still tried
    // after another has failed.
    if (req.heatmap && writes)
        status |= pictureStatus(writeHeatmap(run.tally.heat, req.layout, o.heatmap, error), "--heatmap", error);
    if (!o.plot.empty() && writes)
        status |= pictureStatus(writePhasePlot(run, set.seed, o.plot, error), "--plot", error);
    if (!o.launches.empty()) {
        const std::vector<uint64_t> index = launchIndices(set);
        if (writes) status |= writeLaunches(o.launches, launchesCsv(set, run.launched, run.outcomes, nullptr, &index));
    }
    std::string report;
    if (o.json) {
        nlohmann::ordered_json j = statsJson(o.layout, set, run);
        if (o.byPhase > 0) j["by_phase"] = phaseJson(run);
        j["layout_read"] = layoutReadJson(read);
        report = jsonReport(std::move(j));
    } else {
        report = withReadLines(statsText(o.layout, set, run), layoutReadText(read), 1);
        if (o.byPhase > 0) report += "\n" + phaseText(run);
    }
    return printReport(report) ? status : 1;
}

}  // namespace

// Parsing fills o and, through the callback, stores a function in run; the flights start when that
// function is called. Both lambdas hold a copy of the shared pointer, so the options outlive this
// function. run is captured by reference and must still exist when the command line is parsed.
void addStatsCommand(CLI::App& app, Command& run) {
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand("stats", "Measure a layout over many balls launched as a player would.");
    cmd->add_option("--layout", o->layout, "Layout file (the game's format)")->required();
    // The handles of --balls and --seed are kept in o->set, which readLaunchOptions later receives
    // together with the two values.
    o->set.balls = cmd->add_option("--balls", o->balls, "Balls to launch (default 10000)")
                       ->check(wholeNumber(uint64_t{1}, UINT64_MAX / 2));
    o->set.seed = cmd->add_option("--seed", o->seed, "Seed of the balls' generators (default 1)");
    addLaunchOptions(cmd, o->set);
    cmd->add_option("--threads", o->threads, "Threads (default: allowed cores)")->check(wholeNumber(1, kMaxThreads));
    cmd->add_flag("--json", o->json, "Print the report as one JSON object");
    cmd->add_option("--heatmap", o->heatmap,
                    "Write a 640 x 480 PNG of where the balls went (with --compare: how that changed, B - A)");
    cmd->add_option("--compare", o->compare,
                    "Second layout B, flown over the same balls: per pocket the difference B - A with a paired "
                    "95% interval, * where it excludes zero");
    // The ends of the sweep in the help text come from launchLine(), so the text follows a change
    // there.
    cmd->add_option("--by-phase", o->byPhase,
                    "Also split the balls into K equal bins of the shooter's x at launch (" +
                        fmtDouble(launchLine().left) + " to " + fmtDouble(launchLine().right) +
                        ") and give each bin's pocket shares")
        ->check(wholeNumber(1, kMaxPhaseBins));
    cmd->add_option("--plot", o->plot, "With --by-phase: write a PNG chart of the bins' shares (stacked bars)");
    cmd->add_option("--launches", o->launches,
                    "Write a CSV file with one line per launch flown: x,vx,vy,weight,frames,stuck,v0..v5 (with "
                    "--compare: B's frames_b,stuck_b,b0..b5 after them), then launch (the ball's number; exact: the "
                    "launch's index in the whole period's set, with --phases too) and pocket (the lowest pocket "
                    "visited, -1 for none; with --compare pocket_b after it)");
    cmd->callback([o, &run] { run = [o] { return stats(*o); }; });
}

}  // namespace pel
