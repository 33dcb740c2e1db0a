// The cores of the ranks on one node: each rank's share of the cores it may run on, and a word
// when the node's ranks together leave idle cores that the job was started with. That start is
// the launcher's affinity (mpirun's, or the daemon that started the ranks): it carries the
// taskset or the cgroup cpuset that a user or a scheduler gave the job. A scheduler that binds
// its ranks binds them within that set and covers it, which is not worth a word; mpirun's own
// default of one core a rank on a machine with more is.
#pragma once

#include <string>
#include <vector>

#include "core/system.h"

namespace pel {

// The share of rank me of its cores: the cores it may run on, divided among the node's ranks
// that may run on the very same ones, the first ones taking one more where they do not divide
// evenly. At least 1.
int shareOfCores(const std::vector<CoreSet>& masks, int me);

// The warning for the node host when the cores of its ranks (masks) cover fewer of allowed
// (the cores the job may use there) than it has: the cores used, those left idle, and the
// mpirun options that give each rank its share. Empty when they cover it, or when allowed is
// empty (the system could not say).
std::string idleCoresWarning(const std::vector<CoreSet>& masks, const CoreSet& allowed, const std::string& host);

}  // namespace pel
