// The tune search's exact side: the confirmation launches' records over the layout the search
// has confirmed so far, and the exact change of a move against them, flying again only the
// launches the moved nails can reach (no other launch can fly differently).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/tune_measure.h"

namespace pel {

struct ExactState {
    const LaunchSet* set = nullptr;
    std::vector<LaunchRecord> balls;  // one per launch of *set
    VisitCounts counts{};             // weighted
    uint64_t stuckDraws = 0;
    uint64_t noPocketDraws = 0;  // of launches that visit no pocket
    // Where each launch is taken up again by every later flight of it: kept from the first.
    std::vector<std::vector<FlightState>> store;
    ResumeStates from;
};

// Every launch of set over layout, keeping where each may be taken up again. Returns false when
// cancelled. progress: launches flown so far.
bool flyExact(const NailTable& layout, const LaunchSet& set, const MovableNails& nails, int threads,
              const std::atomic<bool>* cancel, ExactState& into, const RunProgress& progress = {},
              Ranks* ranks = nullptr);

// A move's exact figures over the confirmation launches, not yet kept.
struct Confirmation {
    bool done = false;               // false: cancelled
    std::vector<uint32_t> again;     // the launches flown again
    uint64_t frames = 0;             // their stepped frames flown, from where each was taken up
    std::vector<LaunchRecord> kept;  // their records under the move
    VisitCounts counts{};            // the whole set's visits with the move
    uint64_t stuckDraws = 0;         // the whole set's stuck draws with the move
    uint64_t noPocketDraws = 0;      // the whole set's draws that visit no pocket with the move
    bool overStuck = false;          // stopped flying: more than stuckAllowed draws stuck
};

// The launches of ex the move can change.
std::vector<uint32_t> confirmationLaunches(const ExactState& ex, const TuneMove& move);

// The move from layout (whose records ex holds) over ex's launches, each taken up from its state. A stuck flight runs
// to the cap, a hundred times a usual one, so flying stops as soon as more than stuckAllowed draws of the whole set
// would be stuck: such a move is refused whatever its gain.
Confirmation confirmMove(const ExactState& ex, const NailTable& layout, const MovableNails& nails, const TuneMove& move,
                         const PocketSigns& signs, uint64_t stuckAllowed, int threads, const std::atomic<bool>* cancel,
                         Ranks* ranks = nullptr);

// The confirmed move's records and sums into ex.
void keepConfirmation(ExactState& ex, Confirmation&& c);

}  // namespace pel
