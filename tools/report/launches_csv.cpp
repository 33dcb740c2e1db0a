// Plain comma-separated values, no quoting needed: every field is a number.
#include "tools/report/launches_csv.h"

#include "tools/report/numfmt.h"

namespace pel {

namespace {

// Builds the launches file in memory, a row per record of a. launched[i], set.weight(i), a[i] and
// (*b)[i] are joined by position alone, so they must share one launch order and reach at least a's
// length. launchIndices makes the vector to pass as index.
void outcomeFields(std::string& line, const LaunchRecord& o) {
    line += ',' + std::to_string(o.frames) + ',' + (o.stuck != 0 ? '1' : '0');
    for (int32_t v : o.visits) line += ',' + std::to_string(v);
}

}  // namespace

std::string launchesCsv(const LaunchSet& set, const std::vector<Launched>& launched, const std::vector<LaunchRecord>& a,
                        const std::vector<LaunchRecord>* b, const std::vector<uint64_t>* index) {
    // Pocket names are spelled out, so LaunchRecord::visits has to hold six values or the rows
    // drift from the header.
    std::string out = "x,vx,vy,weight,frames,stuck,v0,v1,v2,v3,v4,v5";
    if (b != nullptr) out += ",frames_b,stuck_b,b0,b1,b2,b3,b4,b5";
    out += ",launch,pocket";
    if (b != nullptr) out += ",pocket_b";
    out += '\n';
    std::string line;
    for (size_t i = 0; i < a.size(); ++i) {
        const Launched& l = launched[i];
        line = fmtDouble(l.x) + ',' + fmtDouble(l.vx) + ',' + fmtDouble(l.vy) + ',' + std::to_string(set.weight(i));
        outcomeFields(line, a[i]);
        if (b != nullptr) outcomeFields(line, (*b)[i]);
        // Null and empty both mean i, so the result of launchIndices can be passed on as it is.
        line += ',' + std::to_string(index != nullptr && !index->empty() ? (*index)[i] : i);
        line += ',' + std::to_string(firstPocket(a[i]));
        if (b != nullptr) line += ',' + std::to_string(firstPocket((*b)[i]));
        out += line;
        out += '\n';
    }
    return out;
}

std::vector<uint64_t> launchIndices(const LaunchSet& set) {
    if (!set.complete || (set.firstPhase == firstLaunchPhase() && set.lastPhase == lastLaunchPhase())) return {};
    return indicesInCompleteSet(set, &programRanks());
}

}  // namespace pel
