// The tune search's flights, all on the flights layer; every figure is an integer sum over
// launches, so the split over threads cannot show in it.
#include "analysis/tune_measure.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace pel {

namespace {

// Launches flown per call of the flights layer, so that what it keeps of them (60 bytes a
// launch) never grows with the search's balls.
constexpr uint64_t kChunk = uint64_t{1} << 18;

// Bit k: launch bounced off movable nail k where it stands in layout, or came within watch k.
uint32_t reachOf(const BounceLog& log, uint32_t near, const NailTable& layout, const MovableNails& nails) {
    if (log.full) return ~uint32_t{0};
    uint32_t bits = near;
    for (size_t k = 0; k < nails.slots.size(); ++k) {
        const Nail& n = layout.slot[nails.slots[k]];
        if (n.active == 1 && bouncedOff(log, n)) bits |= uint32_t{1} << k;
    }
    return bits;
}

uint32_t reachOf(const SlotBits& bounced, uint32_t near, const MovableNails& nails) {
    uint32_t bits = near;
    for (size_t k = 0; k < nails.slots.size(); ++k) {
        if (hasSlot(bounced, nails.slots[k])) bits |= uint32_t{1} << k;
    }
    return bits;
}

uint32_t maskOf(const TuneMove& move) {
    uint32_t m = 0;
    for (int k : move.nails) m |= uint32_t{1} << k;
    return m;
}

}  // namespace

MovableNails movableNails(const NailTable& start, const std::vector<int>& slots, int radius) {
    MovableNails out;
    const double reach = kNailContact + static_cast<double>(radius) * std::sqrt(2.0) + 1e-3;
    for (int s : slots) {
        if (out.slots.size() == static_cast<size_t>(kMaxWatch)) break;
        out.slots.push_back(s);
        out.watch.push_back(Place{start.slot[s].x, start.slot[s].y, reach});
    }
    return out;
}

bool flySearchBalls(const NailTable& layout, const LaunchSet& set, const MovableNails& nails,
                    const std::vector<uint64_t>* which, int threads, const std::atomic<bool>* cancel,
                    std::vector<LaunchRecord>& into) {
    const uint64_t count = which != nullptr ? which->size() : set.size();
    std::vector<uint64_t> part;
    for (uint64_t at = 0; at < count; at += kChunk) {
        const uint64_t end = std::min(count, at + kChunk);
        part.clear();
        for (uint64_t k = at; k < end; ++k) part.push_back(which != nullptr ? (*which)[k] : k);
        FlightsRequest req{};
        req.launches = &set;
        req.layout = layout;
        req.threads = threads;
        req.keepOutcomes = true;
        req.keepBounces = true;
        req.watch = nails.watch;
        req.only = &part;
        req.cancel = cancel;
        Flights f = flyLaunches(req);
        if (f.cancelled) return false;
        for (size_t k = 0; k < part.size(); ++k) {
            LaunchRecord& r = into[part[k]];
            r = f.outcomes[k];
            r.near = reachOf(f.bounced[k], r.near, nails);
        }
    }
    return true;
}

VisitCounts flyCounts(const NailTable& layout, const LaunchSet& set, uint64_t from, uint64_t to, int threads,
                      const std::atomic<bool>* cancel) {
    std::vector<uint64_t> part;
    VisitCounts out{};
    for (uint64_t at = from; at < to; at += kChunk) {
        part.clear();
        for (uint64_t i = at; i < std::min(to, at + kChunk); ++i) part.push_back(i);
        FlightsRequest req{};
        req.launches = &set;
        req.layout = layout;
        req.threads = threads;
        req.only = &part;
        req.cancel = cancel;
        Flights f = flyLaunches(req);
        for (size_t p = 0; p < kPocketCount; ++p) out[p] += f.tally.totals.visits[p];
    }
    return out;
}

NailTable movedLayout(const NailTable& layout, const MovableNails& nails, const TuneMove& move) {
    NailTable out = layout;
    for (size_t j = 0; j < move.nails.size(); ++j) {
        const int slot = nails.slots[static_cast<size_t>(move.nails[j])];
        setNail(out, slot, Nail{1, move.to[j][0], move.to[j][1]});
    }
    return out;
}

