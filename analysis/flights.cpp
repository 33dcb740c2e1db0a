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
#include "analysis/keepers.h"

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
    indexWatch(*w);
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
// together (in launch order once sorted), and each keeper's part of it (mine: the spans of
// launch positions this rank flew).
void shareFlights(Flights& run, const FlightsLegs& legs, const std::vector<BlockSpan>& mine) {
    Ranks& all = ranksOr(legs.req.ranks);
    std::string bytes;
    putPlain(bytes, static_cast<uint8_t>(run.cancelled));
    putPlain(bytes, run.tally.totals);
    putPlain(bytes, run.tally.stuckBalls);
    putPlain(bytes, mine);
    for (const Keeper* k : legs.keepers) k->put(bytes, mine);
    std::vector<std::string> every = all.gather(bytes);
    bytes = {};
    for (size_t r = 0; r < every.size(); ++r) {
        if (static_cast<int>(r) == all.self()) continue;
        PlainReader in{every[r]};
        uint8_t cut = 0;
        StatsTotals totals{};
        std::vector<StuckBall> stuck;
        std::vector<BlockSpan> spans;
        in.take(cut);
        in.take(totals);
        in.take(stuck);
        in.take(spans);
        run.cancelled = run.cancelled || cut != 0;
        addTotals(run.tally.totals, totals);
        run.tally.stuckBalls.insert(run.tally.stuckBalls.end(), stuck.begin(), stuck.end());
        for (Keeper* k : legs.keepers) k->take(in, spans);
        every[r] = {};
    }
    for (Keeper* k : legs.keepers) k->reduce(all);
}

}  // namespace

const char* refusedRequest(const FlightsRequest& r) {
    const auto most = static_cast<size_t>(kMaxWatch);
    if (r.keepStatesFor != nullptr && !r.watch.empty())
        return "watch with keepStatesFor (which watches its own places)";
    if (r.watch.size() > most) return "more places to watch than kMaxWatch";
    if (r.keepStatesFor != nullptr && r.keepStatesFor->added.size() > most)
        return "a change adding more places than kMaxWatch";
    uint64_t positions = 0;
    if (r.variants != nullptr) {
        for (const Variant& v : *r.variants) positions += v.launches.size();
    }
    if (r.from != nullptr && r.variants == nullptr && (r.only == nullptr || r.from->size() != r.only->size()))
        return "from without only or variants, or of another length";
    if (r.from != nullptr && r.variants != nullptr && r.from->size() != positions)
        return "from of another length than the variants' launches";
    if (r.only != nullptr && !std::is_sorted(r.only->begin(), r.only->end())) return "only out of order";
    if (r.variants != nullptr && r.only != nullptr) return "variants with only (each variant names its launches)";
    // Bounced slots and states are of one layout's slots, which the variants do not share.
    if (r.variants != nullptr && (r.keepBounces || r.keepStatesFor != nullptr))
        return "variants with keepBounces or keepStatesFor";
    int watches = (r.watch.empty() ? 0 : 1) + (r.keepStatesFor != nullptr ? 1 : 0);
    for (const Keeper* k : r.keepers) watches += k->needs().watch != nullptr ? 1 : 0;
    if (watches > 1) return "two keepers that each watch places of their own";
    return nullptr;
}

namespace {

// This rank's workers brought together: their totals and stuck balls, each keeper's parts, and
// the spans they flew (mine).
void gatherWorkers(Flights& run, const FlightsLegs& legs, std::vector<FlightsWorker>& workers,
                   std::vector<BlockSpan>& mine) {
    for (FlightsWorker& w : workers) {
        addTally(run.tally, w.tally);
        mine.insert(mine.end(), w.flown.begin(), w.flown.end());
    }
    for (size_t k = 0; k < legs.keepers.size(); ++k) {
        std::vector<std::unique_ptr<KeeperPart>> parts;
        parts.reserve(workers.size());
        for (FlightsWorker& w : workers) parts.push_back(std::move(w.parts[k]));
        legs.keepers[k]->gather(parts);
    }
}

WorkersRun<FlightsWorker> flyLegs(const FlightsLegs& legs, const RunProgress& progress) {
    auto make = [&] { return makeFlightsWorker(legs); };
    auto fly = [&](FlightsWorker& w, uint64_t from, uint64_t to) {
        uint64_t flown = 0;
        for (uint64_t b = from; b < to; ++b)
            flown += flyFlightsBlock(w, legs, legs.blocks[b].first, legs.blocks[b].last);
        return flown;
    };
    const FlightsRequest& req = legs.req;
    return runWorkers<FlightsWorker>(BlockPlan{legs.blocks.size(), 1, req.threads, req.cancel, true, req.ranks}, make,
                                     fly, progress);
}

}  // namespace

Flights flyLaunches(const FlightsRequest& req, const RunProgress& progress) {
    if (const char* why = refusedRequest(req)) throw std::invalid_argument(std::string("flyLaunches: ") + why);
    Flights run{};
    run.tally = newTally(false);
    FlightsLegs legs = flightsLegs(req);
    const std::vector<std::unique_ptr<Keeper>> named = keepersOf(req, legs.culled, run);
    for (const auto& k : named) legs.keepers.push_back(k.get());
    legs.keepers.insert(legs.keepers.end(), req.keepers.begin(), req.keepers.end());
    for (Keeper* k : legs.keepers) k->begin(legs.plan);

    auto begin = std::chrono::steady_clock::now();
    WorkersRun<FlightsWorker> crew = flyLegs(legs, progress);
    run.threads = crew.ran.threads;
    run.seconds = crew.ran.seconds;
    // A flight cut short leaves its block's figures wrong: the flag counts even when every block
    // had started.
    run.cancelled = crew.ran.cancelled || (req.cancelInFlight && req.cancel != nullptr && req.cancel->load());
    run.flights = legs.plan.count;
    std::vector<BlockSpan> mine;
    gatherWorkers(run, legs, crew.workers, mine);
    if (ranksOr(req.ranks).count() > 1) {
        shareFlights(run, legs, mine);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    sortStuckBalls(run.tally);
    for (Keeper* k : legs.keepers) k->end();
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
