// Nail sensitivity. The full layout is flown once with the bounces noted; each nail's variant
// then flies only the balls that bounced off that nail, in blocks handed to whichever thread is
// free, and the per-ball differences are summed as integers, so the split cannot show.
#include "analysis/sensitivity.h"

#include <algorithm>
#include <array>

#include "analysis/blocks.h"

namespace pel {

namespace {

using Visits = std::array<int32_t, kPocketCount>;
using SlotMask = std::array<uint64_t, (kNailSlots + 63) / 64>;

// The slots of the culled layout at each centre a bounce can name.
struct NailPlaces {
    std::vector<int> slots;  // active slots, in slot order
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
        if (log.full) return all;
        SlotMask m{};
        for (int e = 0; e < log.count; ++e) {
            for (int s : slots) {
                const Nail& n = layout.slot[s];
                if (static_cast<double>(n.x) == log.x[e] && static_cast<double>(n.y) == log.y[e]) {
                    m[static_cast<size_t>(s / 64)] |= uint64_t{1} << (s % 64);
                }
            }
        }
        return m;
    }
};

struct Task {
    size_t nail;           // index into the run's nails
    uint64_t first, last;  // positions in that nail's list of balls (or balls, flying every ball)
};

int topPocket(const NailEffect& e) {
    int top = -1;
    uint64_t most = 0;
    for (int p = 0; p < kPocketCount; ++p) {
        int64_t s = e.diff.pockets[p].sum;
        uint64_t size = static_cast<uint64_t>(s < 0 ? -s : s);
        if (size > most) {
            most = size;
            top = p;
        }
    }
    return top;
}

uint64_t effectSize(const NailEffect& e) {
    if (e.pocket < 0) return 0;
    int64_t s = e.diff.pockets[e.pocket].sum;
    return static_cast<uint64_t>(s < 0 ? -s : s);
}

}  // namespace

SensitivityRun runSensitivity(const SensitivityRequest& req, const SensitivityProgress& progress) {
    SensitivityRun run{};
    NailTable layout = req.layout;
    cullNails(layout);
    const NailPlaces places(layout);

    // The full layout, with each ball's visits and the nails it bounced off.
    std::vector<Visits> baseVisits(req.balls);
    std::vector<SlotMask> touched(req.balls);
    struct BaseWorker {
        Flyer flyer;
        std::unique_ptr<BounceLog> log = std::make_unique<BounceLog>();
        Tally tally{};
    };
    auto makeBase = [] {
        BaseWorker w;
        w.flyer.bounces = w.log.get();
        return w;
    };
    auto flyBase = [&](BaseWorker& w, uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; ++i) {
            BallOutcome b = flyInto(w.tally, w.flyer, layout, req.seed, i);
            std::copy(std::begin(b.visits), std::end(b.visits), baseVisits[i].begin());
            touched[i] = places.touchedBy(*w.log, layout);
        }
        return to - from;
    };
    RunProgress firstProgress;
    if (progress) firstProgress = [&](uint64_t done, double s) { progress(0, done, req.balls, s); };
    WorkersRun<BaseWorker> first = runWorkers<BaseWorker>(BlockPlan{req.balls, kBallsPerBlock, req.threads, req.cancel},
                                                          makeBase, flyBase, firstProgress);
    for (const BaseWorker& w : first.workers) addTotals(run.base, w.tally.totals);
    run.threads = first.ran.threads;
    run.seconds = first.ran.seconds;
    run.flights = run.base.balls;
    if (first.ran.cancelled) {
        run.cancelled = true;
        return run;
    }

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
            if ((touched[i][static_cast<size_t>(s / 64)] >> (s % 64)) & 1) balls[k].push_back(i);
        }
        e.touched = balls[k].size();
    }
    touched = {};
    std::vector<Task> tasks;
    uint64_t flights = 0;
    for (size_t k = 0; k < balls.size(); ++k) {
        uint64_t n = req.everyBall ? req.balls : balls[k].size();
        for (uint64_t at = 0; at < n; at += kBallsPerBlock) {
            tasks.push_back(Task{k, at, std::min(n, at + kBallsPerBlock)});
        }
        flights += n;
    }

    // A worker keeps the layout without the nail of its last task: the tasks of one nail are
    // handed out one after another, so it changes seldom.
    struct VariantWorker {
        Flyer flyer;
        size_t nail = SIZE_MAX;  // the nail the layout below is without
        NailTable layout{};
        std::vector<NailEffect> sums;
    };
    auto makeVariant = [&] {
        VariantWorker w;
        w.sums.assign(run.nails.size(), NailEffect{});
        return w;
    };
    auto flyVariants = [&](VariantWorker& w, uint64_t from, uint64_t to) {
        uint64_t flown = 0;
        for (uint64_t ti = from; ti < to; ++ti) {
            const Task& task = tasks[ti];
            if (w.nail != task.nail) {
                w.nail = task.nail;
                w.layout = layout;
                int slot = run.nails[task.nail].slot;
                setNail(w.layout, slot, Nail{0, w.layout.slot[slot].x, w.layout.slot[slot].y});
            }
            NailEffect& sum = w.sums[task.nail];
            for (uint64_t at = task.first; at < task.last; ++at) {
                uint64_t i = req.everyBall ? at : balls[task.nail][at];
                BallOutcome b = flyBall(w.flyer, w.layout, req.seed, i);
                if (addPairedVisits(sum.diff, baseVisits[i].data(), b.visits)) ++sum.changed;
            }
            flown += task.last - task.first;
        }
        return flown;
    };
    RunProgress secondProgress;
    if (progress) secondProgress = [&](uint64_t done, double s) { progress(1, done, flights, s); };
    WorkersRun<VariantWorker> second = runWorkers<VariantWorker>(BlockPlan{tasks.size(), 1, req.threads, req.cancel},
                                                                 makeVariant, flyVariants, secondProgress);

    for (const VariantWorker& w : second.workers) {
        for (size_t k = 0; k < w.sums.size(); ++k) {
            NailEffect& e = run.nails[k];
            addDifferences(e.diff, w.sums[k].diff);
            e.changed += w.sums[k].changed;
        }
    }
    for (NailEffect& e : run.nails) e.pocket = topPocket(e);
    std::stable_sort(run.nails.begin(), run.nails.end(),
                     [](const NailEffect& a, const NailEffect& b) { return effectSize(a) > effectSize(b); });
    run.flights = req.balls + flights;
    run.threads = std::max(run.threads, second.ran.threads);
    run.seconds += second.ran.seconds;
    run.cancelled = second.ran.cancelled;
    return run;
}

Difference nailEffect(const NailEffect& nail, uint64_t balls) {
    if (nail.pocket < 0) return Difference{0.0, 0.0, 0.0, false};
    return pairedDifference(nail.diff.pockets[nail.pocket], balls);
}

}  // namespace pel
