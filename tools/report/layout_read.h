// What every report that reads a layout says of the reading: whether it reached the end of the
// file and, if not, where it stopped and what it took in, as a text line and as the JSON member
// "layout_read".
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "board/layout_file.h"

namespace pel {

// {"complete", "line", "column", "slots", "partial", "nails"}; line, column and partial are
// null when there is nothing to say.
nlohmann::ordered_json layoutReadJson(const LayoutRead& read);

// The text line, "read       " and then "to the end: 150 records, 73 nails" or "stopped at line
// 30, column 2 (';'): 29 records read whole, slot 29 half-read, 30 nails; the rest of the file
// is not in the board". label replaces "read" ("read B" for the second layout of a comparison).
std::string layoutReadText(const LayoutRead& read, const std::string& label = "read");

// The report with lines (each ended by a line end) put in after its first `after` lines, where
// the layouts are named.
std::string withReadLines(const std::string& report, const std::string& lines, size_t after);

}  // namespace pel
