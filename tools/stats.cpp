// The stats engine: balls handed out to threads in small blocks, each ball flown from its own
// generator, the results summed as integers so that the split over threads cannot show. The same
// block runner carries the designer's tools (compare, sensitivity, check), and the paired
// difference and the sweep's bins live here beside the share interval.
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

// Each block costs one step of a shared counter, and small blocks keep threads from idling long at
// the end. 10000 balls make 157 blocks, the last holding 16. The results do not depend on this
// size, since each ball is seeded by its own index.
constexpr uint64_t kBlock = 64;             // balls a thread takes at a time
constexpr double kZ95 = 1.959963984540054;  // the normal quantile of 0.975
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

}  // namespace

// The phase is the first draw from the ball's generator, which both frames then share before it is
// returned, so an extra draw here would shift the ones after it.
Rng launchStatsBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index) {
    startWithoutKit(game, layout);
    Rng rng = Rng::forBall(seed, index);
    // The frame before the launch sweeps the shooter to a phase drawn over one whole period.
    game.shooter.phase = kShooterStartPhase + rng.random(game.shooter.period - 1);
    simulateFrame(game, step, rng, 0);
    game.keys.count[kKeySpace] = 1;
    simulateFrame(game, step, rng, 0);
    game.keys.count[kKeySpace] = 0;
    return rng;
}

BallOutcome flyBall(Game& game, StepContext& step, const NailTable& layout, uint64_t seed, uint64_t index,
                    int64_t frameCap) {
    Rng rng = launchStatsBall(game, step, layout, seed, index);
    BallOutcome out{};
    out.launchX = game.ball.x;
    out.launchVx = game.ball.vx;
    out.launchVy = game.ball.vy;
    while (game.ball.active == 1 && out.frames < frameCap) {
        simulateFrame(game, step, rng, 0);
        ++out.frames;
    }
    // Tested after the loop, so a ball removed in exactly frame frameCap is not stuck, although
    // frames equals the cap.
    out.stuck = game.ball.active == 1;
    out.endX = game.ball.x;
    out.endY = game.ball.y;
    // A visit still open at the removal ends there, as the next settling would have ended it.
    for (int i = 0; i < kPocketCount; ++i) {
        const Pocket& p = game.pockets.pocket[i];
        // A pocket with total 1 and hits 3 gives 2 visits: the finished one and the open one,
        // however many hits the open one has.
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
        // Squared per ball, before summing: a ball with 2 visits adds 2 to visits and 4 to
        // visitSquares. shareInterval relies on this to tell whether some ball visited twice.
        t.visitSquares[i] += v * v;
        visited = visited || v > 0;
    }
    if (!visited) ++t.noPocket;
    if (b.stuck) ++t.stuck;
    t.frameSum += static_cast<uint64_t>(b.frames);
    t.frameMax = std::max(t.frameMax, b.frames);
}

// A new field of StatsTotals has to be merged here as well as counted in addBall, or the workers'
// parts of it are lost.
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

// With 15 bins each covers 10 units of x: a launch from 300 gives 5.5 and so bin 5. The right
// edge, 395, gives 15 and is put in the last bin, 14.
int phaseBin(double launchX, int bins) {
    double at = (launchX - kSweepLeft) / (kSweepRight - kSweepLeft) * bins;
    // Written as a negation so that NaN also lands in bin 0, as does anything left of the sweep,
    // before the cast to int.
    if (!(at > 0.0)) return 0;
    return at >= bins ? bins - 1 : static_cast<int>(at);
}

int allCores() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, 1024));
}

