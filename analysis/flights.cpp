// Each worker sums its own launches and writes the kept records of each launch to that launch's
// own entry: every entry has one writer, so the threads share nothing but the block counter, and
// the sums are integers, the same in any order. Across ranks likewise: each rank's sums are
// added on every rank, and its kept records are copied into their launches' entries, so that
// the figures and the records are in launch order whichever rank flew what.
#include "analysis/flights.h"

#include <algorithm>
#include <chrono>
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

namespace {

// What the other ranks flew, brought to this one: whole-number sums added, stuck balls put
// together (in launch order once sorted), the kept records of the launches they flew (mine:
// the spans of launch positions this rank flew) copied into place, and the heat counts summed.
void shareFlights(Flights& run, const FlightsRequest& req, const std::vector<BlockSpan>& mine) {
    Ranks& all = ranks();
    std::string bytes;
    putPlain(bytes, static_cast<uint8_t>(run.cancelled));
    putPlain(bytes, run.tally.totals);
    putPlain(bytes, run.phases);
    putPlain(bytes, run.tally.stuckBalls);
    putPlain(bytes, mine);
    for (const BlockSpan& s : mine) {
        const uint64_t n = s.last - s.first;
        if (req.keepOutcomes) putPlain(bytes, run.outcomes.data() + s.first, n);
        if (req.keepBounces) putPlain(bytes, run.bounced.data() + s.first, n);
        if (req.keepLaunched) putPlain(bytes, run.launched.data() + s.first, n);
    }
    std::vector<std::string> every = all.gather(bytes);
    bytes = {};
    for (size_t r = 0; r < every.size(); ++r) {
        if (static_cast<int>(r) == all.self()) continue;
        PlainReader in{every[r]};
        uint8_t cut = 0;
        StatsTotals totals{};
        std::vector<StatsTotals> phases;
        std::vector<StuckBall> stuck;
        std::vector<BlockSpan> spans;
        in.take(cut);
        in.take(totals);
        in.take(phases);
        in.take(stuck);
        in.take(spans);
        run.cancelled = run.cancelled || cut != 0;
        addTotals(run.tally.totals, totals);
        for (size_t b = 0; b < run.phases.size(); ++b) addTotals(run.phases[b], phases[b]);
        run.tally.stuckBalls.insert(run.tally.stuckBalls.end(), stuck.begin(), stuck.end());
        for (const BlockSpan& s : spans) {
            const uint64_t n = s.last - s.first;
            if (req.keepOutcomes) in.take(run.outcomes.data() + s.first, n);
            if (req.keepBounces) in.take(run.bounced.data() + s.first, n);
            if (req.keepLaunched) in.take(run.launched.data() + s.first, n);
        }
        every[r] = {};
    }
    if (!run.tally.heat.empty()) all.sum(run.tally.heat.data(), run.tally.heat.size());
}

}  // namespace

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
        std::vector<BlockSpan> flown;  // the launch positions this worker flew
        bool started = false;
    };
    auto make = [&] {
        Worker w{Flyer{}, newTally(req.heat), std::vector<StatsTotals>(bins, StatsTotals{}), nullptr, nullptr, {}};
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
        w.flown.push_back(BlockSpan{first, last});
        return last - first;
    };
    auto begin = std::chrono::steady_clock::now();
    WorkersRun<Worker> crew =
        runWorkers<Worker>(BlockPlan{count, req.block, req.threads, req.cancel, true}, make, fly, progress);

    run.threads = crew.ran.threads;
    run.seconds = crew.ran.seconds;
    // A flight cut short leaves its block's figures wrong: the flag counts even when every block
    // had started.
    run.cancelled = crew.ran.cancelled || (req.cancelInFlight && req.cancel != nullptr && req.cancel->load());
    run.flights = count;
    run.tally = newTally(req.heat);
    run.phases.assign(bins, StatsTotals{});
    std::vector<BlockSpan> mine;
    for (const Worker& w : crew.workers) {
        addTally(run.tally, w.tally);
        for (size_t b = 0; b < bins; ++b) addTotals(run.phases[b], w.phases[b]);
        mine.insert(mine.end(), w.flown.begin(), w.flown.end());
    }
    if (ranks().count() > 1) {
        shareFlights(run, req, mine);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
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
