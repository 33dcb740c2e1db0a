// The flights layer: a launch set flown over a layout, and what each launch did kept for the
// experiments built on it (its visits per pocket, frames, stuck, the nails it bounced off, the
// watched places it came near, and for a change of the layout the state from which it can be
// flown again). Every experiment flies through here, sampled or exact alike; what differs
// between them is only what they ask to keep and which launches they fly. Its runs are shared
// among the process's ranks (analysis/ranks.h): every rank gets back the whole run's figures
// and kept records, the same as one rank alone would get.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/blocks.h"
#include "analysis/launch_set.h"
#include "analysis/ranks.h"
#include "analysis/totals.h"

namespace pel {

using SlotBits = std::array<uint64_t, (kNailSlots + 63) / 64>;

inline bool hasSlot(const SlotBits& bits, int slot) {
    return ((bits[static_cast<size_t>(slot / 64)] >> (slot % 64)) & 1) != 0;
}
inline void addSlot(SlotBits& bits, int slot) { bits[static_cast<size_t>(slot / 64)] |= uint64_t{1} << (slot % 64); }

// Whether log names a bounce off nail n: a bounce names its nail by centre.
inline bool bouncedOff(const BounceLog& log, const Nail& n) {
    for (int e = 0; e < log.count; ++e) {
        if (static_cast<double>(n.x) == log.x[e] && static_cast<double>(n.y) == log.y[e]) return true;
    }
    return false;
}

// Every slot of layout standing at a centre that log names.
SlotBits bouncedSlots(const BounceLog& log, const NailTable& layout);

// A place to watch: within contact (radius 0), or within radius of it (LaunchRecord::near).
struct Place {
    int32_t x, y;
    double radius = 0.0;
};

// The step's watch over the first kMaxWatch of places, its near bits clear.
std::unique_ptr<WatchList> watchListOf(const std::vector<Place>& places);

// A worker's own sinks, set on its flyer's observer: a bounce log, a watch over places.
struct FlyerSinks {
    std::unique_ptr<BounceLog> log;
    std::unique_ptr<WatchList> watch;
};
// bounces: a log of each flight's bounces; places set: a watch over them.
FlyerSinks sinksOn(Flyer& flyer, bool bounces, const std::vector<Place>* places);

// How two culled layouts differ, slot by slot: the slots whose nail went away or moved (a
// flight can change there only if it bounced off one of them), and the places where a nail
// stands in B that did not stand in that slot in A (a flight can change there only if it came
// within contact of one of them).
struct LayoutChange {
    SlotBits removed;
    std::vector<Place> added;
};
// Where a flight may have been tested against a nail, kept small (it is kept for every launch
// of a complete set): in each band of kReachBand px down the board, the first and the last
// column of kReachColumn px that the boxes round each stepped frame's tested centres
// (CentreBox) covered there. A place whose contact disc meets none of these spans was never
// within contact of the ball, so a nail taken away or put there cannot change the flight. The
// bands and columns cover the board and the contact distance round it, where every nail stands;
// a box beyond them marks the band or column at their edge.
inline constexpr int kReachBand = 24;
inline constexpr int kReachColumn = 4;
inline constexpr int kReachOrigin = -32;  // px: the left edge of the columns and the top of the bands
inline constexpr int kReachBands = 23;
inline constexpr int kReachColumns = 176;
struct ReachCells {
    // Band b's columns first[b] .. end[b] - 1; none while end[b] is 0 (as zeroed).
    std::array<uint8_t, kReachBands> first, end;
};
static_assert(kReachColumns <= 255);

// One frame's box of tested centres added to reach (an empty box adds nothing).
void markReach(ReachCells& reach, const CentreBox& box);
// Whether a flight with this reach may have been within contact distance of a nail at place.
bool mayReach(const ReachCells& reach, const Place& place);

struct FlightsRequest {
    const LaunchSet* launches;
    NailTable layout;  // as read; each game culls it as its first frame would
    int threads = 1;
    int64_t frameCap = kStuckFrames;
    bool heat = false;          // count where the centres were after every substep, weighted
    int phaseBins = 0;          // > 0: totals per bin of launch position as well
    bool keepOutcomes = false;  // each launch's LaunchRecord
    bool keepBounces = false;   // each launch's bounced slots
    bool keepLaunched = false;  // each launch's Launched
    std::vector<Place> watch;   // at most kMaxWatch places to note each launch's coming near (not with keepStatesFor)
    bool keepReach = false;     // each launch's ReachCells (of the frames flown, with from)
    // Set: fly only these launches of the set (ascending); the figures are theirs alone.
    const std::vector<uint64_t>* only = nullptr;
    // Set (with only): take up launch only[k] from from[k], where a flight over another layout
    // left it (FlightState); the figures then cover only the frames flown from there.
    const std::vector<const FlightState*>* from = nullptr;
    // Set: watch change->added, and keep the state of every launch that may fly otherwise under
    // the change (it came within contact of an added place, or bounced off a removed slot) at
    // the start of the stepped frame in which it first did: up to there it flies the same under
    // both layouts, so the other layout's flight can be taken up from there.
    const LayoutChange* keepStatesFor = nullptr;
    const std::atomic<bool>* cancel = nullptr;  // true: stop after the blocks under way
    // The flights themselves look at cancel (every kCancelFrames frames), not only the blocks.
    bool cancelInFlight = false;
    uint64_t block = kBallsPerBlock;
    // Set: called on each thread that flies, before its first flight (a lower priority, say).
    void (*threadStart)() = nullptr;
    std::atomic<uint64_t>* done = nullptr;  // launches flown so far, for a progress bar
};

struct Flights {
    Tally tally;                         // every launch flown, weighted: totals, heat, stuck
    std::vector<StatsTotals> phases;     // per bin of launch position, when asked for
    std::vector<LaunchRecord> outcomes;  // kept: one per launch flown, in the order flown
    std::vector<SlotBits> bounced;       // kept: one per launch flown
    std::vector<Launched> launched;      // kept: one per launch flown
    std::vector<ReachCells> reach;       // kept: one per launch flown
    // keepStatesFor: the positions (ascending) of the launches that may fly otherwise, and
    // their states where they first could (held in stateStore, as the threads kept them).
    std::vector<uint64_t> statesAt;
    std::vector<const FlightState*> states;
    std::vector<std::vector<FlightState>> stateStore;
    uint64_t flights;  // launches flown
    int threads;       // of this rank
    double seconds;    // wall-clock time of the flights alone (and of bringing the ranks' together)
    bool cancelled;    // stopped early: the figures cover only the blocks done
};

// Why the request cannot be flown as it says (its parts would act on each other unseen), or
// null when it can: watch at the same time as keepStatesFor (which watches its change's places
// instead), more places to watch than a flight watches (kMaxWatch), from without only or of
// another length, only out of order.
const char* refusedRequest(const FlightsRequest& request);

// Flies the request's launches on its threads (and ranks). Unless cancelled, everything but the
// time and the threads depends only on the layout, the launches and the frame cap. A refused
// request (refusedRequest) throws std::invalid_argument before any flight.
Flights flyLaunches(const FlightsRequest& request, const RunProgress& progress = {});

// The launch index of position k of a request's flights.
inline uint64_t launchAt(const FlightsRequest& r, uint64_t k) { return r.only != nullptr ? (*r.only)[k] : k; }

// A layout that differs from another in a nail or a few, and the launches to fly over it (their
// indices in the set, ascending).
struct Variant {
    NailTable layout;
    std::vector<uint32_t> launches;
};

// What a run of variants adds up: one Sums per thread that flew, on every rank the Sums of all
// the ranks' threads, for the caller to add together. Sums travels between ranks as bytes: a
// plain record of whole numbers, or a vector of them.
// Launches first .. last - 1 of a variant's list.
struct VariantSpan {
    uint64_t variant, first, last;
};

template <typename Sums>
struct VariantsRun {
    std::vector<Sums> sums;
    BlockRun ran;                    // this rank's threads and time; cancelled: on any rank
    std::vector<VariantSpan> flown;  // what this rank's threads flew
};

// Each rank's sums, and whether it was cut short, brought to every rank in rank order.
template <typename Sums>
void shareSums(std::vector<Sums>& sums, bool& cancelled) {
    Ranks& all = ranks();
    if (all.count() == 1) return;
    std::string bytes;
    putPlain(bytes, static_cast<uint8_t>(cancelled));
    putPlain(bytes, static_cast<uint64_t>(sums.size()));
    for (const Sums& s : sums) putPlain(bytes, s);
    std::vector<std::string> every = all.gather(bytes);
    sums.clear();
    for (std::string& from : every) {
        PlainReader in{from};
        uint8_t cut = 0;
        uint64_t n = 0;
        in.take(cut);
        in.take(n);
        cancelled = cancelled || cut != 0;
        for (uint64_t k = 0; k < n; ++k) in.take(sums.emplace_back());
        from = {};
    }
}

// What a visit kept of each launch (kept[variant][k]) where another rank flew it, brought to
// every rank; mine: the spans this rank flew. Kept travels as bytes: a plain record.
template <typename Kept>
void shareKept(const std::vector<VariantSpan>& mine, std::vector<std::vector<Kept>>& kept) {
    Ranks& all = ranks();
    if (all.count() == 1) return;
    std::string bytes;
    putPlain(bytes, mine);
    for (const VariantSpan& s : mine) putPlain(bytes, kept[s.variant].data() + s.first, s.last - s.first);
    std::vector<std::string> every = all.gather(bytes);
    for (size_t r = 0; r < every.size(); ++r) {
        if (static_cast<int>(r) == all.self()) continue;
        PlainReader in{every[r]};
        std::vector<VariantSpan> spans;
        in.take(spans);
        for (const VariantSpan& s : spans) in.take(kept[s.variant].data() + s.first, s.last - s.first);
        every[r] = {};
    }
}

// Flies every variant's launches over its layout, in blocks of one variant at a time handed to
// whichever thread (of whichever rank) is free; visit(worker, variant, k, record) gets the
// flight of launch variants[variant].launches[k] on the worker's own thread. A Worker has a
// Flyer named flyer and its Sums named sums; make() builds one per thread. A block's visits may
// stop early: visit returns false when the rest of that variant's flights in the block need not
// fly. What a visit keeps of each launch besides its sums stays on the rank that flew it
// (shareKept brings it together).
template <typename Worker, typename Make, typename Visit>
VariantsRun<decltype(Worker::sums)> flyVariants(const LaunchSet& set, const std::vector<Variant>& variants, int threads,
                                                int64_t frameCap, const std::atomic<bool>* cancel, Make make,
                                                Visit visit, const RunProgress& progress = {}) {
    using Sums = decltype(Worker::sums);
    struct Task {
        size_t variant;
        size_t first, last;
    };
    std::vector<Task> tasks;
    for (size_t v = 0; v < variants.size(); ++v) {
        const size_t n = variants[v].launches.size();
        for (size_t at = 0; at < n; at += kBallsPerBlock)
            tasks.push_back(Task{v, at, std::min(n, at + kBallsPerBlock)});
    }
    struct Crew {
        Worker w;
        std::vector<VariantSpan> flown;
    };
    auto run = [&](Crew& c, uint64_t from, uint64_t to) {
        uint64_t flown = 0;
        for (uint64_t t = from; t < to; ++t) {
            const Task& task = tasks[t];
            const Variant& variant = variants[task.variant];
            for (size_t k = task.first; k < task.last; ++k) {
                const uint64_t i = variant.launches[k];
                const LaunchRecord b = flyLaunch(c.w.flyer, variant.layout, set, i, frameCap);
                if (!visit(c.w, task.variant, k, b)) break;
            }
            c.flown.push_back(VariantSpan{task.variant, task.first, task.last});
            flown += task.last - task.first;
        }
        return flown;
    };
    auto begin = std::chrono::steady_clock::now();
    WorkersRun<Crew> crew = runWorkers<Crew>(
        BlockPlan{tasks.size(), 1, threads, cancel, true},
        [&] {
            return Crew{make(), {}};
        },
        run, progress);
    VariantsRun<Sums> out;
    out.ran = crew.ran;
    for (Crew& c : crew.workers) {
        out.sums.push_back(std::move(c.w.sums));
        out.flown.insert(out.flown.end(), c.flown.begin(), c.flown.end());
    }
    shareSums(out.sums, out.ran.cancelled);
    out.ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return out;
}

LayoutChange layoutChange(const NailTable& a, const NailTable& b);

}  // namespace pel
