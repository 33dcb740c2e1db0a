// What several reports print alike: a pocket's share with its interval, a paired difference,
// the flight lengths, and the time and rate of a run, as JSON members and as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/statistics.h"
#include "analysis/totals.h"

namespace pel {

// {"count", "share", "ci95", "interval"} of a pocket, each name followed by suffix ("_b" for
// the second layout of a comparison).
nlohmann::ordered_json pocketJson(uint64_t count, uint64_t squares, uint64_t balls, const std::string& suffix = "");

// {"diff", "diff_ci95", "significant"}.
nlohmann::ordered_json differenceJson(const Difference& d);

// {"mean", "max"} of the flights' stepped frames.
nlohmann::ordered_json framesJson(const StatsTotals& totals);

// Balls flown per second of wall-clock time; 0 for no time.
double ballsPerSecond(uint64_t balls, double seconds);

// The cells of a pocket's row in a text table: count, share, 95 % interval, interval method.
std::vector<std::string> pocketCells(uint64_t count, uint64_t squares, uint64_t balls);

// "0.359 s   5.58 k balls/s" of a run; the last line of a report, the one line that differs
// from run to run.
std::string timeText(uint64_t balls, double seconds);

// The legend of the interval methods, as a line under a table of pockets.
std::string methodLegend(bool anyNormal);

}  // namespace pel
