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

// A request to fly launches part of set over layout, each taken up from its state in from when
// given (states holds them for the request, so it must outlive the flight).
FlightsRequest partRequest(const LaunchSet& set, const NailTable& layout, int threads, int64_t frameCap,
                           const std::vector<uint64_t>& part, const ResumeStates* from, ResumeStates& states,
                           const std::atomic<bool>* cancel, Ranks* ranks) {
    FlightsRequest req{};
    req.launches = &set;
    req.layout = layout;
    req.threads = threads;
    req.frameCap = frameCap;
    req.only = &part;
    if (from != nullptr) {
        states.clear();
        for (uint64_t i : part) states.push_back((*from)[i]);
        req.from = &states;
    }
    req.cancel = cancel;
    req.ranks = ranks;
    return req;
}

// The frames a flight of part's k-th launch flew: from its state where it was taken up.
auto framesFlown(const LaunchRecord& r, const ResumeStates* from, const ResumeStates& states, size_t k) {
    return r.frames - (from != nullptr && states[k] != nullptr ? states[k]->frames : 0);
}

}  // namespace

uint32_t maskOf(const TuneMove& move) {
    uint32_t m = 0;
    for (int k : move.nails) m |= uint32_t{1} << k;
    return m;
}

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
                    std::vector<LaunchRecord>& into, const ResumeStates* from, uint64_t* frames, Ranks* ranks) {
    const uint64_t count = which != nullptr ? which->size() : set.size();
    std::vector<uint64_t> part;
    std::vector<const FlightState*> states;
    for (uint64_t at = 0; at < count; at += kChunk) {
        const uint64_t end = std::min(count, at + kChunk);
        part.clear();
        for (uint64_t k = at; k < end; ++k) part.push_back(which != nullptr ? (*which)[k] : k);
        FlightsRequest req = partRequest(set, layout, threads, kStuckFrames, part, from, states, cancel, ranks);
        req.keepOutcomes = true;
        req.watch = nails.watch;
        Flights f = flyLaunches(req);
        if (f.cancelled) return false;
        for (size_t k = 0; k < part.size(); ++k) {
            LaunchRecord& r = into[part[k]];
            r = f.outcomes[k];
            if (frames != nullptr) *frames += framesFlown(r, from, states, k);
        }
    }
    return true;
}

bool flyKeepingStates(const NailTable& layout, const LaunchSet& set, const MovableNails& nails, int threads,
                      const std::atomic<bool>* cancel, std::vector<LaunchRecord>& into,
                      std::vector<std::vector<FlightState>>& store, ResumeStates& from, const RunProgress& progress,
                      Ranks* ranks) {
    // The watches as a change's added places: the flights layer keeps each launch's state where
    // it first comes near one of them, and its near bits are those of the watches.
    LayoutChange watched{};
    watched.added = nails.watch;
    into.assign(set.size(), LaunchRecord{});
    from.assign(set.size(), nullptr);
    store.clear();
    std::vector<uint64_t> part;
    ResumeStates none;  // every launch from the shooter
    for (uint64_t at = 0; at < set.size(); at += kChunk) {
        const uint64_t end = std::min(set.size(), at + kChunk);
        part.clear();
        for (uint64_t i = at; i < end; ++i) part.push_back(i);
        FlightsRequest req = partRequest(set, layout, threads, kStuckFrames, part, nullptr, none, cancel, ranks);
        req.keepOutcomes = true;
        req.keepStatesFor = &watched;
        RunProgress chunkProgress;
        if (progress) chunkProgress = [&progress, at](uint64_t done, double s) { progress(at + done, s); };
        Flights f = flyLaunches(req, chunkProgress);
        if (f.cancelled) return false;
        for (size_t k = 0; k < part.size(); ++k) into[part[k]] = f.outcomes[k];
        std::vector<FlightState>& held = store.emplace_back();
        held.reserve(f.states.size());
        for (size_t j = 0; j < f.states.size(); ++j) held.push_back(*f.states[j]);
        for (size_t j = 0; j < f.statesAt.size(); ++j) from[part[f.statesAt[j]]] = &held[j];
        if (progress) progress(end, f.seconds);
    }
    return true;
}

