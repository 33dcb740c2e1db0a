// One thread's part of a run of the flights layer: its flyer with the sinks its keepers need on
// the step's observer, its own totals, and each keeper's part. Used by flights.cpp alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/flights.h"

namespace pel {

// What every worker of a run flies: the request, its layout culled, its plan of positions, its
// blocks (positions, each of one variant), and the keepers of the run (what the request names,
// then its own).
struct FlightsLegs {
    const FlightsRequest& req;
    NailTable culled;
    FlightsPlan plan;
    std::vector<BlockSpan> blocks;
    std::vector<Keeper*> keepers;
};
FlightsLegs flightsLegs(const FlightsRequest& req);

struct FlightsWorker {
    Flyer flyer;
    Tally tally{};  // totals and stuck balls
    FlyerSinks sinks;
    std::vector<std::unique_ptr<KeeperPart>> parts;  // one per keeper of the legs
    // The parts that see every frame (the flyer's frame hook holds this list).
    std::unique_ptr<std::vector<KeeperPart*>> framed = std::make_unique<std::vector<KeeperPart*>>();
    std::vector<BlockSpan> flown;  // the launch positions this worker flew
    bool started = false;
};

// A worker for the legs' flights.
FlightsWorker makeFlightsWorker(const FlightsLegs& legs);

// Positions first .. last - 1 of the request's launches (of one variant) flown by w: its totals
// added to, and each flight given to its keepers' parts, any of which may stop the rest.
// Returns the launches of the block.
uint64_t flyFlightsBlock(FlightsWorker& w, const FlightsLegs& legs, uint64_t first, uint64_t last);

}  // namespace pel
