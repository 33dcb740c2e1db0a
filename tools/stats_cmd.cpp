// The stats sub-command's options, the progress line, the picture and the report.
#include <unistd.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "tools/commands.h"
#include "tools/heatmap.h"
#include "tools/stats.h"

namespace pel {

namespace {

constexpr int kMaxThreads = 1024;

int defaultThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, kMaxThreads));
}

// One line on the terminal, rewritten in place: balls done, rate, time left.
void showProgress(uint64_t done, uint64_t total, double seconds) {
    double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    int left = rate > 0.0 ? static_cast<int>(std::lround(static_cast<double>(total - done) / rate)) : 0;
    int width = 30;
    int filled = total == 0 ? width : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * width);
    char bar[64];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    std::fprintf(stderr, "\r[%s] %" PRIu64 "/%" PRIu64 " balls  %.0f balls/s  %d:%02d left\033[K", bar, done, total,
                 rate, left / 60, left % 60);
    std::fflush(stderr);
}

struct Options {
    std::string layout;
    uint64_t balls = 10000;
    std::string seed = "1";
    int threads = defaultThreads();
    bool json = false;
    std::string heatmap;
};

// The whole text as a decimal number that fits 64 bits: no sign, nothing after it.
bool parseSeed(const std::string& text, uint64_t& seed) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, seed);
    return !text.empty() && ec == std::errc() && p == end;
}

int stats(const Options& o) {
    StatsRequest req{};
    if (!parseSeed(o.seed, req.seed)) {
        return usageError("--seed: expected a whole number from 0 to 18446744073709551615, got '" + o.seed + "'");
    }
    if (!readLayoutOption(o.layout, req.layout)) return 2;
    req.balls = o.balls;
    req.threads = o.threads;
    req.heatmap = !o.heatmap.empty();

    StatsProgress progress;
    bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (terminal) progress = [&](uint64_t done, double seconds) { showProgress(done, o.balls, seconds); };
    StatsRun run = runStats(req, progress);
    if (terminal) std::fprintf(stderr, "\r\033[K");

    int status = 0;
    std::string error;
    if (req.heatmap && !writeHeatmap(run.heat, req.layout, o.heatmap, error)) {
        std::fprintf(stderr, "pelmora-sim: --heatmap: %s\n", error.c_str());
        status = 1;
    }
    if (o.json) {
        std::printf("%s\n", statsJson(o.layout, req.seed, run).dump().c_str());
    } else {
        std::fputs(statsText(o.layout, req.seed, run).c_str(), stdout);
    }
    if (std::fflush(stdout) != 0) status = 1;
    return status;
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
    cmd->add_option("--heatmap", o->heatmap, "Write a 640 x 480 PNG of where the balls went");
    cmd->callback([o, &run] { run = [o] { return stats(*o); }; });
}

}  // namespace pel
