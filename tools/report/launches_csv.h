// The launches file: one line per launch flown, for a designer's data tools and for anyone who
// wants to check an experiment's figures from the outside.
#pragma once

#include <string>
#include <vector>

#include "analysis/flights.h"

namespace pel {

// The header line x,vx,vy,weight,frames,stuck,v0..v5 (and frames_b,stuck_b,b0..b5 when b is
// given: a comparison's layout B), then launch and pocket (and pocket_b), then one line per
// launch of set, doubles in their shortest round-trip form. launch is the launch's index:
// index[i] for launch i of set when given (an exact part's indices in the whole period's set),
// i otherwise (a sampled ball's number, or a launch of the whole set). pocket is the lowest
// pocket the launch visited, -1 for none.
std::string launchesCsv(const LaunchSet& set, const std::vector<Launched>& launched, const std::vector<LaunchRecord>& a,
                        const std::vector<LaunchRecord>* b = nullptr, const std::vector<uint64_t>* index = nullptr);

// The indices a launches file gives set's launches: for an exact part of the period, those in
// the whole period's set; none needed (empty) otherwise. On many ranks every rank calls it.
std::vector<uint64_t> launchIndices(const LaunchSet& set);

}  // namespace pel
