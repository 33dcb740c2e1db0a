// The extension module under the package pelmora (python/pelmora/__init__.py), which makes
// its plain values into results and adds what is easier said in Python.
#include <pybind11/pybind11.h>

#include "analysis/launch_set.h"
#include "python/experiments.h"
#include "python/launches.h"
#include "python/layout.h"

PYBIND11_MODULE(_pelmora, m) {
    m.doc() = "The engine of pelmora-sim: layouts and experiments (use the package pelmora).";
    pel::py::bindLaunchRecords();
    pel::py::bindLayout(m);
    pel::py::bindExperiments(m);
    m.attr("first_launch_phase") = pel::firstLaunchPhase();
    m.attr("last_launch_phase") = pel::lastLaunchPhase();
}
