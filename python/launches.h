// The per-launch records of a run as one numpy structured array, its fields named as the
// launches CSV's columns, filled in one pass without a Python object per launch.
#pragma once

#include <pybind11/numpy.h>

#include <vector>

#include "analysis/flights.h"

namespace pel::py {

void bindLaunchRecords();

// One row per launch of set (in its order): x, vx, vy, weight, frames, stuck, v0..v5, launch
// (its index in set: a sampled ball's number) and pocket (the lowest K with vK != 0, else -1);
// with b (a comparison's layout B) also frames_b, stuck_b, b0..b5 and pocket_b.
pybind11::array launchRecords(const LaunchSet& set, const std::vector<Launched>& launched,
                              const std::vector<LaunchRecord>& a, const std::vector<LaunchRecord>* b = nullptr);

}  // namespace pel::py
