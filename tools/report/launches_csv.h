// The launches file: one line per launch flown, for a designer's data tools and for anyone who
// wants to check an experiment's figures from the outside.
#pragma once

#include <string>
#include <vector>

#include "analysis/flights.h"

namespace pel {

// The header line x,vx,vy,weight,frames,stuck,v0..v5 (and frames_b,stuck_b,b0..b5 when b is
// given: a comparison's layout B), then one line per launch of set, doubles in their shortest
// round-trip form.
std::string launchesCsv(const LaunchSet& set, const std::vector<Launched>& launched, const std::vector<LaunchRecord>& a,
                        const std::vector<LaunchRecord>* b = nullptr);

}  // namespace pel
