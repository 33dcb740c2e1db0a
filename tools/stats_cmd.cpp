// The stats sub-command's options, the progress line, the pictures and the report: one layout,
// one layout by launch position (--by-phase), or two layouts over the same balls (--compare).
#include <cstdio>
#include <memory>

#include "analysis/compare.h"
#include "analysis/launch.h"
#include "analysis/stats.h"
#include "tools/commands.h"
#include "tools/picture/diff_heatmap.h"
#include "tools/picture/heatmap.h"
#include "tools/picture/phase_chart.h"
#include "tools/report/compare_report.h"
#include "tools/report/numfmt.h"
#include "tools/report/phase_report.h"
#include "tools/report/stats_report.h"

namespace pel {

namespace {

constexpr int kMaxPhaseBins = 150;  // one pixel of the sweep each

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
};

int compareStats(const Options& o, uint64_t seed, const NailTable& a) {
    CompareRequest req{};
    req.a = a;
    if (!readLayoutOption(o.compare, req.b, "--compare")) return 2;
    req.balls = o.balls;
    req.seed = seed;
    req.threads = o.threads;
    req.heatmap = !o.heatmap.empty();

    Progress progress = terminalProgress(o.balls, "balls");
    CompareRun run = runCompare(req, progress.show);
    endProgress(progress);

    int status = 0;
    if (req.heatmap) {
        std::string error;
        status =
            pictureStatus(writeDiffHeatmap(run.a.heat, run.b.heat, req.a, req.b, o.heatmap, error), "--heatmap", error);
    }
    std::string report = o.json ? compareJson(o.layout, o.compare, seed, run).dump() + "\n"
                                : compareText(o.layout, o.compare, seed, run);
    return printReport(report) ? status : 1;
}

int stats(const Options& o) {
    uint64_t seed = 0;
    if (!readSeedOption(o.seed, seed)) return 2;
    if (!o.plot.empty() && o.byPhase == 0) return usageError("--plot: needs --by-phase K (the bins it draws)");
    if (!o.compare.empty() && o.byPhase > 0) {
        return usageError("--by-phase: cannot be combined with --compare (compare first, then look at each layout)");
    }
    StatsRequest req{};
    if (!readLayoutOption(o.layout, req.layout)) return 2;
    if (!o.compare.empty()) return compareStats(o, seed, req.layout);
    req.balls = o.balls;
    req.seed = seed;
    req.threads = o.threads;
    req.heatmap = !o.heatmap.empty();
    req.phaseBins = o.byPhase;

    Progress progress = terminalProgress(o.balls, "balls");
    StatsRun run = runStats(req, progress.show);
    endProgress(progress);

    int status = 0;
    std::string error;
    if (req.heatmap)
        status |= pictureStatus(writeHeatmap(run.tally.heat, req.layout, o.heatmap, error), "--heatmap", error);
    if (!o.plot.empty()) status |= pictureStatus(writePhasePlot(run, seed, o.plot, error), "--plot", error);
    std::string report;
    if (o.json) {
        nlohmann::ordered_json j = statsJson(o.layout, seed, run);
        if (o.byPhase > 0) j["by_phase"] = phaseJson(run);
        report = j.dump() + "\n";
    } else {
        report = statsText(o.layout, seed, run);
        if (o.byPhase > 0) report += "\n" + phaseText(run);
    }
    return printReport(report) ? status : 1;
}

}  // namespace

void addStatsCommand(CLI::App& app, Command& run) {
    auto o = std::make_shared<Options>();
    CLI::App* cmd = app.add_subcommand("stats", "Measure a layout over many balls launched as a player would.");
    cmd->add_option("--layout", o->layout, "Layout file (the game's format)")->required();
    cmd->add_option("--balls", o->balls, "Balls to launch (default 10000)")
        ->check(CLI::Range(uint64_t{1}, UINT64_MAX / 2));
    cmd->add_option("--seed", o->seed, "Seed of the balls' generators (default 1)");
    cmd->add_option("--threads", o->threads, "Threads (default: all cores)")->check(CLI::Range(1, kMaxThreads));
    cmd->add_flag("--json", o->json, "Print the report as one JSON object");
    cmd->add_option("--heatmap", o->heatmap,
                    "Write a 640 x 480 PNG of where the balls went (with --compare: how that changed, B - A)");
    cmd->add_option("--compare", o->compare,
                    "Second layout B, flown over the same balls: per pocket the difference B - A with a paired "
                    "95% interval, * where it excludes zero");
    cmd->add_option("--by-phase", o->byPhase,
                    "Also split the balls into K equal bins of the shooter's x at launch (" +
                        fmtDouble(launchLine().left) + " to " + fmtDouble(launchLine().right) +
                        ") and give each bin's pocket shares")
        ->check(CLI::Range(1, kMaxPhaseBins));
    cmd->add_option("--plot", o->plot, "With --by-phase: write a PNG chart of the bins' shares (stacked bars)");
    cmd->callback([o, &run] { run = [o] { return stats(*o); }; });
}

}  // namespace pel
