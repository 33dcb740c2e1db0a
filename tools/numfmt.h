// Doubles as text that reads back to the same bits: the shortest form that round-trips.
#pragma once

#include <charconv>
#include <string>

namespace pel {

inline std::string fmtDouble(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace pel
