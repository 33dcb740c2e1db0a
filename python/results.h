// The module's results: the command line's JSON objects as Python values, so that every figure
// and every name is the one pelmora-sim --json prints.
#pragma once

#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>

namespace pel::py {

// Objects become dicts (the package makes them results), arrays of numbers numpy arrays (of
// int64, uint64 or float64; an array of equal arrays of numbers a 2-D one), other arrays lists.
pybind11::object toPython(const nlohmann::ordered_json& j);

}  // namespace pel::py