BlockRun runBlocks(const BlockWork& work, const StatsProgress& progress) {
    BlockRun out{};
    uint64_t block = std::max<uint64_t>(1, work.block);
    // Rounded up so that a short last block counts: 130 items in blocks of 64 make 3 blocks, the
    // last with 2 items.
    uint64_t blocks = (work.items + block - 1) / block;
    // No more threads than blocks, but one even for zero items, so start and stop still run once.
    // With 3 blocks and 8 threads asked for, 3 run.
    out.threads = static_cast<int>(std::clamp<uint64_t>(blocks, 1, static_cast<uint64_t>(std::max(1, work.threads))));
    std::atomic<uint64_t> nextBlock{0};
    std::atomic<uint64_t> done{0};
    // Set to the full count before the first thread starts; counting up as they start could let an
    // early finisher bring it to 0 too soon.
    std::atomic<int> running{out.threads};
    std::mutex m;
    std::condition_variable finished;

    auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(out.threads));
    for (int t = 0; t < out.threads; ++t) {
        // t is copied because the loop variable moves on; the rest is captured by reference and
        // must live until the joins below.
        threads.emplace_back([&, t] {
            if (work.start) work.start(t);
            for (;;) {
                // fetch_add hands each block number to one thread only. A worker leaves when its
                // number lies past the end.
                uint64_t first = nextBlock.fetch_add(1) * block;
                if (first >= work.items) break;
                uint64_t last = std::min(work.items, first + block);
                done.fetch_add(work.run(t, first, last));
            }
            if (work.stop) work.stop(t);
            // Decremented under the mutex so that the waiting thread cannot test running, miss the
            // notification and then sleep. This worker's stop has returned by then.
            std::lock_guard<std::mutex> lock(m);
            --running;
            finished.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(m);
        // Wakes every 200 ms to report, or at once when the last worker finishes. progress runs
        // with the mutex held, so a finishing worker waits until it returns.
        while (!finished.wait_for(lock, kProgressEvery, [&] { return running == 0; })) {
            if (progress) progress(done.load(), elapsed());
        }
    }
    // Besides ending the threads, the join makes all they wrote visible to the caller, which can
    // then merge it without locks.
    for (std::thread& t : threads) t.join();
    out.seconds = elapsed();
    return out;
}

namespace {

// What one thread owns during a run. No other thread touches it until runBlocks has returned, so
// nothing here is atomic or locked.
struct Worker {
    std::unique_ptr<Game> game;
    std::unique_ptr<StepContext> step;
    StatsTotals totals{};
    std::vector<uint64_t> heat;
    std::vector<StatsTotals> phases;
    std::vector<StuckBall> stuck;
};

}  // namespace

StatsRun runStats(const StatsRequest& req, const StatsProgress& progress) {
    StatsRun run{};
    // Sized by the threads asked for; runBlocks may start fewer, and the spare workers then keep
    // zero totals and empty vectors, which the merge below adds without effect.
    std::vector<Worker> workers(static_cast<size_t>(std::max(1, req.threads)));
    BlockWork work{};
    work.items = req.balls;
    work.block = kBlock;
    work.threads = req.threads;
    work.start = [&](int t) {
        Worker& w = workers[static_cast<size_t>(t)];
        w.game = std::make_unique<Game>();
        w.step = std::make_unique<StepContext>();
        w.phases.assign(static_cast<size_t>(std::max(0, req.phaseBins)), StatsTotals{});
        if (req.heatmap) {
            w.heat.assign(static_cast<size_t>(kBoardWidth) * kBoardHeight, 0);
            // The step context keeps a bare pointer into w.heat, so that vector must not be
            // resized while balls fly.
            w.step->heat = w.heat.data();
        }
    };
    work.run = [&](int t, uint64_t first, uint64_t last) {
        Worker& w = workers[static_cast<size_t>(t)];
        for (uint64_t i = first; i < last; ++i) {
            BallOutcome b = flyBall(*w.game, *w.step, req.layout, req.seed, i, req.frameCap);
            addBall(w.totals, b);
            if (req.phaseBins > 0) addBall(w.phases[static_cast<size_t>(phaseBin(b.launchX, req.phaseBins))], b);
            if (b.stuck) w.stuck.push_back(StuckBall{i, b.launchX, b.launchVx, b.launchVy, b.endX, b.endY});
        }
        return last - first;
    };
    BlockRun ran = runBlocks(work, progress);
    run.threads = ran.threads;
    run.seconds = ran.seconds;

    // Integer sums: the order in which the threads' parts are added changes nothing.
    run.phases.assign(static_cast<size_t>(std::max(0, req.phaseBins)), StatsTotals{});
    for (const Worker& w : workers) {
        addTotals(run.totals, w.totals);
        for (size_t b = 0; b < w.phases.size(); ++b) addTotals(run.phases[b], w.phases[b]);
        run.stuckBalls.insert(run.stuckBalls.end(), w.stuck.begin(), w.stuck.end());
        if (!req.heatmap || w.heat.empty()) continue;
        if (run.heat.empty()) run.heat.assign(w.heat.size(), 0);
        for (size_t i = 0; i < w.heat.size(); ++i) run.heat[i] += w.heat[i];
    }
    // Which worker flew which block varies from run to run; sorting by the unique ball index gives
    // one fixed order.
    std::sort(run.stuckBalls.begin(), run.stuckBalls.end(),
              [](const StuckBall& a, const StuckBall& b) { return a.index < b.index; });
    return run;
}

void addPaired(PairedSum& into, int64_t d) {
    into.sum += d;
    into.squares += static_cast<uint64_t>(d * d);
}

void addPaired(PairedSum& into, const PairedSum& from) {
    into.sum += from.sum;
    into.squares += from.squares;
}

// Four balls with d = 1, 1, 0, 0 have sum 2 and squares 2: the mean is 0.5, the variance (2 - 2 *
// 0.5) / 3 = 0.333 and half about 0.566. The interval, about [-0.066, 1.066], contains zero, so
// the difference is not significant.
Difference pairedDifference(const PairedSum& s, uint64_t balls) {
    if (balls == 0) return {0.0, 0.0, 0.0, false};
    double n = static_cast<double>(balls);
    double mean = static_cast<double>(s.sum) / n;
    double variance =
        balls > 1 ? (static_cast<double>(s.squares) - static_cast<double>(s.sum) * mean) / (n - 1.0) : 0.0;
    // Rounding can leave a variance just below zero, which would make the root NaN.
    double half = kZ95 * std::sqrt(std::max(0.0, variance) / n);
    Difference d{mean, mean - half, mean + half, false};
    d.significant = d.low > 0.0 || d.high < 0.0;
    return d;
}

Interval shareInterval(uint64_t count, uint64_t squares, uint64_t balls) {
    double n = static_cast<double>(balls);
    double share = static_cast<double>(count) / n;
    // v * v equals v only for 0 and 1 and is larger from 2 on, so the two sums agree only when no
    // ball made 2 or more visits.
    if (squares == count) {
        // Every ball made 0 or 1 visits: a proportion.
        double z2 = kZ95 * kZ95;
        double denom = 1.0 + z2 / n;
        double centre = (share + z2 / (2.0 * n)) / denom;
        // This keeps a width even at the ends: 0 of 100 balls gives about [0, 0.037], where the
        // normal interval would shrink to a point.
        double half = kZ95 / denom * std::sqrt(share * (1.0 - share) / n + z2 / (4.0 * n * n));
        return {std::max(0.0, centre - half), std::min(1.0, centre + half), "wilson"};
    }
    double variance = balls > 1 ? (static_cast<double>(squares) - static_cast<double>(count) * share) / (n - 1.0) : 0.0;
    double half = kZ95 * std::sqrt(std::max(0.0, variance) / n);
    // No upper limit of 1 here, because a mean of visits per ball can exceed 1.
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
        // Compared as a string, since == on two character pointers would compare addresses. One
        // normal pocket is enough to choose the longer legend below.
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
