// What several reports print alike: a pocket's share with its interval, a paired difference,
// the flight lengths, and the time and rate of a run, as JSON members and as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/launch_set.h"
#include "analysis/statistics.h"
#include "analysis/totals.h"

namespace pel {

// {"count", "share", "ci95", "interval"} of a pocket, each name followed by suffix ("_b" for
// the second layout of a comparison). Exact: the interval is [share, share], named "exact" in
// place of "ci95", and its method is "exact".
nlohmann::ordered_json pocketJson(uint64_t count, uint64_t squares, uint64_t balls, const std::string& suffix = "",
                                  bool exact = false);

// A pocket's interval, sampled or exact.
Interval intervalOf(uint64_t count, uint64_t squares, uint64_t balls, bool exact);

// A paired difference over balls, sampled (with its interval) or exact.
Difference differenceOf(const PairedSum& sum, uint64_t balls, bool exact);

// What every experiment's JSON says of its launches, after its other members: "exact", the
// "flights" flown and, when exact, the sweep "phases" covered.
void addLaunchMembers(nlohmann::ordered_json& j, const LaunchSet& set, uint64_t flights);

// The launch set's line of a text report: "38,323,440 draws, every launch a player can make
// counted once (exact; 2,750,940 flights)", or the balls and seed of a sampled run.
std::string launchesText(const LaunchSet& set, uint64_t flights);

// {"diff", "diff_ci95", "significant"}; exact: the interval is named "diff_exact".
nlohmann::ordered_json differenceJson(const Difference& d, bool exact = false);

// {"mean", "max"} of the flights' stepped frames.
nlohmann::ordered_json framesJson(const StatsTotals& totals);

// Balls flown per second of wall-clock time; 0 for no time.
double ballsPerSecond(uint64_t balls, double seconds);

// The cells of a pocket's row in a text table: count, share, 95 % interval, interval method.
// Exact: count, share to kExactDecimals, "exact", "".
std::vector<std::string> pocketCells(uint64_t count, uint64_t squares, uint64_t balls, bool exact = false);

// "0.359 s   5.58 k balls/s" of a run; the last line of a report, the one line that differs
// from run to run.
std::string timeText(uint64_t balls, double seconds);

// The legend of the interval methods, as a line under a table of pockets.
std::string methodLegend(bool anyNormal);

}  // namespace pel
