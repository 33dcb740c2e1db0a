// One thread's part of a run of the flights layer: its flyer with the sinks the request asks
// for on the step's observer, its own sums, and what it keeps frame by frame (the state where a
// flight may first fly otherwise under a change, the reach of the frames flown). Used by
// flights.cpp alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/flights.h"

namespace pel {

// Watches a flight frame by frame for the first frame in which it may fly otherwise under a
// change, keeping the state at the start of that frame (the frame hook runs before each one).
struct StateKeeper {
    const WatchList* watch;
    const BounceLog* log;
    std::vector<Place> removed;  // the removed slots' centres
    int checked = 0;             // bounce log entries looked at
    bool dirty = false;
    FlightState last{};  // at the start of the last frame begun while clean
    int64_t frame = 0;

    void start() {
        checked = 0;
        dirty = false;
        frame = 0;
    }
    // Whether what the flight did so far may differ under the change.
    bool look();
};

// What a flight notes frame by frame: the state keeper's watch, its reach, or both. The step
// widens centres through the frame; each frame's box goes into the reach before the next
// begins, and the last one's when the flight is done.
struct FrameNotes {
    StateKeeper* keeper = nullptr;
    bool reaching = false;
    ReachCells reach{};
    CentreBox centres = kEmptyBox;

    void start() {
        reach = ReachCells{};
        centres = kEmptyBox;
    }
    void endFrame() {
        markReach(reach, centres);
        centres = kEmptyBox;
    }
};

struct FlightsWorker {
    Flyer flyer;
    Tally tally;
    std::vector<StatsTotals> phases;
    FlyerSinks sinks;
    std::unique_ptr<StateKeeper> keeper;
    std::unique_ptr<FrameNotes> notes;
    std::vector<uint64_t> statesAt;
    std::vector<FlightState> states;
    std::vector<std::unique_ptr<KeeperPart>> parts;  // one per keeper of the request's own list
    std::vector<BlockSpan> flown;                    // the launch positions this worker flew
    bool started = false;
};

// What every worker of a run flies: the request, its layout culled, its plan of positions, and
// its blocks (positions, each of one variant).
struct FlightsLegs {
    const FlightsRequest& req;
    NailTable culled;
    FlightsPlan plan;
    std::vector<BlockSpan> blocks;
};
FlightsLegs flightsLegs(const FlightsRequest& req);

// A worker for the legs' flights.
FlightsWorker makeFlightsWorker(const FlightsLegs& legs);

// Positions first .. last - 1 of the request's launches (of one variant) flown by w: its sums
// added to, and each launch's kept records written to its own entry of run; a keeper may stop
// the rest. Returns the launches of the block.
uint64_t flyFlightsBlock(FlightsWorker& w, const FlightsLegs& legs, Flights& run, uint64_t first, uint64_t last);

}  // namespace pel
