// The launches a call flies: balls of a seed, or the complete set (of some sweep phases). The
// whole period's complete set is built once per process, on the first call that needs it, and
// every later call flies the same one.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/launch_set.h"
#include "python/waiting.h"

namespace pel::py {

struct LaunchChoice {
    bool exact = false;
    uint64_t balls = 0;  // sampled
    uint64_t seed = 0;
    int32_t first = 0, last = 0;  // exact: the phases, both ends included
};

// The choice from a call's arguments, checked as pelmora-sim checks --exact, --balls, --seed and
// --phases (ValueError otherwise). phases: None or a pair (A, B).
LaunchChoice launchChoice(bool exact, const pybind11::object& balls, const pybind11::object& seed,
                          const pybind11::object& phases, uint64_t defaultBalls);

// The set chosen, built on the job's thread; nullptr when the job was cancelled meanwhile.
std::shared_ptr<const LaunchSet> launchSetOf(const LaunchChoice& choice, Job& job);

}  // namespace pel::py
