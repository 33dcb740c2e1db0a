// The experiments on many threads: on a board where the balls bounce a long time, every
// returned figure (doubles compared by their bits) the same on 1, 2, 7 and 16 threads, more
// than there are cores; and runs cancelled from another thread at random moments, which stop
// with figures made of whole blocks, or finish with the figures of the whole run.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/check.h"
#include "analysis/compare.h"
#include "analysis/sensitivity.h"
#include "analysis/stats.h"
#include "board/layout_file.h"
#include "tests/support/example_layouts.h"

namespace pel {
namespace {

NailTable lattice() { return examples::layout("tests/data/lattice.dat"); }

// Thread counts beside the one-thread reference; 7 and 16 are more than the cores of most
// machines the tests run on, so that the threads are switched in and out of their blocks. The
// slower experiments (kept short under ThreadSanitizer) stop at 7.
const int kThreadCounts[] = {2, 7, 16};
const int kFewerThreadCounts[] = {2, 7};

uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// Each compare below returns the first difference it finds, "" when there is none.
std::string diffTotals(const StatsTotals& a, const StatsTotals& b) {
    // Plain integers without padding: equal when every byte is.
    return std::memcmp(&a, &b, sizeof a) == 0 ? "" : "totals";
}

std::string diffStuck(const std::vector<StuckBall>& a, const std::vector<StuckBall>& b) {
    if (a.size() != b.size()) return "stuck ball count";
    for (size_t i = 0; i < a.size(); ++i) {
        const StuckBall& x = a[i];
        const StuckBall& y = b[i];
        if (x.index != y.index || bits(x.launchX) != bits(y.launchX) || bits(x.launchY) != bits(y.launchY) ||
            bits(x.launchVx) != bits(y.launchVx) || bits(x.launchVy) != bits(y.launchVy) ||
            bits(x.endX) != bits(y.endX) || bits(x.endY) != bits(y.endY)) {
            return "stuck ball " + std::to_string(i);
        }
    }
    return "";
}

std::string diffTally(const Tally& a, const Tally& b) {
    if (std::string d = diffTotals(a.totals, b.totals); !d.empty()) return d;
    if (a.heat != b.heat) return "heat";
    return diffStuck(a.stuckBalls, b.stuckBalls);
}

std::string diffPaired(const PocketDifferences& a, const PocketDifferences& b) {
    return std::memcmp(&a, &b, sizeof a) == 0 ? "" : "paired differences";
}

std::string diffStats(const StatsRun& a, const StatsRun& b) {
    if (std::string d = diffTally(a.tally, b.tally); !d.empty()) return d;
    if (a.phases.size() != b.phases.size()) return "bin count";
    for (size_t i = 0; i < a.phases.size(); ++i) {
        if (!diffTotals(a.phases[i], b.phases[i]).empty()) return "bin " + std::to_string(i);
    }
    return a.cancelled == b.cancelled ? "" : "cancelled";
}

std::string diffCompare(const CompareRun& a, const CompareRun& b) {
    if (std::string d = diffTally(a.a, b.a); !d.empty()) return "A: " + d;
    if (std::string d = diffTally(a.b, b.b); !d.empty()) return "B: " + d;
    if (std::string d = diffPaired(a.diff, b.diff); !d.empty()) return d;
    return a.cancelled == b.cancelled ? "" : "cancelled";
}

std::string diffSensitivity(const SensitivityRun& a, const SensitivityRun& b) {
    if (std::string d = diffTotals(a.base, b.base); !d.empty()) return "base " + d;
    if (a.flights != b.flights) return "flights";
    if (a.nails.size() != b.nails.size()) return "nail count";
    for (size_t i = 0; i < a.nails.size(); ++i) {
        const NailEffect& x = a.nails[i];
        const NailEffect& y = b.nails[i];
        if (x.slot != y.slot || x.x != y.x || x.y != y.y || x.touched != y.touched || x.changed != y.changed ||
            x.pocket != y.pocket || !diffPaired(x.diff, y.diff).empty()) {
            return "nail " + std::to_string(i);
        }
    }
    return a.cancelled == b.cancelled ? "" : "cancelled";
}

std::string diffCheck(const CheckReport& a, const CheckReport& b) {
    if (a.balls != b.balls || a.seed != b.seed || a.frameCap != b.frameCap) return "request";
    if (a.findings.size() != b.findings.size()) return "finding count";
    for (size_t i = 0; i < a.findings.size(); ++i) {
        const Finding& x = a.findings[i];
        const Finding& y = b.findings[i];
        std::string at = "finding " + std::to_string(i) + ": ";
        if (x.kind != y.kind || x.slots != y.slots || x.positions != y.positions || x.active != y.active) {
            return at + "kind, slots or positions";
        }
        if (x.pairs.size() != y.pairs.size()) return at + "pair count";
        for (size_t p = 0; p < x.pairs.size(); ++p) {
            if (x.pairs[p].a != y.pairs[p].a || x.pairs[p].b != y.pairs[p].b ||
                bits(x.pairs[p].distance) != bits(y.pairs[p].distance)) {
                return at + "pair " + std::to_string(p);
            }
        }
        if (std::string d = diffStuck(x.balls, y.balls); !d.empty()) return at + d;
    }
    return a.cancelled == b.cancelled ? "" : "cancelled";
}

// 1000 balls: 16 blocks, the last a short one; 500 for the slower experiments, still a block
// for each of 7 threads. A frame cap below the longest flights on the lattice leaves stuck
// balls, with their doubles, in the figures.
constexpr uint64_t kBalls = 1000;
constexpr uint64_t kFewerBalls = 500;
constexpr int64_t kShortCap = 180;

StatsRequest statsRequest(int threads) {
    StatsRequest req{};
    req.layout = lattice();
    req.balls = kBalls;
    req.seed = 11;
    req.threads = threads;
    req.heatmap = true;
    req.phaseBins = 7;
    req.frameCap = kShortCap;
    return req;
}

CompareRequest compareRequest(int threads) {
    CompareRequest req{};
    req.a = lattice();
    req.b = req.a;
    // B without a few nails of the lattice's field: the sides differ ball by ball.
    for (int s : {30, 31, 56, 80}) req.b.slot[s].active = 0;
    req.balls = kFewerBalls;
    req.seed = 12;
    req.threads = threads;
    req.heatmap = true;
    return req;
}

SensitivityRequest sensitivityRequest(int threads) {
    SensitivityRequest req{};
    req.layout = lattice();
    req.balls = 120;
    req.seed = 13;
    req.threads = threads;
    req.everyBall = false;
    return req;
}

CheckRequest checkRequest(int threads) {
    CheckRequest req{};
    req.raw = lattice();
    req.balls = kFewerBalls;
    req.seed = 14;
    req.threads = threads;
    req.frameCap = kShortCap;
    return req;
}

TEST(ThreadCount, StatsWithHeatAndBinsBitIdentical) {
    StatsRun one = runStats(statsRequest(1));
    ASSERT_EQ(one.tally.totals.balls, kBalls);
    ASSERT_GT(one.tally.stuckBalls.size(), 0u) << "the cap should leave stuck balls";
    ASSERT_GT(one.tally.totals.frameMax, 0);
    for (int threads : kThreadCounts) {
        StatsRun many = runStats(statsRequest(threads));
        EXPECT_EQ(many.threads, threads);
        EXPECT_EQ(diffStats(one, many), "") << threads << " threads";
    }
}

TEST(ThreadCount, CompareBitIdentical) {
    CompareRun one = runCompare(compareRequest(1));
    ASSERT_EQ(one.a.totals.balls, kFewerBalls);
    ASSERT_NE(diffTally(one.a, one.b), "") << "the two layouts should differ";
    for (int threads : kFewerThreadCounts) {
        EXPECT_EQ(diffCompare(one, runCompare(compareRequest(threads))), "") << threads << " threads";
    }
}

TEST(ThreadCount, SensitivityBitIdentical) {
    SensitivityRun one = runSensitivity(sensitivityRequest(1));
    ASSERT_FALSE(one.nails.empty());
    ASSERT_GT(one.flights, one.base.balls);
    for (int threads : kFewerThreadCounts) {
        EXPECT_EQ(diffSensitivity(one, runSensitivity(sensitivityRequest(threads))), "") << threads << " threads";
    }
}

TEST(ThreadCount, CheckWithStuckBallsBitIdentical) {
    CheckReport one = runCheck(checkRequest(1));
    bool stuck = false;
    for (const Finding& f : one.findings) stuck = stuck || f.kind == "stuck";
    ASSERT_TRUE(stuck) << "the cap should leave stuck balls";
    for (int threads : kFewerThreadCounts) {
        EXPECT_EQ(diffCheck(one, runCheck(checkRequest(threads))), "") << threads << " threads";
    }
}

// Runs the experiment on 7 threads while another thread sets its cancel flag after a random
// delay, up to a little more than the run takes uncancelled, so that the flag falls before,
// during and after the blocks. The progress is read all the while on the calling thread.
// judge gets each run and whether it was cut short.
template <typename Run, typename Start, typename Judge>
void cancelAtRandom(const char* what, Start start, Judge judge) {
    using Clock = std::chrono::steady_clock;
    auto begin = Clock::now();
    std::atomic<bool> never{false};
    start(&never, RunProgress{});
    const double full = std::chrono::duration<double>(Clock::now() - begin).count();

    std::mt19937_64 rng(std::random_device{}());
    const uint64_t seed = rng();
    rng.seed(seed);
    std::uniform_real_distribution<double> delay(0.0, 1.2 * full);
    int cut = 0;
    constexpr int kTrials = 4;
    for (int trial = 0; trial < kTrials; ++trial) {
        std::atomic<bool> cancel{false};
        const auto wait = std::chrono::duration<double>(delay(rng));
        std::thread canceller([&cancel, wait] {
            std::this_thread::sleep_for(wait);
            cancel = true;
        });
        uint64_t lastDone = 0;
        bool backwards = false;
        Run run = start(&cancel, [&](uint64_t done, double) {
            backwards = backwards || done < lastDone;
            lastDone = done;
        });
        canceller.join();
        EXPECT_FALSE(backwards) << what << ": progress went backwards";
        bool cancelled = judge(run);
        cut += cancelled ? 1 : 0;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << what << ": trial " << trial << ", random seed " << seed << ", cancelled after "
                          << wait.count() << " s of " << full << " s";
            return;
        }
    }
    // Not a check: how many of the trials the flag stopped.
    std::cout << what << ": " << cut << " of " << kTrials << " runs cut short (a whole run: " << full << " s)\n";
}

TEST(CancelFromAnotherThread, StatsStopsOnWholeBlocksOrMatchesTheWholeRun) {
    const StatsRun whole = runStats(statsRequest(1));
    cancelAtRandom<StatsRun>(
        "stats",
        [](const std::atomic<bool>* cancel, const RunProgress& progress) {
            StatsRequest req = statsRequest(7);
            req.cancel = cancel;
            return runStats(req, progress);
        },
        [&](const StatsRun& run) {
            if (!run.cancelled) {
                EXPECT_EQ(diffStats(whole, run), "");
                return false;
            }
            // Whole blocks only, and the bins of exactly those balls.
            const StatsTotals& t = run.tally.totals;
            EXPECT_LT(t.balls, kBalls);
            EXPECT_TRUE(t.balls % kBallsPerBlock == 0 || t.balls % kBallsPerBlock == kBalls % kBallsPerBlock)
                << t.balls;
            StatsTotals binned{};
            for (const StatsTotals& bin : run.phases) addTotals(binned, bin);
            EXPECT_EQ(diffTotals(binned, t), "");
            uint64_t heat = 0;
            for (uint64_t h : run.tally.heat) heat += h;
            EXPECT_EQ(heat == 0, t.balls == 0);
            EXPECT_LE(run.tally.stuckBalls.size(), t.stuck);
            return true;
        });
}

TEST(CancelFromAnotherThread, CompareStopsWithBothSidesOverTheSameBalls) {
    const CompareRun whole = runCompare(compareRequest(1));
    cancelAtRandom<CompareRun>(
        "compare",
        [](const std::atomic<bool>* cancel, const RunProgress& progress) {
            CompareRequest req = compareRequest(7);
            req.cancel = cancel;
            // B's stage counts from 0 again: shown after A's, so that it only grows.
            return runCompare(req, [progress](int stage, uint64_t done, uint64_t, double s) {
                if (progress) progress(stage == 0 ? done : kFewerBalls + done, s);
            });
        },
        [&](const CompareRun& run) {
            if (!run.cancelled) {
                EXPECT_EQ(diffCompare(whole, run), "");
                return false;
            }
            EXPECT_LT(run.a.totals.balls, kFewerBalls);
            EXPECT_EQ(run.a.totals.balls, run.b.totals.balls);
            for (int p = 0; p < kPocketCount; ++p) {
                EXPECT_EQ(run.diff.pockets[p].sum,
                          static_cast<int64_t>(run.b.totals.visits[p]) - static_cast<int64_t>(run.a.totals.visits[p]));
            }
            return true;
        });
}

TEST(CancelFromAnotherThread, SensitivityStopsInEitherStage) {
    const SensitivityRun whole = runSensitivity(sensitivityRequest(1));
    cancelAtRandom<SensitivityRun>(
        "sensitivity",
        [](const std::atomic<bool>* cancel, const RunProgress& progress) {
            SensitivityRequest req = sensitivityRequest(7);
            req.cancel = cancel;
            // The second stage counts from 0 again: shown after the first, so that it only grows.
            return runSensitivity(req, [&](int stage, uint64_t done, uint64_t, double seconds) {
                if (progress) progress(stage == 0 ? done : req.balls + done, seconds);
            });
        },
        [&](const SensitivityRun& run) {
            if (!run.cancelled) {
                EXPECT_EQ(diffSensitivity(whole, run), "");
                return false;
            }
            // Cut short in the first stage: no nails; in the second: the full layout's figures whole.
            if (run.base.balls == whole.base.balls) {
                EXPECT_EQ(diffTotals(whole.base, run.base), "");
                EXPECT_LE(run.flights, whole.flights);
            } else {
                EXPECT_LT(run.base.balls, whole.base.balls);
                EXPECT_TRUE(run.nails.empty());
            }
            return true;
        });
}

TEST(CancelFromAnotherThread, CheckKeepsTheTableFindings) {
    const std::vector<Finding> table = tableFindings(lattice());
    const CheckReport whole = runCheck(checkRequest(1));
    cancelAtRandom<CheckReport>(
        "check",
        [](const std::atomic<bool>* cancel, const RunProgress& progress) {
            CheckRequest req = checkRequest(7);
            req.cancel = cancel;
            return runCheck(req, progress);
        },
        [&](const CheckReport& run) {
            if (!run.cancelled) {
                EXPECT_EQ(diffCheck(whole, run), "");
                return false;
            }
            size_t kept = 0;
            for (const Finding& f : run.findings) kept += f.kind == "stuck" ? 0 : 1;
            EXPECT_EQ(kept, table.size());
            return true;
        });
}

}  // namespace
}  // namespace pel
