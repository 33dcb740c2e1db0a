// One copy of each member that several reports share, so that their names and order stay alike.
#include "tools/report/parts.h"

#include "tools/report/format.h"

namespace pel {

// Holds the figures and wordings that the stats, phase, sensitivity and tune reports share.
// intervalOf and differenceOf choose between the sampled and the exact formula, and the JSON
// builders put names to such results. The exact flag has to be the same all through one report,
// because it also changes member names and how many cells of a row are of use.
Interval intervalOf(uint64_t count, uint64_t squares, uint64_t balls, bool exact) {
    return exact ? exactInterval(count, balls) : shareInterval(count, squares, balls);
}

Difference differenceOf(const PairedSum& sum, uint64_t balls, bool exact) {
    return exact ? exactDifference(sum, balls) : pairedDifference(sum, balls);
}

void addLaunchMembers(nlohmann::ordered_json& j, const LaunchSet& set, uint64_t flights) {
    using J = nlohmann::ordered_json;
    // ordered_json keeps the order of insertion, so calling this last puts these members at the
    // end; phases is absent, not null, for a sampled set.
    j["exact"] = set.complete;
    j["flights"] = flights;
    if (set.complete) j["phases"] = J::array({set.firstPhase, set.lastPhase});
}

std::string launchesText(const LaunchSet& set, uint64_t flights) {
    if (!set.complete) {
        return groupedCount(static_cast<int64_t>(set.balls)) + "   seed " + std::to_string(set.seed);
    }
    // A full sweep gets no phase note; a part of it, say 10 to 20, adds ", sweep phases 10..20
    // only" inside the brackets.
    std::string phases =
        set.firstPhase == firstLaunchPhase() && set.lastPhase == lastLaunchPhase()
            ? ""
            : ", sweep phases " + std::to_string(set.firstPhase) + ".." + std::to_string(set.lastPhase) + " only";
    return groupedCount(static_cast<int64_t>(set.draws)) + " draws: every launch a player can make, counted once" +
           " (exact" + phases + "; " + groupedCount(static_cast<int64_t>(flights)) + " flights)";
}

nlohmann::ordered_json pocketJson(uint64_t count, uint64_t squares, uint64_t balls, const std::string& suffix,
                                  bool exact) {
    using J = nlohmann::ordered_json;
    Interval ci = intervalOf(count, squares, balls, exact);
    // The suffix goes on each name so that two layouts' members can be merged into one object
    // without the second overwriting the first.
    return J{{"count" + suffix, count},
             {"share" + suffix, share(count, balls)},
             {(exact ? "exact" : "ci95") + suffix, J::array({ci.low, ci.high})},
             {"interval" + suffix, ci.method}};
}

nlohmann::ordered_json differenceJson(const Difference& d, bool exact) {
    using J = nlohmann::ordered_json;
    if (exact) return J{{"diff", d.mean}, {"diff_exact", J::array({d.low, d.high})}, {"significant", d.significant}};
    return J{{"diff", d.mean}, {"diff_ci95", J::array({d.low, d.high})}, {"significant", d.significant}};
}

nlohmann::ordered_json framesJson(const StatsTotals& t) {
    return nlohmann::ordered_json{{"mean", meanFrames(t)}, {"max", t.frameMax}};
}

double ballsPerSecond(uint64_t balls, double seconds) {
    // The test keeps a run timed at zero from giving infinity, or NaN with no balls.
    return seconds > 0.0 ? static_cast<double>(balls) / seconds : 0.0;
}

std::vector<std::string> pocketCells(uint64_t count, uint64_t squares, uint64_t balls, bool exact) {
    if (exact) {
        // The empty fourth cell holds the method's place, so callers can compare the last cell
        // with "normal" before they drop the cells they don't want.
        return {groupedCount(static_cast<int64_t>(count)), percentText(share(count, balls), kExactDecimals) + " %",
                "exact", ""};
    }
    Interval ci = shareInterval(count, squares, balls);
    ShareText t = shareText(share(count, balls), ci.low, ci.high);
    return {groupedCount(static_cast<int64_t>(count)), t.share, t.interval, ci.method};
}

std::string timeText(uint64_t balls, double seconds) {
    return secondsText(seconds) + "   " + rateText(ballsPerSecond(balls, seconds), "balls/s");
}

std::string methodLegend(bool anyNormal) {
    return anyNormal ? "wilson: Wilson score interval of a proportion; normal: some ball visited that pocket more"
                       " than once, so its share is a mean of visits per ball, with the normal interval of a mean"
                     : "wilson: Wilson score interval of a proportion (no ball visited a pocket twice)";
}

}  // namespace pel