bool statesNear(const NailTable& layout, const LaunchSet& set, const std::vector<uint32_t>& launches,
                const std::vector<Place>& places, int64_t frameCap, int threads, const std::atomic<bool>* cancel,
                const ResumeStates* from, std::vector<FlightState>& store, ResumeStates& out, uint64_t* frames,
                Ranks* ranks) {
    LayoutChange watched{};
    watched.added = places;
    std::vector<uint64_t> part(launches.begin(), launches.end());
    std::vector<const FlightState*> states;
    FlightsRequest req = partRequest(set, layout, threads, frameCap, part, from, states, cancel, ranks);
    req.keepStatesFor = &watched;
    Flights f = flyLaunches(req);
    if (f.cancelled) return false;
    if (frames != nullptr) {
        *frames += f.tally.totals.frameSum;
        for (const FlightState* state : states) *frames -= state != nullptr ? static_cast<uint64_t>(state->frames) : 0;
    }
    store.clear();
    store.reserve(f.states.size());
    for (const FlightState* state : f.states) store.push_back(*state);
    out.assign(set.size(), nullptr);
    // A launch that never came near one of the places keeps its earlier state.
    if (from != nullptr) {
        for (uint64_t i : part) out[i] = (*from)[i];
    }
    for (size_t j = 0; j < f.statesAt.size(); ++j) {
        const uint64_t i = part[f.statesAt[j]];
        // The flights layer counts a kept state's frames from where the flight was taken up.
        if (from != nullptr && (*from)[i] != nullptr) store[j].frames += (*from)[i]->frames;
        out[i] = &store[j];
    }
    return true;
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

namespace {

// Launches flown per call of the flights layer while a move may still be stopped for its stuck
// draws: small next to a confirmation of millions, large next to a block of the threads.
constexpr uint64_t kStuckChunk = uint64_t{1} << 15;

// A flight's change against launch i's record before it, into the move's sums.
void addChange(MoveChange& sum, const LaunchRecord& b, const LaunchRecord& before, uint64_t weight, uint64_t frames,
               const PocketSigns& signs) {
    ++sum.flights;
    sum.frames += frames;
    if (b.stuck) {
        sum.stalls = true;
        sum.stuckDraws += weight;
    }
    int64_t weighted = 0;
    for (size_t p = 0; p < kPocketCount; ++p) {
        const int64_t d = b.visits[p] - before.visits[p];
        sum.visits[p] += d * static_cast<int64_t>(weight);
        weighted += signs[p] * d;
    }
    addPaired(sum.signed_, weighted, weight);
}

// What every way of measuring moves shares: the moves and where they fly from, against what.
struct MoveFlights {
    const NailTable& layout;
    const MovableNails& nails;
    const std::vector<TuneMove>& moves;
    const LaunchSet& set;
    const std::vector<LaunchRecord>& balls;
    const PocketSigns& signs;
    int64_t frameCap;
    int threads;
    const std::atomic<bool>* cancel;
    const ResumeStates* from;
    Ranks* ranks;
};

// Move m's launches flown over its variant, part by part; the change against balls summed in
// launch order (whole numbers: the split over threads and ranks cannot show).
bool measureMove(const MoveFlights& mf, size_t m, const std::vector<uint32_t>& launches, MoveChange& sum,
                 std::vector<LaunchRecord>* kept, uint64_t stuckAllowed) {
    const NailTable variant = movedLayout(mf.layout, mf.nails, mf.moves[m]);
    const uint64_t chunk = kept != nullptr && stuckAllowed != UINT64_MAX ? kStuckChunk : kChunk;
    std::vector<uint64_t> part;
    std::vector<const FlightState*> states;
    if (kept != nullptr) kept->resize(launches.size());
    for (size_t at = 0; at < launches.size(); at += chunk) {
        const size_t end = std::min<size_t>(launches.size(), at + chunk);
        part.assign(launches.begin() + static_cast<std::ptrdiff_t>(at),
                    launches.begin() + static_cast<std::ptrdiff_t>(end));
        FlightsRequest req =
            partRequest(mf.set, variant, mf.threads, mf.frameCap, part, mf.from, states, mf.cancel, mf.ranks);
        req.keepOutcomes = true;
        if (kept != nullptr) req.watch = mf.nails.watch;
        Flights f = flyLaunches(req);
        if (f.cancelled) return false;
        for (size_t k = 0; k < part.size(); ++k) {
            const LaunchRecord& b = f.outcomes[k];
            const uint64_t i = part[k];
            addChange(sum, b, mf.balls[i], mf.set.weight(i), framesFlown(b, mf.from, states, k), mf.signs);
            if (kept != nullptr) (*kept)[at + k] = b;
        }
        if (sum.stuckDraws > stuckAllowed) {
            sum.overStuck = true;
            return true;
        }
    }
    return true;
}

// Moves first .. last - 1, each over its variant, in one run from one pool of blocks: a move of
// a screen flies a few hundred launches, too few to keep every thread busy alone.
bool measureTogether(const MoveFlights& mf, size_t first, size_t last, std::vector<std::vector<uint32_t>>& launches,
                     std::vector<MoveChange>& out) {
    std::vector<Variant> variants;
    std::vector<const FlightState*> states;
    for (size_t m = first; m < last; ++m) {
        if (mf.from != nullptr) {
            for (uint32_t i : launches[m]) states.push_back((*mf.from)[i]);
        }
        variants.push_back(Variant{movedLayout(mf.layout, mf.nails, mf.moves[m]), std::move(launches[m])});
    }
    FlightsRequest req{};
    req.launches = &mf.set;
    req.threads = mf.threads;
    req.frameCap = mf.frameCap;
    req.variants = &variants;
    if (mf.from != nullptr) req.from = &states;
    req.keepOutcomes = true;
    req.cancel = mf.cancel;
    req.ranks = mf.ranks;
    Flights f = flyLaunches(req);
    if (f.cancelled) return false;
    size_t at = 0;
    for (size_t m = first; m < last; ++m) {
        for (uint32_t i : variants[m - first].launches) {
            const LaunchRecord& b = f.outcomes[at];
            addChange(out[m], b, mf.balls[i], mf.set.weight(i), framesFlown(b, mf.from, states, at), mf.signs);
            ++at;
        }
    }
    return true;
}

}  // namespace

bool measureMoves(const NailTable& layout, const MovableNails& nails, const std::vector<TuneMove>& moves,
                  std::vector<std::vector<uint32_t>> launches, const LaunchSet& set,
                  const std::vector<LaunchRecord>& balls, const PocketSigns& signs, int64_t frameCap, int threads,
                  const std::atomic<bool>* cancel, std::vector<MoveChange>& out,
                  std::vector<std::vector<LaunchRecord>>* kept, uint64_t stuckAllowed, const ResumeStates* from,
                  Ranks* ranks) {
    const MoveFlights mf{layout, nails, moves, set, balls, signs, frameCap, threads, cancel, from, ranks};
    out.assign(moves.size(), MoveChange{});
    if (kept != nullptr) kept->assign(moves.size(), {});
    for (size_t m = 0; m < moves.size();) {
        // Moves whose records are kept (or that fly many launches) one at a time, in parts; the
        // others together, as many as one part holds.
        if (kept != nullptr || launches[m].size() >= kChunk) {
            if (!measureMove(mf, m, launches[m], out[m], kept != nullptr ? &(*kept)[m] : nullptr, stuckAllowed))
                return false;
            ++m;
            continue;
        }
        size_t last = m;
        for (uint64_t total = 0; last < moves.size() && total + launches[last].size() <= kChunk; ++last)
            total += launches[last].size();
        if (!measureTogether(mf, m, last, launches, out)) return false;
        m = last;
    }
    return true;
}

}  // namespace pel
