// Doubles as text that reads back to the same bits (the shortest form that round-trips), and
// the padding of the reports' columns.
#pragma once

#include <charconv>
#include <string>

namespace pel {

inline std::string fmtDouble(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// s with blanks after it up to width characters (nothing cut when it is longer).
inline std::string padTo(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// "[low, high]" of an interval.
inline std::string fmtInterval(double low, double high) { return "[" + fmtDouble(low) + ", " + fmtDouble(high) + "]"; }

}  // namespace pel
