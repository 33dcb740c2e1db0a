// Nail sensitivity. The full layout is flown once with the bounces noted; each nail's variant
// then flies only the balls that bounced off that nail, in blocks handed to whichever thread is
// free, and the per-ball differences are summed as integers, so the split cannot show.
#include "tools/sensitivity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "render/board_draw.h"
#include "sim/walls.h"
#include "tools/numfmt.h"
#include "tools/picture.h"

namespace pel {

namespace {

// Balls per block in the first pass, and the most flights one Task holds in the second. It sets
// how the work is shared out and has no part in the figures.
constexpr uint64_t kBlock = 64;

using Visits = std::array<int32_t, kPocketCount>;
using SlotMask = std::array<uint64_t, (kNailSlots + 63) / 64>;

// True for a ball that ended with no visit to any pocket; runSensitivity turns the answer into 0
// or 1 to compare a ball's two flights.
bool visitedNone(const int32_t* visits) {
    for (int i = 0; i < kPocketCount; ++i) {
        if (visits[i] > 0) return false;
    }
    return true;
}

// The slots of the culled layout at each centre a bounce can name.
struct NailPlaces {
    std::vector<int> slots;  // active slots, in slot order
    // The same slots as bits: slot s is bit s % 64 of word s / 64, so slot 70 would be bit 6 of
    // word 1. touchedBy builds its masks in the same way, and runSensitivity reads them back so.
    SlotMask all{};

    explicit NailPlaces(const NailTable& layout) {
        for (int i = 0; i < kNailSlots; ++i) {
            if (layout.slot[i].active != 1) continue;
            slots.push_back(i);
            all[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);
        }
    }

