// Each worker sums its own launches and writes the kept records of each launch to that launch's
// own entry: every entry has one writer, so the threads share nothing but the block counter, and
// the sums are integers, the same in any order.
#include "analysis/flights.h"

#include <algorithm>
#include <memory>

#include "analysis/phases.h"

namespace pel {

LaunchOutcome outcomeOf(const BallOutcome& b, uint32_t near) {
    LaunchOutcome o{};
    std::copy(std::begin(b.visits), std::end(b.visits), o.visits.begin());
    o.frames = static_cast<int32_t>(b.frames);
    o.near = near;
    o.stuck = b.stuck;
    return o;
}

SlotBits bouncedSlots(const BounceLog& log, const NailTable& layout) {
    SlotBits bits{};
    if (log.full) {
        bits.fill(~uint64_t{0});
        return bits;
    }
    // Of two nails on one centre only the higher slot is ever bounced off; both are named, which
    // costs a flight now and then, never a wrong figure.
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& n = layout.slot[s];
        if (n.active != 1) continue;
        for (int e = 0; e < log.count; ++e) {
            if (static_cast<double>(n.x) == log.x[e] && static_cast<double>(n.y) == log.y[e]) {
                addSlot(bits, s);
                break;
            }
        }
    }
    return bits;
}

Flights flyLaunches(const FlightsRequest& req, const RunProgress& progress) {
    const LaunchSet& set = *req.launches;
    const uint64_t count = req.only != nullptr ? req.only->size() : set.size();
    const size_t bins = static_cast<size_t>(std::max(0, req.phaseBins));
    NailTable culled = req.layout;
    cullNails(culled);
    Flights run{};
    if (req.keepOutcomes) run.outcomes.resize(count);
    if (req.keepBounces) run.bounced.resize(count);
    if (req.keepLaunched) run.launched.resize(count);

    struct Worker {
        Flyer flyer;
        Tally tally;
        std::vector<StatsTotals> phases;
        std::unique_ptr<BounceLog> log;
        std::unique_ptr<WatchList> watch;
        bool started = false;
    };
    auto make = [&] {
        Worker w{Flyer{}, newTally(req.heat), std::vector<StatsTotals>(bins, StatsTotals{}), nullptr, nullptr};
        if (req.keepBounces) {
            w.log = std::make_unique<BounceLog>();
            w.flyer.bounces = w.log.get();
        }
        if (!req.watch.empty()) {
            w.watch = std::make_unique<WatchList>();
            w.watch->count = static_cast<int>(std::min<size_t>(req.watch.size(), kMaxWatch));
            for (int k = 0; k < w.watch->count; ++k) {
                w.watch->x[k] = req.watch[static_cast<size_t>(k)].x;
                w.watch->y[k] = req.watch[static_cast<size_t>(k)].y;
                w.watch->radius[k] = req.watch[static_cast<size_t>(k)].radius;
            }
            w.flyer.watch = w.watch.get();
        }
        if (req.cancelInFlight) w.flyer.cancel = req.cancel;
        return w;
    };
    auto fly = [&](Worker& w, uint64_t first, uint64_t last) {
        if (!w.started && req.threadStart != nullptr) req.threadStart();
        w.started = true;
        for (uint64_t k = first; k < last; ++k) {
            const uint64_t i = launchAt(req, k);
            BallOutcome b = flyInto(w.tally, w.flyer, req.layout, set, i, req.frameCap);
            if (bins > 0) addBall(w.phases[static_cast<size_t>(phaseBin(b.launchX, req.phaseBins))], b, set.weight(i));
            if (req.keepOutcomes) run.outcomes[k] = outcomeOf(b, w.watch ? w.watch->near : 0);
            if (req.keepBounces) run.bounced[k] = bouncedSlots(*w.log, culled);
            if (req.keepLaunched) run.launched[k] = Launched{b.launchX, b.launchVx, b.launchVy};
        }
        if (req.done != nullptr) req.done->fetch_add(last - first);
        return last - first;
    };
    WorkersRun<Worker> crew =
        runWorkers<Worker>(BlockPlan{count, req.block, req.threads, req.cancel}, make, fly, progress);

    run.threads = crew.ran.threads;
    run.seconds = crew.ran.seconds;
    // A flight cut short leaves its block's figures wrong: the flag counts even when every block
    // had started.
    run.cancelled = crew.ran.cancelled || (req.cancelInFlight && req.cancel != nullptr && req.cancel->load());
    run.flights = count;
    run.tally = newTally(req.heat);
    run.phases.assign(bins, StatsTotals{});
    for (const Worker& w : crew.workers) {
        addTally(run.tally, w.tally);
        for (size_t b = 0; b < bins; ++b) addTotals(run.phases[b], w.phases[b]);
    }
    sortStuckBalls(run.tally);
    return run;
}

LayoutChange layoutChange(const NailTable& a, const NailTable& b) {
    NailTable ca = a;
    NailTable cb = b;
    cullNails(ca);
    cullNails(cb);
    LayoutChange change{};
    for (int s = 0; s < kNailSlots; ++s) {
        const Nail& p = ca.slot[s];
        const Nail& q = cb.slot[s];
        bool inA = p.active == 1;
        bool inB = q.active == 1;
        if (inA && inB && p.x == q.x && p.y == q.y) continue;
        if (inA) addSlot(change.removed, s);
        if (inB) change.added.push_back(Place{q.x, q.y});
    }
    return change;
}

bool mayChange(const LayoutChange& change, const SlotBits& bounced, uint32_t near) {
    if (near != 0) return true;
    for (size_t i = 0; i < bounced.size(); ++i) {
        if ((bounced[i] & change.removed[i]) != 0) return true;
    }
    return false;
}

}  // namespace pel