std::vector<uint32_t> launchesReached(const std::vector<LaunchRecord>& balls, const TuneMove& move, uint64_t first,
                                      uint64_t last) {
    const uint32_t mask = maskOf(move);
    std::vector<uint32_t> out;
    for (uint64_t i = first; i < last; ++i) {
        if ((balls[i].near & mask) != 0) out.push_back(static_cast<uint32_t>(i));
    }
    return out;
}

bool measureMoves(const NailTable& layout, const MovableNails& nails, const std::vector<TuneMove>& moves,
                  std::vector<std::vector<uint32_t>> launches, const LaunchSet& set,
                  const std::vector<LaunchRecord>& balls, const PocketSigns& signs, int64_t frameCap, int threads,
                  const std::atomic<bool>* cancel, std::vector<MoveChange>& out,
                  std::vector<std::vector<LaunchRecord>>* kept, uint64_t stuckAllowed) {
    std::vector<Variant> variants;
    // Stuck weight per move over every thread: a stuck flight runs to the frame cap, so once a
    // move is sure to be refused for its stuck draws, its other flights are not worth flying.
    std::vector<std::atomic<uint64_t>> stuckSeen(moves.size());
    if (kept != nullptr) {
        kept->assign(moves.size(), {});
        for (size_t m = 0; m < moves.size(); ++m) (*kept)[m].resize(launches[m].size());
    }
    for (size_t m = 0; m < moves.size(); ++m)
        variants.push_back(Variant{movedLayout(layout, nails, moves[m]), std::move(launches[m])});
    SumsKeeper<std::vector<MoveChange>, LaunchRecord> changes;
    changes.make = [&] { return std::vector<MoveChange>(moves.size()); };
    changes.kept = kept;
    changes.bounces = kept != nullptr;
    changes.add = [&](std::vector<MoveChange>& sums, const Flight& f) {
        const size_t m = f.variant;
        const uint64_t k = f.k;
        const LaunchRecord& b = f.record;
        MoveChange& sum = sums[m];
        const uint64_t i = f.launch;
        const uint64_t weight = set.weight(i);
        ++sum.flights;
        if (b.stuck) {
            sum.stalls = true;
            sum.stuckDraws += weight;
            if (kept != nullptr && stuckSeen[m].fetch_add(weight) + weight > stuckAllowed) {
                sum.overStuck = true;
                return false;
            }
        }
        if (kept != nullptr && stuckSeen[m].load() > stuckAllowed) {
            sum.overStuck = true;
            return false;
        }
        int64_t weighted = 0;
        for (size_t p = 0; p < kPocketCount; ++p) {
            int64_t d = b.visits[p] - balls[i].visits[p];
            sum.visits[p] += d * static_cast<int64_t>(weight);
            weighted += signs[p] * d;
        }
        addPaired(sum.signed_, weighted, weight);
        if (kept != nullptr) {
            LaunchRecord& r = (*kept)[m][k];
            r = b;
            r.near = reachOf(*f.flyer.step->observer.bounces, b.near, variants[m].layout, nails);
            return true;
        }
        // Once a flight of the move stalls, its figures no longer count: the rest of its
        // launches in the block need not fly.
        return !b.stuck;
    };
    FlightsRequest req{};
    req.launches = &set;
    req.threads = threads;
    req.frameCap = frameCap;
    req.cancel = cancel;
    req.variants = &variants;
    if (kept != nullptr) req.watch = nails.watch;
    req.keepers = {&changes};
    const Flights ran = flyLaunches(req);
    out.assign(moves.size(), MoveChange{});
    if (ran.cancelled) return false;
    for (const std::vector<MoveChange>& sums : changes.sums) {
        for (size_t m = 0; m < moves.size(); ++m) {
            const MoveChange& s = sums[m];
            for (size_t p = 0; p < kPocketCount; ++p) out[m].visits[p] += s.visits[p];
            addPaired(out[m].signed_, s.signed_);
            out[m].stalls = out[m].stalls || s.stalls;
            out[m].overStuck = out[m].overStuck || s.overStuck;
            out[m].flights += s.flights;
            out[m].stuckDraws += s.stuckDraws;
        }
    }
    return true;
}

}  // namespace pel