    // Every slot standing at a centre the log names: taking any of them away may change the
    // flight. (Of two nails on one centre only the higher slot is ever bounced off, so the lower
    // is flown again for nothing; that costs time, never a wrong figure.)
    SlotMask touchedBy(const BounceLog& log, const NailTable& layout) const {
        // A log marked full is not relied on to name every bounce, so every active slot counts as
        // touched. That costs extra flights but cannot leave out a nail that mattered.
        if (log.full) return all;
        SlotMask m{};
        for (int e = 0; e < log.count; ++e) {
            for (int s : slots) {
                const Nail& n = layout.slot[s];
                // The match is exact, without a tolerance, so it depends on the log holding a
                // nail's own centre and not the point of contact. The loop does not stop at the
                // first match, because two slots may share a centre.
                if (static_cast<double>(n.x) == log.x[e] && static_cast<double>(n.y) == log.y[e]) {
                    m[static_cast<size_t>(s / 64)] |= uint64_t{1} << (s % 64);
                }
            }
        }
        return m;
    }
};

// One thread's own state in the first pass. Nothing here is shared while the balls fly; the totals
// are added up once the pass is over.
struct BaseWorker {
    std::unique_ptr<Game> game;
    std::unique_ptr<StepContext> step;
    BounceLog log{};
    StatsTotals totals{};
};

// A half-open range, first included and last not, of one nail's flights.
struct Task {
    size_t nail;           // index into the run's nails
    uint64_t first, last;  // positions in that nail's list of balls (or balls, flying every ball)
};

struct VariantWorker {
    std::unique_ptr<Game> game;
    std::unique_ptr<StepContext> step;
    // SIZE_MAX is no nail's index, so a thread's first task always builds its layout.
    size_t nail = SIZE_MAX;  // the nail the layout below is without
    NailTable layout{};
    // One entry per nail, indexed as run.nails is before it is sorted. Each thread adds to its
    // own, so no lock is needed.
    std::vector<NailEffect> sums;
};

// The pocket whose summed change is largest in size, whichever its sign, or -1 if every sum is
// zero. Only a strictly larger size replaces the leader, so a tie goes to the lower pocket: sums
// of 0, -5, 3, 5 give pocket 1.
int topPocket(const NailEffect& e) {
    int top = -1;
    uint64_t most = 0;
    for (int p = 0; p < kPocketCount; ++p) {
        uint64_t size = static_cast<uint64_t>(e.pockets[p].sum < 0 ? -e.pockets[p].sum : e.pockets[p].sum);
        if (size > most) {
            most = size;
            top = p;
        }
    }
    return top;
}

// The sort key of the ranking. It reads e.pocket, so topPocket must have filled that in first; a
// nail without a pocket ranks as 0, below every nail that has one.
uint64_t effectSize(const NailEffect& e) {
    if (e.pocket < 0) return 0;
    int64_t s = e.pockets[e.pocket].sum;
    return static_cast<uint64_t>(s < 0 ? -s : s);
}

}  // namespace

// The first pass fills baseVisits and touched, one entry per ball; the second only reads what came
// of them, so it must not start before the first has returned. Until the sort near the end, index
// k means the same nail in places.slots, balls, run.nails and each worker's sums.
SensitivityRun runSensitivity(const SensitivityRequest& req, const SensitivityProgress& progress) {
    SensitivityRun run{};
    NailTable layout = req.layout;
    // Culling comes before NailPlaces is built, so a nail that the cull switches off gets no row
    // and no flights of its own.
    cullNails(layout);
    const NailPlaces places(layout);

    // The full layout, with each ball's visits and the nails it bounced off.
    std::vector<Visits> baseVisits(req.balls);
    std::vector<SlotMask> touched(req.balls);
    // At least one worker, even if the request asks for no threads. The vector is sized once and
    // never grows, which keeps the pointers to each worker's log valid.
    std::vector<BaseWorker> base(static_cast<size_t>(std::max(1, req.threads)));
    BlockWork first{};
    first.items = req.balls;
    first.block = kBlock;
    first.threads = req.threads;
    first.start = [&](int t) {
        BaseWorker& w = base[static_cast<size_t>(t)];
        w.game = std::make_unique<Game>();
        w.step = std::make_unique<StepContext>();
        // The step notes its bounces in this worker's log, which touchedBy reads after each ball.
        w.step->bounces = &w.log;
    };
    first.run = [&](int t, uint64_t from, uint64_t to) {
        BaseWorker& w = base[static_cast<size_t>(t)];
        for (uint64_t i = from; i < to; ++i) {
            // The log is emptied before each ball; otherwise the bounces of earlier balls in the
            // block would be charged to this one.
            w.log.count = 0;
            w.log.full = false;
            BallOutcome b = flyBall(*w.game, *w.step, layout, req.seed, i);
            addBall(w.totals, b);
            // Each ball writes only at its own index, so threads flying different balls can fill
            // these vectors without a lock.
            std::copy(std::begin(b.visits), std::end(b.visits), baseVisits[i].begin());
            touched[i] = places.touchedBy(w.log, layout);
        }
        return to - from;
    };
    StatsProgress firstProgress;
    if (progress) firstProgress = [&](uint64_t done, double s) { progress(0, done, req.balls, s); };
    BlockRun ranFirst = runBlocks(first, firstProgress);
    for (const BaseWorker& w : base) addTotals(run.base, w.totals);

    // Each nail's balls, and the blocks of them to fly again.
    std::vector<std::vector<uint64_t>> balls(places.slots.size());
    run.nails.resize(places.slots.size());
    for (size_t k = 0; k < places.slots.size(); ++k) {
        int s = places.slots[k];
        NailEffect& e = run.nails[k];
        e = NailEffect{};
        e.slot = s;
        e.x = layout.slot[s].x;
        e.y = layout.slot[s].y;
        for (uint64_t i = 0; i < req.balls; ++i) {
            // Balls are added in rising order, so the positions a Task names always stand for the
            // same balls, whatever the threads did.
            if ((touched[i][static_cast<size_t>(s / 64)] >> (s % 64)) & 1) balls[k].push_back(i);
        }
        e.touched = balls[k].size();
    }
    touched = {};
    std::vector<Task> tasks;
    uint64_t flights = 0;
    for (size_t k = 0; k < balls.size(); ++k) {
        uint64_t n = req.everyBall ? req.balls : balls[k].size();
        // A nail touched by 130 balls gives the tasks 0 to 64, 64 to 128 and 128 to 130. One that
        // no ball touched gives none, and its sums stay zero, unless every ball is flown.
        for (uint64_t at = 0; at < n; at += kBlock) tasks.push_back(Task{k, at, std::min(n, at + kBlock)});
        flights += n;
    }

    std::vector<VariantWorker> variants(static_cast<size_t>(std::max(1, req.threads)));
    BlockWork second{};
    second.items = tasks.size();
    // A task is already a block of up to 64 flights, so tasks are handed out one at a time.
    second.block = 1;
    second.threads = req.threads;
    second.start = [&](int t) {
        VariantWorker& w = variants[static_cast<size_t>(t)];
        w.game = std::make_unique<Game>();
        w.step = std::make_unique<StepContext>();
        w.sums.assign(run.nails.size(), NailEffect{});
    };
    second.run = [&](int t, uint64_t from, uint64_t to) {
        VariantWorker& w = variants[static_cast<size_t>(t)];
        uint64_t flown = 0;
        for (uint64_t ti = from; ti < to; ++ti) {
            const Task& task = tasks[ti];
            if (w.nail != task.nail) {
                w.nail = task.nail;
                // Copied afresh from the full layout, so that the nail taken away for the previous
                // task is back. Tasks of one nail stand together in the list, so a thread can
                // often keep its layout for the next.
                w.layout = layout;
                w.layout.slot[run.nails[task.nail].slot].active = 0;
            }
            NailEffect& sum = w.sums[task.nail];
            for (uint64_t at = task.first; at < task.last; ++at) {
                uint64_t i = req.everyBall ? at : balls[task.nail][at];
                // The same seed and ball number as in the first pass, so the missing nail is the
                // only thing that sets the two flights apart.
                BallOutcome b = flyBall(*w.game, *w.step, w.layout, req.seed, i);
                const Visits& was = baseVisits[i];
                bool differs = false;
                for (int p = 0; p < kPocketCount; ++p) {
                    // Without the nail minus with it. A ball that went to pocket 2 and now goes to
                    // pocket 3 adds -1 to pocket 2 and +1 to pocket 3, and counts once in changed.
                    int64_t d = int64_t{b.visits[p]} - was[static_cast<size_t>(p)];
                    addPaired(sum.pockets[p], d);
                    differs = differs || d != 0;
                }
                // +1 for a ball that reaches a pocket only with the nail there, -1 for one that
                // reaches a pocket only without it.
                addPaired(sum.noPocket, int64_t{visitedNone(b.visits)} - int64_t{visitedNone(was.data())});
                if (differs) ++sum.changed;
            }
            flown += task.last - task.first;
        }
        // Flights, not tasks, because the total given to the progress callback is counted in
        // flights.
        return flown;
    };
    StatsProgress secondProgress;
    if (progress) secondProgress = [&](uint64_t done, double s) { progress(1, done, flights, s); };
    BlockRun ranSecond = runBlocks(second, secondProgress);

    for (const VariantWorker& w : variants) {
        // Bounded by the worker's own sums, which are empty for a worker that was never started.
        for (size_t k = 0; k < w.sums.size(); ++k) {
            NailEffect& e = run.nails[k];
            for (int p = 0; p < kPocketCount; ++p) addPaired(e.pockets[p], w.sums[k].pockets[p]);
            addPaired(e.noPocket, w.sums[k].noPocket);
            e.changed += w.sums[k].changed;
        }
    }
    // Chosen only now, since one thread's sums may favour a different pocket from the whole.
    for (NailEffect& e : run.nails) e.pocket = topPocket(e);
    // Stable, so nails of equal effect stay in slot order and the ranking is the same on each run.
    std::stable_sort(run.nails.begin(), run.nails.end(),
                     [](const NailEffect& a, const NailEffect& b) { return effectSize(a) > effectSize(b); });
    run.flights = req.balls + flights;
    run.threads = std::max(ranFirst.threads, ranSecond.threads);
    run.seconds = ranFirst.seconds + ranSecond.seconds;
    return run;
}

// Takes the number of all balls, not of those flown again: a ball that never met the nail flies
// the same without it and counts as a difference of zero. A sum of -30 over 10,000 balls is a
// change of -0.003.
Difference nailEffect(const NailEffect& nail, uint64_t balls) {
    if (nail.pocket < 0) return Difference{0.0, 0.0, 0.0, false};
    return pairedDifference(nail.pockets[nail.pocket], balls);
}

std::string sensitivityText(const std::string& layoutPath, uint64_t seed, const SensitivityRun& run) {
    const uint64_t n = run.base.balls;
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line("layout     " + layoutPath);
    line("balls      " + std::to_string(n) + " per layout   seed " + std::to_string(seed) + "   threads " +
         std::to_string(run.threads));
    line("nails      " + std::to_string(run.nails.size()) +
         ", each taken away in turn; the same balls as the full layout (paired)");
    line("");
    // The headings are spaced to the padTo widths below: 6, 6, 6, 6, 10, 10, 8 and 23. Change them
    // together.
    line("rank  slot  x     y     touched   changed   pocket  change                 95% interval");
    for (size_t r = 0; r < run.nails.size(); ++r) {
        const NailEffect& e = run.nails[r];
        Difference d = nailEffect(e, n);
        std::string row = padTo(std::to_string(r + 1), 6) + padTo(std::to_string(e.slot), 6) +
                          padTo(std::to_string(e.x), 6) + padTo(std::to_string(e.y), 6) +
                          padTo(std::to_string(e.touched), 10) + padTo(std::to_string(e.changed), 10);
        // No pocket's share moved. The changed column may still be above zero, as when one ball
        // leaves a pocket and another enters it.
        if (e.pocket < 0) {
            row += "-       0";
        } else {
            row += padTo(std::to_string(e.pocket), 8) + padTo(fmtDouble(d.mean), 23) + fmtInterval(d.low, d.high) +
                   (d.significant ? "  *" : "");
        }
        line(row);
    }
    line("touched: balls that bounced off the nail in the full layout; only they can fly otherwise");
    line("without it. changed: balls whose pocket visits differ without it. change: the largest");
    line("change of a pocket's share, without the nail - with it, with mean +- 1.96 sd / sqrt(balls)");
    line("of the per-ball differences; *: the interval excludes zero");
    line("");
    line("pockets    full layout:");
    for (int p = 0; p < kPocketCount; ++p) {
        line("  " + std::to_string(p) + "        " +
             fmtDouble(static_cast<double>(run.base.visits[p]) / static_cast<double>(n)));
    }
    line("no_pocket  " + std::to_string(run.base.noPocket));
    line("stuck      " + std::to_string(run.base.stuck));
    line("flights    " + std::to_string(run.flights) + " (" + std::to_string(n) + " of the full layout)");
    line("seconds    " + fmtDouble(run.seconds));
    return out;
}

nlohmann::ordered_json sensitivityJson(const std::string& layoutPath, uint64_t seed, const SensitivityRun& run) {
    using J = nlohmann::ordered_json;
    const uint64_t n = run.base.balls;
    auto diffJson = [](const Difference& d) {
        return J{{"diff", d.mean}, {"diff_ci95", J::array({d.low, d.high})}, {"significant", d.significant}};
    };
    J basePockets = J::array();
    for (int p = 0; p < kPocketCount; ++p) {
        Interval ci = shareInterval(run.base.visits[p], run.base.visitSquares[p], n);
        basePockets.push_back(J{{"count", run.base.visits[p]},
                                {"share", static_cast<double>(run.base.visits[p]) / static_cast<double>(n)},
                                {"ci95", J::array({ci.low, ci.high})},
                                {"interval", ci.method}});
    }
    J nails = J::array();
    for (size_t r = 0; r < run.nails.size(); ++r) {
        const NailEffect& e = run.nails[r];
        J pockets = J::array();
        for (int p = 0; p < kPocketCount; ++p) pockets.push_back(diffJson(pairedDifference(e.pockets[p], n)));
        J item{{"rank", r + 1}, {"slot", e.slot},       {"x", e.x},
               {"y", e.y},      {"touched", e.touched}, {"changed", e.changed}};
        item["pocket"] = e.pocket < 0 ? J(nullptr) : J(e.pocket);
        // Puts diff, diff_ci95 and significant of the nail's top pocket straight into the item;
        // the array after it holds the same three for every pocket.
        item.update(diffJson(nailEffect(e, n)));
        item["pockets"] = pockets;
        item["no_pocket"] = diffJson(pairedDifference(e.noPocket, n));
        nails.push_back(item);
    }
    return J{{"layout", layoutPath},
             {"balls", n},
             {"seed", seed},
             {"threads", run.threads},
             {"base", J{{"pockets", basePockets}, {"no_pocket", run.base.noPocket}, {"stuck", run.base.stuck}}},
             {"nails", nails},
             {"flights", run.flights},
             {"seconds", run.seconds}};
}

bool writeSensitivityPicture(const SensitivityRun& run, const std::string& path, std::string& error) {
    Picture pic;
    if (!pic.ok(error)) return false;
    Canvas& canvas = pic.kit().canvas();
    const uint64_t n = run.base.balls;
    const int h = pic.textHeight();

    // The walls as the board draws them, without the nails, which are drawn here in colour.
    NailTable none{};
    drawNailsAndWalls(none, startWalls(), canvas);
    double most = 0.0;
    for (const NailEffect& e : run.nails) most = std::max(most, std::fabs(nailEffect(e, n).mean));
    // Largest last, so that it is drawn over a neighbour it overlaps.
    for (size_t r = run.nails.size(); r-- > 0;) {
        const NailEffect& e = run.nails[r];
        Difference d = nailEffect(e, n);
        if (e.touched == 0) {
            canvas.drawCircle(e.x, e.y, 2, 0x606060, true, 1);
            continue;
        }
        // Colours are relative to the largest effect in this run, so they cannot be compared
        // between two pictures without their keys. The test avoids 0 / 0 when no nail has an
        // effect.
        uint32_t c = sequentialColour(most > 0.0 ? std::fabs(d.mean) / most : 0.0);
        // A grey rim keeps the dark end of the scale visible on the black board.
        canvas.drawCircle(e.x, e.y, 6, 0x909090, false, 1);
        canvas.drawCircle(e.x, e.y, 5, c, d.significant, 2);
    }
    // The five that matter most, numbered.
    for (size_t r = 0; r < run.nails.size() && r < 5; ++r) {
        const NailEffect& e = run.nails[r];
        // The nails are sorted by effect, so once one has no pocket, none of the rest has.
        if (e.pocket < 0) break;
        pic.text(e.x + 7, e.y - h / 2 - 6, std::to_string(r + 1), 0xFFFFFF);
    }

    // The key, top left.
    const int x0 = 6;
    const int barWidth = 160;
    pic.text(x0, 4, "largest change of a pocket's share without the nail", 0xFFFFFF);
    for (int x = 0; x < barWidth; ++x) {
        // Dividing by barWidth - 1 makes the last column, 159 of 160, exactly 1.0, the full end of
        // the scale.
        canvas.drawBox(x0 + x, 8 + h, x0 + x + 1, 18 + h, sequentialColour(x / (barWidth - 1.0)), true);
    }
    char top[32];
    // The share as a percentage: 0.0123 is shown as 1.23 %.
    std::snprintf(top, sizeof top, "%.2f %%", most * 100.0);
    pic.text(x0, 20 + h, "0", 0xFFFFFF);
    pic.text(x0 + barWidth - pic.textWidth(top), 20 + h, top, 0xFFFFFF);
    int kx = x0 + barWidth + 16;
    // The key's circles use the radii and line widths of the nails above, so a change to one needs
    // the same change to the other.
    canvas.drawCircle(kx + 5, 13 + h, 6, 0x909090, false, 1);
    canvas.drawCircle(kx + 5, 13 + 2 * h + 4, 6, 0x909090, false, 1);
    canvas.drawCircle(kx + 5, 13 + h, 5, sequentialColour(1.0), true, 2);
    pic.text(kx + 14, 6 + h, "filled: significant", 0xFFFFFF);
    canvas.drawCircle(kx + 5, 13 + 2 * h + 4, 5, sequentialColour(1.0), false, 2);
    pic.text(kx + 14, 10 + 2 * h, "ring: within the noise", 0xFFFFFF);
    int gx = kx + 170;
    canvas.drawCircle(gx + 5, 13 + h, 2, 0x606060, true, 1);
    pic.text(gx + 14, 6 + h, "no ball touched it", 0xFFFFFF);
    pic.text(gx + 14, 10 + 2 * h, "1-5: largest effects", 0xFFFFFF);
    return pic.save(path, error);
}

}  // namespace pel
