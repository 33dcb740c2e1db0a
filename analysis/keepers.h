// The records that a request of the flights layer asks for by name (FlightsRequest: what to
// keep), each one keeper: the outcomes, bounced slots and launch values of each flight, its
// reach, the watched places, the states for a change, the heat and the phase bins. Used by
// flights.cpp alone; an experiment's own record is a keeper of its own (keeper.h).
#pragma once

#include <memory>
#include <vector>

#include "analysis/flights.h"

namespace pel {

// The keepers of what req asks to keep, writing into run; culled: req's layout, culled.
std::vector<std::unique_ptr<Keeper>> keepersOf(const FlightsRequest& req, const NailTable& culled, Flights& run);

}  // namespace pel
