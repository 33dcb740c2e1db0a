// What the tune search keeps of each launch it measures with, and how it flies them: on the
// flights layer, watching the nails that may move, so that a move flies again only the launches
// it can change; and each candidate move's change of the visits, paired, over those launches.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/flights.h"

namespace pel {

using VisitChange = std::array<int64_t, kPocketCount>;
using VisitCounts = std::array<uint64_t, kPocketCount>;
using PocketSigns = std::array<int, kPocketCount>;

// The nails the search may move, and how far each may go from its start place.
struct MovableNails {
    std::vector<int> slots;    // at most kMaxWatch
    std::vector<Place> watch;  // one per slot: its start place, watched from its reach
};

// Watching a nail's start place from kNailContact + radius * sqrt(2) (and a hair): a centre
// within contact of any place the nail may move to (at most radius in each of x and y) is within
// that distance of the start place, so a flight that never came that near cannot be changed by
// the nail's arrival anywhere in its square.
MovableNails movableNails(const NailTable& start, const std::vector<int>& slots, int radius);

// What the search keeps of each launch over the layout so far is its LaunchRecord, whose near
// bits are the launch's reach: bit k set when the flight came within watch k. A bounce off
// movable nail k is at a tested centre within contact of it, so inside its watch: the watch's
// bit covers it, and no bounce log is kept. A launch whose bit k is clear flies the same to the
// last bit whatever place in its square nail k moves to (it bounced off no removed slot and came
// near no added place).

// Where each launch of a set may be taken up again instead of flown from the shooter, indexed by
// the launch (null: from the shooter). A launch's state is the one at the start of the stepped
// frame in which it first came within a movable nail's watch: up to there no movable nail could
// have told its layouts apart, so the state holds over every layout the search tries.
using ResumeStates = std::vector<const FlightState*>;

// Launches which (ascending; every launch of set when null) flown over layout, in chunks so that
// what the flights layer keeps of them stays small, each taken up from its state in from when
// given; into[i] is launch i's record, into[] sized by the caller; frames: the stepped frames
// flown added to it. false when cancelled.
bool flySearchBalls(const NailTable& layout, const LaunchSet& set, const MovableNails& nails,
                    const std::vector<uint64_t>* which, int threads, const std::atomic<bool>* cancel,
                    std::vector<LaunchRecord>& into, const ResumeStates* from = nullptr, uint64_t* frames = nullptr,
                    Ranks* ranks = nullptr);

// Every launch of set over layout as flySearchBalls flies them, keeping besides where each
// launch may be taken up again (ResumeStates): into[] and from[] are sized here, the states
// held in store. progress: the launches flown so far, of set.size().
bool flyKeepingStates(const NailTable& layout, const LaunchSet& set, const MovableNails& nails, int threads,
                      const std::atomic<bool>* cancel, std::vector<LaunchRecord>& into,
                      std::vector<std::vector<FlightState>>& store, ResumeStates& from,
                      const RunProgress& progress = {}, Ranks* ranks = nullptr);

// Where each of launches (ascending) first comes within one of places over layout, taken up
// from its state in from when given: out (sized to set) points into store for those launches.
// Every move of the nails those places watch can then take each flight up from there, later
// than from a state of any movable nail. false when cancelled.
bool statesNear(const NailTable& layout, const LaunchSet& set, const std::vector<uint32_t>& launches,
                const std::vector<Place>& places, int64_t frameCap, int threads, const std::atomic<bool>* cancel,
                const ResumeStates* from, std::vector<FlightState>& store, ResumeStates& out,
                uint64_t* frames = nullptr, Ranks* ranks = nullptr);

// Every flight here is shared among ranks (null: this process's alone), as the flights layer
// shares it.

// A layout variant: some of the movable nails at new places.
struct TuneMove {
    std::vector<int> nails;  // indices into MovableNails::slots
    std::vector<std::array<int32_t, 2>> to;
};

// The change a move makes over a range of launches, paired.
struct MoveChange {
    VisitChange visits{};  // with the move - without, weighted
    // The sum of the squares of each launch's change weighted by the signs of the objective's
    // slopes, and the sum of those weighted changes: a PairedSum for the paired interval.
    PairedSum signed_{};
    bool stalls = false;  // some flight was still on the board after frameCap frames
    uint64_t flights = 0;
    uint64_t frames = 0;      // stepped frames flown, from where each flight was taken up
    uint64_t stuckDraws = 0;  // weight of the flights stuck under the move
    // The stuck draws passed the allowance, so flying stopped: the figures are not whole.
    bool overStuck = false;
};

// The layout with the move's nails set at their new places through the nail table's setter.
NailTable movedLayout(const NailTable& layout, const MovableNails& nails, const TuneMove& move);

// Bit k set for each movable nail k that the move moves.
uint32_t maskOf(const TuneMove& move);

// The launches of [first, last) of the ones given whose records the move can change: ascending.
std::vector<uint32_t> launchesReached(const std::vector<LaunchRecord>& balls, const TuneMove& move, uint64_t first,
                                      uint64_t last);

// Each move's change over its launches (in launches[m], ascending) flown over its variant with
// frameCap, against balls, each flight taken up from its state in from (when given). kept: when
// given, each flight's new record is written to (*kept)[m][k] (the watches flown too), and a
// move stops flying once the weight of its stuck flights passes stuckAllowed (overStuck), at the
// end of the part it was flying. false when cancelled.
bool measureMoves(const NailTable& layout, const MovableNails& nails, const std::vector<TuneMove>& moves,
                  std::vector<std::vector<uint32_t>> launches, const LaunchSet& set,
                  const std::vector<LaunchRecord>& balls, const PocketSigns& signs, int64_t frameCap, int threads,
                  const std::atomic<bool>* cancel, std::vector<MoveChange>& out,
                  std::vector<std::vector<LaunchRecord>>* kept = nullptr, uint64_t stuckAllowed = UINT64_MAX,
                  const ResumeStates* from = nullptr, Ranks* ranks = nullptr);

}  // namespace pel
