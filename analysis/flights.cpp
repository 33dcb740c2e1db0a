// Each worker sums its own launches and writes the kept records of each launch to that launch's
// own entry: every entry has one writer, so the threads share nothing but the block counter, and
// the sums are integers, the same in any order. Across ranks likewise: each rank's sums are
// added on every rank, and its kept records are copied into their launches' entries, so that
// the figures and the records are in launch order whichever rank flew what.
#include "analysis/flights.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "analysis/flights_worker.h"

namespace pel {

size_t FlightsPlan::variantAt(uint64_t at) const {
    return static_cast<size_t>(std::upper_bound(first.begin(), first.end(), at) - first.begin()) - 1;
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
        if (n.active == 1 && bouncedOff(log, n)) addSlot(bits, s);
    }
    return bits;
}

namespace {

int reachIndex(double v, int size, int count) {
    const double c = std::floor((v - kReachOrigin) / size);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
}

}  // namespace

void markReach(ReachCells& r, const CentreBox& box) {
    if (box.left > box.right) return;
    // A box that is not all numbers is taken as everywhere; one of infinite sides is clamped
    // to the whole record.
    const bool unknown = std::isnan(box.left) || std::isnan(box.right) || std::isnan(box.top) || std::isnan(box.bottom);
    const int top = unknown ? 0 : reachIndex(box.top, kReachBand, kReachBands);
    const int bottom = unknown ? kReachBands - 1 : reachIndex(box.bottom, kReachBand, kReachBands);
    const int left = unknown ? 0 : reachIndex(box.left, kReachColumn, kReachColumns);
    const int right = unknown ? kReachColumns - 1 : reachIndex(box.right, kReachColumn, kReachColumns);
    for (int band = top; band <= bottom; ++band) {
        const auto i = static_cast<size_t>(band);
        if (r.end[i] == 0) {
            r.first[i] = static_cast<uint8_t>(left);
            r.end[i] = static_cast<uint8_t>(right + 1);
        } else {
            r.first[i] = static_cast<uint8_t>(std::min<int>(r.first[i], left));
            r.end[i] = static_cast<uint8_t>(std::max<int>(r.end[i], right + 1));
        }
    }
}

std::unique_ptr<WatchList> watchListOf(const std::vector<Place>& places) {
    auto w = std::make_unique<WatchList>();
    w->count = static_cast<int>(std::min<size_t>(places.size(), kMaxWatch));
    for (int k = 0; k < w->count; ++k) {
        w->x[k] = places[static_cast<size_t>(k)].x;
        w->y[k] = places[static_cast<size_t>(k)].y;
        w->radius[k] = places[static_cast<size_t>(k)].radius;
    }
    w->near = 0;
    return w;
}

FlyerSinks sinksOn(Flyer& flyer, bool bounces, const std::vector<Place>* places) {
    FlyerSinks s;
    if (bounces) {
        s.log = std::make_unique<BounceLog>();
        flyer.step->observer.bounces = s.log.get();
    }
    if (places != nullptr) {
        s.watch = watchListOf(*places);
        flyer.step->observer.watch = s.watch.get();
    }
    return s;
}

// A centre within contact of the place in a band lies no farther across from it than the
// contact disc is wide at the band's edge nearest the place. One pixel more than contact
// leaves room for the rounding of the contact test's own sums.
bool mayReach(const ReachCells& r, const Place& p) {
    const double contact = kNailContact + 1.0;
    const int top = reachIndex(p.y - contact, kReachBand, kReachBands);
    const int bottom = reachIndex(p.y + contact, kReachBand, kReachBands);
    for (int band = top; band <= bottom; ++band) {
        const auto i = static_cast<size_t>(band);
        if (r.end[i] == 0) continue;
        const double upper = kReachOrigin + static_cast<double>(band) * kReachBand;
        const double lower = upper + kReachBand;
        // The first and last bands also hold every centre clamped into them from beyond.
        double dy = 0.0;
        if (p.y < upper && band > 0) dy = upper - p.y;
        if (p.y > lower && band < kReachBands - 1) dy = p.y - lower;
        const double across = std::sqrt(std::max(0.0, contact * contact - dy * dy));
        const int left = reachIndex(p.x - across, kReachColumn, kReachColumns);
        const int right = reachIndex(p.x + across, kReachColumn, kReachColumns);
        if (left < r.end[i] && right >= r.first[i]) return true;
    }
    return false;
}

namespace {

// What the other ranks flew, brought to this one: whole-number sums added, stuck balls put
// together (in launch order once sorted), the kept records of the launches they flew (mine:
// the spans of launch positions this rank flew) copied into place, their kept states held
// beside this rank's own (kept: position and state, put in order by the caller), and the heat
// counts summed.
void shareFlights(Flights& run, const FlightsRequest& req, const std::vector<BlockSpan>& mine,
                  std::vector<std::pair<uint64_t, const FlightState*>>& kept) {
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
        if (req.keepReach) putPlain(bytes, run.reach.data() + s.first, n);
    }
    if (req.keepStatesFor != nullptr) {
        std::vector<uint64_t> at;
        std::vector<FlightState> states;
        for (const auto& [k, state] : kept) {
            at.push_back(k);
            states.push_back(*state);
        }
        putPlain(bytes, at);
        putPlain(bytes, states);
    }
    for (const Keeper* k : req.keepers) k->put(bytes, mine);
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
            if (req.keepReach) in.take(run.reach.data() + s.first, n);
        }
        if (req.keepStatesFor != nullptr) {
            std::vector<uint64_t> at;
            in.take(at);
            in.take(run.stateStore.emplace_back());
            const std::vector<FlightState>& held = run.stateStore.back();
            for (size_t j = 0; j < at.size(); ++j) kept.emplace_back(at[j], &held[j]);
        }
        for (Keeper* k : req.keepers) k->take(in, spans);
        every[r] = {};
    }
    if (!run.tally.heat.empty()) all.sum(run.tally.heat.data(), run.tally.heat.size());
}

}  // namespace

