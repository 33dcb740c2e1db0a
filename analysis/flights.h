// The flights layer: a launch set flown over a layout (or over variants of it), and what each
// launch did kept for the experiments built on it (its visits per pocket, frames, stuck, the
// nails it bounced off, the watched places it came near, and for a change of the layout the
// state from which it can be flown again). Every experiment flies through here, sampled or exact alike; what differs
// between them is only what they ask to keep and which launches they fly. Its runs are shared
// among the process's ranks (analysis/ranks.h): every rank gets back the whole run's figures
// and kept records, the same as one rank alone would get.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/blocks.h"
#include "analysis/keeper.h"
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

// A layout that differs from another in a nail or a few, and the launches to fly over it (their
// indices in the set, ascending).
struct Variant {
    NailTable layout;
    std::vector<uint32_t> launches;
};

struct FlightsRequest {
    const LaunchSet* launches;
    NailTable layout;  // as read; each game culls it as its first frame would
    int threads = 1;
    int64_t frameCap = kStuckFrames;
    // What to keep, beyond every flight's totals and stuck balls: each is one keeper
    // (analysis/keepers.cpp), and the request's own keepers follow them.
    bool heat = false;          // count where the centres were after every substep, weighted
    int phaseBins = 0;          // > 0: totals per bin of launch position as well
    bool keepOutcomes = false;  // each launch's LaunchRecord
    bool keepBounces = false;   // each launch's bounced slots
    bool keepLaunched = false;  // each launch's Launched
    std::vector<Place> watch;   // at most kMaxWatch places to note each launch's coming near (not with keepStatesFor)
    bool keepReach = false;     // each launch's ReachCells (of the frames flown, with from)
    // Which launches (at most one of these set; none: every launch of the set, over layout):
    // only: these launches of the set (ascending); the figures are theirs alone.
    const std::vector<uint64_t>* only = nullptr;
    // from (with only, or variants): take up the launch at position k (only[k], or a variant's)
    // from from[k], where a flight over another layout left it (FlightState); the figures then
    // cover only the frames flown from there.
    const std::vector<const FlightState*>* from = nullptr;
    // variants: each variant's launches over its own layout (layout unused), in blocks of one
    // variant at a time from one pool shared by every thread and rank; a keeper may stop the
    // rest of a block (KeeperPart::keep). Position first[v] + k (FlightsPlan) is launch k of
    // variant v, and the kept records follow the positions.
    const std::vector<Variant>* variants = nullptr;
    // Set: watch change->added, and keep the state of every launch that may fly otherwise under
    // the change (it came within contact of an added place, or bounced off a removed slot) at
    // the start of the stepped frame in which it first did: up to there it flies the same under
    // both layouts, so the other layout's flight can be taken up from there.
    const LayoutChange* keepStatesFor = nullptr;
    // The caller's own keepers (keeper.h), after those of what it names above.
    std::vector<Keeper*> keepers;
    const std::atomic<bool>* cancel = nullptr;  // true: stop after the blocks under way
    // The flights themselves look at cancel (every kCancelFrames frames), not only the blocks.
    bool cancelInFlight = false;
    uint64_t block = kBallsPerBlock;
    // Set: called on each thread that flies, before its first flight (a lower priority, say).
    void (*threadStart)() = nullptr;
    std::atomic<uint64_t>* done = nullptr;  // launches flown so far, for a progress bar
    Ranks* ranks = nullptr;                 // the ranks the run is shared among: null, one rank alone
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
// null when it can: watch at the same time as keepStatesFor or another keeper's watch (a flight
// has one), more places to watch than a flight watches (kMaxWatch), from without only or of
// another length, only out of order, variants with only, bounced slots or states of a change.
const char* refusedRequest(const FlightsRequest& request);

// Flies the request's launches on its threads (and ranks). Unless cancelled, everything but the
// time and the threads depends only on the layout, the launches and the frame cap. A refused
// request (refusedRequest) throws std::invalid_argument before any flight.
Flights flyLaunches(const FlightsRequest& request, const RunProgress& progress = {});

LayoutChange layoutChange(const NailTable& a, const NailTable& b);

}  // namespace pel
