// Numbers keep their type and their bits: an integer stays a Python int or an integer array, a
// double goes over as the same double.
#include "python/results.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <vector>

namespace pel::py {

namespace {

using Json = nlohmann::ordered_json;

// Converts a JSON tree to Python values by recursion, giving arrays the most compact form that
// fits. A non-empty array is tried as a flat numeric array, then as a matrix, and otherwise
// becomes a list whose elements are converted one by one. One element type is chosen for a whole
// array or matrix, so a single double makes all of it float64. The caller must hold the GIL, since
// toPython creates Python objects.
enum class Kind { None, Signed, Unsigned, Double };

// The element type of an array of numbers, None when some element is no number.
Kind numberKind(const Json& a) {
    bool anyDouble = false;
    bool anyBig = false;
    for (const Json& v : a) {
        if (v.is_number_float()) {
            anyDouble = true;
        } else if (v.is_number_unsigned()) {
            // Unsigned values that fit int64 do not force uint64: [1, 2] stays int64, while one
            // element of 2^63 makes the array uint64.
            anyBig = anyBig || v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
        } else if (!v.is_number_integer()) {
            return Kind::None;
        }
    }
    if (anyDouble) return Kind::Double;
    return anyBig ? Kind::Unsigned : Kind::Signed;
}

template <typename T>
pybind11::array numbers(const Json& a, size_t rows, size_t columns) {
    std::vector<pybind11::ssize_t> shape{static_cast<pybind11::ssize_t>(rows)};
    // Zero columns stands for a flat array; this cannot be mistaken for a matrix because isMatrix
    // refuses empty rows.
    if (columns > 0) shape.push_back(static_cast<pybind11::ssize_t>(columns));
    pybind11::array_t<T> out(shape);
    T* at = out.mutable_data();
    for (const Json& v : a) {
        if (columns == 0) {
            *at++ = v.get<T>();
        } else {
            for (const Json& w : v) *at++ = w.get<T>();
        }
    }
    return out;
}

pybind11::object numberArray(const Json& a, Kind kind, size_t rows, size_t columns) {
    if (kind == Kind::Double) return numbers<double>(a, rows, columns);
    if (kind == Kind::Unsigned) return numbers<uint64_t>(a, rows, columns);
    return numbers<int64_t>(a, rows, columns);
}

// An array of arrays of numbers, all of one length: its columns and their common kind.
bool isMatrix(const Json& a, size_t& columns, Kind& kind) {
    columns = 0;
    Json all = Json::array();
    for (const Json& row : a) {
        // Here columns is 0 until the first row sets it. [[1, 2], [3, 4]] passes with 2 columns,
        // but [[1, 2], [3]] fails and becomes a list of two arrays.
        if (!row.is_array() || row.empty() || (columns != 0 && row.size() != columns)) return false;
        columns = row.size();
        for (const Json& v : row) all.push_back(v);
    }
    kind = numberKind(all);
    return kind != Kind::None;
}

}  // namespace

pybind11::object toPython(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return pybind11::none();
        case Json::value_t::boolean: return pybind11::bool_(j.get<bool>());
        case Json::value_t::number_integer: return pybind11::int_(j.get<int64_t>());
        case Json::value_t::number_unsigned: return pybind11::int_(j.get<uint64_t>());
        case Json::value_t::number_float: return pybind11::float_(j.get<double>());
        case Json::value_t::string: return pybind11::str(j.get<std::string>());
        case Json::value_t::object: {
            pybind11::dict d;
            for (const auto& [key, value] : j.items()) d[pybind11::str(key)] = toPython(value);
            return d;
        }
        case Json::value_t::array: {
            // An empty array says nothing of its element type, and numberKind would call it
            // Signed, so it goes over as an empty list.
            if (!j.empty()) {
                Kind kind = numberKind(j);
                if (kind != Kind::None) return numberArray(j, kind, j.size(), 0);
                size_t columns = 0;
                if (isMatrix(j, columns, kind)) return numberArray(j, kind, j.size(), columns);
            }
            pybind11::list l;
            for (const Json& v : j) l.append(toPython(v));
            return l;
        }
        default: return pybind11::none();
    }
}

}  // namespace pel::py