const char* refusedRequest(const FlightsRequest& r) {
    const auto most = static_cast<size_t>(kMaxWatch);
    if (r.keepStatesFor != nullptr && !r.watch.empty())
        return "watch with keepStatesFor (which watches its own places)";
    if (r.watch.size() > most) return "more places to watch than kMaxWatch";
    if (r.keepStatesFor != nullptr && r.keepStatesFor->added.size() > most)
        return "a change adding more places than kMaxWatch";
    if (r.from != nullptr && (r.only == nullptr || r.from->size() != r.only->size()))
        return "from without only, or of another length";
    if (r.only != nullptr && !std::is_sorted(r.only->begin(), r.only->end())) return "only out of order";
    if (r.variants != nullptr && r.only != nullptr) return "variants with only (each variant names its launches)";
    // Bounced slots and states are of one layout's slots, which the variants do not share.
    if (r.variants != nullptr && (r.keepBounces || r.keepStatesFor != nullptr))
        return "variants with keepBounces or keepStatesFor";
    return nullptr;
}

namespace {

// The workers' sums and kept states brought together on this rank: the states stay where their
// threads kept them, only pointers to them are put in order (kept, by launch position); mine:
// the spans of launch positions this rank flew.
void gatherWorkers(Flights& run, std::vector<FlightsWorker>& workers,
                   std::vector<std::pair<uint64_t, const FlightState*>>& kept, std::vector<BlockSpan>& mine) {
    for (FlightsWorker& w : workers) {
        addTally(run.tally, w.tally);
        for (size_t b = 0; b < run.phases.size(); ++b) addTotals(run.phases[b], w.phases[b]);
        run.stateStore.push_back(std::move(w.states));
        const std::vector<FlightState>& held = run.stateStore.back();
        for (size_t j = 0; j < w.statesAt.size(); ++j) kept.emplace_back(w.statesAt[j], &held[j]);
        w.statesAt = {};
        mine.insert(mine.end(), w.flown.begin(), w.flown.end());
    }
}

void putStatesInOrder(Flights& run, std::vector<std::pair<uint64_t, const FlightState*>>& kept) {
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    run.statesAt.reserve(kept.size());
    run.states.reserve(kept.size());
    for (const auto& [k, state] : kept) {
        run.statesAt.push_back(k);
        run.states.push_back(state);
    }
}

}  // namespace

// NOLINTNEXTLINE(readability-function-size): split with the flights layer's request of keepers.
Flights flyLaunches(const FlightsRequest& req, const RunProgress& progress) {
    if (const char* why = refusedRequest(req)) throw std::invalid_argument(std::string("flyLaunches: ") + why);
    const FlightsLegs legs = flightsLegs(req);
    const uint64_t count = legs.plan.count;
    for (Keeper* k : req.keepers) k->begin(legs.plan);
    Flights run{};
    if (req.keepOutcomes) run.outcomes.resize(count);
    if (req.keepBounces) run.bounced.resize(count);
    if (req.keepLaunched) run.launched.resize(count);
    if (req.keepReach) run.reach.resize(count);

    auto make = [&] { return makeFlightsWorker(legs); };
    auto fly = [&](FlightsWorker& w, uint64_t from, uint64_t to) {
        uint64_t flown = 0;
        for (uint64_t b = from; b < to; ++b)
            flown += flyFlightsBlock(w, legs, run, legs.blocks[b].first, legs.blocks[b].last);
        return flown;
    };
    auto begin = std::chrono::steady_clock::now();
    WorkersRun<FlightsWorker> crew =
        runWorkers<FlightsWorker>(BlockPlan{legs.blocks.size(), 1, req.threads, req.cancel, true}, make, fly, progress);

    run.threads = crew.ran.threads;
    run.seconds = crew.ran.seconds;
    // A flight cut short leaves its block's figures wrong: the flag counts even when every block
    // had started.
    run.cancelled = crew.ran.cancelled || (req.cancelInFlight && req.cancel != nullptr && req.cancel->load());
    run.flights = count;
    run.tally = newTally(req.heat);
    run.phases.assign(static_cast<size_t>(std::max(0, req.phaseBins)), StatsTotals{});
    std::vector<std::pair<uint64_t, const FlightState*>> kept;
    std::vector<BlockSpan> mine;
    gatherWorkers(run, crew.workers, kept, mine);
    for (size_t k = 0; k < req.keepers.size(); ++k) {
        std::vector<std::unique_ptr<KeeperPart>> parts;
        for (FlightsWorker& w : crew.workers) parts.push_back(std::move(w.parts[k]));
        req.keepers[k]->gather(parts);
    }
    if (ranks().count() > 1) {
        shareFlights(run, req, mine, kept);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    sortStuckBalls(run.tally);
    putStatesInOrder(run, kept);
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

}  // namespace pel
