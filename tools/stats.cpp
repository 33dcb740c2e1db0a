// The stats engine: balls handed out to threads in small blocks, each ball flown from its own
// generator, the results summed as integers so that the split over threads cannot show.
#include "tools/stats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/numfmt.h"

namespace pel {

namespace {

constexpr uint64_t kBlock = 64;             // balls a thread takes at a time
constexpr double kZ95 = 1.959963984540054;  // the normal quantile of 0.975
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

}  // namespace

Rng launchStatsBall(Game& game, const NailTable& layout, uint64_t seed, uint64_t index) {
    startWithoutKit(game, layout);
    Rng rng = Rng::forBall(seed, index);
    // The frame before the launch sweeps the shooter to a phase drawn over one whole period.
    game.shooter.phase = kShooterStartPhase + rng.random(game.shooter.period - 1);
    simulateFrame(game, rng, 0);
    game.keys.count[kKeySpace] = 1;
    simulateFrame(game, rng, 0);
    game.keys.count[kKeySpace] = 0;
    return rng;
}

BallOutcome flyBall(Game& game, const NailTable& layout, uint64_t seed, uint64_t index) {
    Rng rng = launchStatsBall(game, layout, seed, index);
    BallOutcome out{};
    while (game.ball.active == 1 && out.frames < kStuckFrames) {
        simulateFrame(game, rng, 0);
        ++out.frames;
    }
    out.stuck = game.ball.active == 1;
    // A visit still open at the removal ends there, as the next settling would have ended it.
    for (int i = 0; i < kPocketCount; ++i) {
        const Pocket& p = game.pockets.pocket[i];
        out.visits[i] = p.total + (p.hits >= 1 ? 1 : 0);
    }
    return out;
}

void addBall(StatsTotals& t, const BallOutcome& b) {
    ++t.balls;
    bool visited = false;
    for (int i = 0; i < kPocketCount; ++i) {
        uint64_t v = static_cast<uint64_t>(b.visits[i]);
        t.visits[i] += v;
        t.visitSquares[i] += v * v;
        visited = visited || v > 0;
    }
    if (!visited) ++t.noPocket;
    if (b.stuck) ++t.stuck;
    t.frameSum += static_cast<uint64_t>(b.frames);
    t.frameMax = std::max(t.frameMax, b.frames);
}

void addTotals(StatsTotals& into, const StatsTotals& from) {
    into.balls += from.balls;
    for (int i = 0; i < kPocketCount; ++i) {
        into.visits[i] += from.visits[i];
        into.visitSquares[i] += from.visitSquares[i];
    }
    into.noPocket += from.noPocket;
    into.stuck += from.stuck;
    into.frameSum += from.frameSum;
    into.frameMax = std::max(into.frameMax, from.frameMax);
}

namespace {

struct Worker {
    StatsTotals totals{};
    std::vector<uint64_t> heat;
};

void work(const StatsRequest& req, std::atomic<uint64_t>& nextBlock, std::atomic<uint64_t>& done, Worker& w) {
    auto game = std::make_unique<Game>();
    if (req.heatmap) {
        w.heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
        recordSubstepPositions(w.heat.data());
    }
    for (;;) {
        uint64_t first = nextBlock.fetch_add(1) * kBlock;
        if (first >= req.balls) break;
        uint64_t last = std::min(req.balls, first + kBlock);
        for (uint64_t i = first; i < last; ++i) addBall(w.totals, flyBall(*game, req.layout, req.seed, i));
        done.fetch_add(last - first);
    }
    recordSubstepPositions(nullptr);
}

}  // namespace

StatsRun runStats(const StatsRequest& req, const StatsProgress& progress) {
    StatsRun run{};
    uint64_t blocks = (req.balls + kBlock - 1) / kBlock;
    run.threads = static_cast<int>(std::clamp<uint64_t>(blocks, 1, static_cast<uint64_t>(std::max(1, req.threads))));
    std::vector<Worker> workers(static_cast<size_t>(run.threads));
    std::atomic<uint64_t> nextBlock{0};
    std::atomic<uint64_t> done{0};
    std::atomic<int> running{run.threads};
    std::mutex m;
    std::condition_variable finished;

    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::vector<std::thread> threads;
    threads.reserve(workers.size());
    for (Worker& w : workers) {
        threads.emplace_back([&, wp = &w] {
            work(req, nextBlock, done, *wp);
            std::lock_guard<std::mutex> lock(m);
            --running;
            finished.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(m);
        while (!finished.wait_for(lock, kProgressEvery, [&] { return running == 0; })) {
            if (progress) progress(done.load(), elapsed());
        }
    }
    for (std::thread& t : threads) t.join();
    run.seconds = elapsed();

    // Integer sums: the order in which the threads' parts are added changes nothing.
    for (const Worker& w : workers) {
        addTotals(run.totals, w.totals);
        if (!req.heatmap) continue;
        if (run.heat.empty()) run.heat.assign(w.heat.size(), 0);
        for (size_t i = 0; i < w.heat.size(); ++i) run.heat[i] += w.heat[i];
    }
    return run;
}

Interval shareInterval(uint64_t count, uint64_t squares, uint64_t balls) {
    double n = static_cast<double>(balls);
    double share = static_cast<double>(count) / n;
    if (squares == count) {
        // Every ball made 0 or 1 visits: a proportion.
        double z2 = kZ95 * kZ95;
        double denom = 1.0 + z2 / n;
        double centre = (share + z2 / (2.0 * n)) / denom;
        double half = kZ95 / denom * std::sqrt(share * (1.0 - share) / n + z2 / (4.0 * n * n));
        return {std::max(0.0, centre - half), std::min(1.0, centre + half), "wilson"};
    }
    double variance = balls > 1 ? (static_cast<double>(squares) - static_cast<double>(count) * share) / (n - 1.0) : 0.0;
    double half = kZ95 * std::sqrt(std::max(0.0, variance) / n);
    return {std::max(0.0, share - half), share + half, "normal"};
}

namespace {

double meanFrames(const StatsTotals& t) {
    return t.balls == 0 ? 0.0 : static_cast<double>(t.frameSum) / static_cast<double>(t.balls);
}

double ballsPerSecond(const StatsRun& run) {
    return run.seconds > 0.0 ? static_cast<double>(run.totals.balls) / run.seconds : 0.0;
}

}  // namespace

std::string statsText(const std::string& layoutPath, uint64_t seed, const StatsRun& run) {
    const StatsTotals& t = run.totals;
    auto pad = [](std::string s, size_t width) {
        if (s.size() < width) s.append(width - s.size(), ' ');
        return s;
    };
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout     " + layoutPath);
    line("balls      " + std::to_string(t.balls) + "   seed " + std::to_string(seed) + "   threads " +
         std::to_string(run.threads));
    line("");
    line("pocket  count     share                  95% interval");
    bool normal = false;
    for (int i = 0; i < kPocketCount; ++i) {
        Interval ci = shareInterval(t.visits[i], t.visitSquares[i], t.balls);
        normal = normal || std::string(ci.method) == "normal";
        double share = static_cast<double>(t.visits[i]) / static_cast<double>(t.balls);
        line(pad(std::to_string(i), 8) + pad(std::to_string(t.visits[i]), 10) + pad(fmtDouble(share), 23) + "[" +
             fmtDouble(ci.low) + ", " + fmtDouble(ci.high) + "]  " + ci.method);
    }
    line(normal ? "wilson: Wilson score interval of a proportion; normal: some ball visited that pocket more than"
                  " once, so its share is a mean of visits per ball, with the normal interval of a mean"
                : "wilson: Wilson score interval of a proportion (no ball visited a pocket twice)");
    line("");
    line("no_pocket  " + std::to_string(t.noPocket));
    line("stuck      " + std::to_string(t.stuck));
    line("frames     mean " + fmtDouble(meanFrames(t)) + "   max " + std::to_string(t.frameMax));
    line("seconds    " + fmtDouble(run.seconds));
    line("balls/s    " + fmtDouble(ballsPerSecond(run)));
    return out;
}

nlohmann::ordered_json statsJson(const std::string& layoutPath, uint64_t seed, const StatsRun& run) {
    using J = nlohmann::ordered_json;
    const StatsTotals& t = run.totals;
    J pockets = J::array();
    for (int i = 0; i < kPocketCount; ++i) {
        Interval ci = shareInterval(t.visits[i], t.visitSquares[i], t.balls);
        pockets.push_back(J{{"count", t.visits[i]},
                            {"share", static_cast<double>(t.visits[i]) / static_cast<double>(t.balls)},
                            {"ci95", J::array({ci.low, ci.high})},
                            {"interval", ci.method}});
    }
    return J{
        {"layout", layoutPath},   {"balls", t.balls},
        {"seed", seed},           {"threads", run.threads},
        {"pockets", pockets},     {"no_pocket", t.noPocket},
        {"stuck", t.stuck},       {"frames", J{{"mean", meanFrames(t)}, {"max", t.frameMax}}},
        {"seconds", run.seconds}, {"balls_per_second", ballsPerSecond(run)},
    };
}

}  // namespace pel
