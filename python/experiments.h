// The experiments as the module's functions: the same requests as pelmora-sim's sub-commands
// build, the engine's run on a thread of its own (python/waiting.h), and the same JSON report,
// handed to Python as its values (python/results.h).
#pragma once

#include <pybind11/pybind11.h>

namespace pel::py {

void bindExperiments(pybind11::module_& m);

}  // namespace pel::py
